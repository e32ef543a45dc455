#pragma once

// Handing a finished capture folder to モヴレル, as the browser's add-on does: the program is
// started with "/FromIE" and the folder (a running instance then gets it from the new one).

#include <QString>

// モヴレル itself: $MOVREL_PROGRAM, else movrel beside this program, else on PATH.
QString MovrelProgramPath();

// Starts モヴレル on the capture folder without waiting for it. False with a Japanese message
// (that names the folder, which stays) when it cannot be started.
bool HandOverCapture(const QString& strFolder, QString& strError);
