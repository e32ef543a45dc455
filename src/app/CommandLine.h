#pragma once

// The hand-over switch of the browser add-on: "/FromIE " followed by the capture folder.

#include <QString>
#include <QStringList>

// The arguments after the program name joined by blanks: the raw command line the switch is
// searched in.
QString JoinCommandLine(const QStringList& arguments);

// The text after the first "/FromIE " (case-sensitive, with its blank), with double quotes
// trimmed from the end, then from the start, then blanks from the end, then from the start.
// Empty when the switch is missing.
QString ReadHandOverSwitch(const QString& strCommandLine);

// The absolute, canonical path of an existing folder; empty when there is no such folder.
QString LongPathName(const QString& strPath);

// When strPath contains the product name: true, and strName the text that starts one character
// after the name's first occurrence (empty when the path ends there).
bool GetProposedScrapName(const QString& strPath, QString& strName);

// True when strPath is strFolder itself or lies below it (both canonical).
bool IsSameOrBelow(const QString& strPath, const QString& strFolder);
