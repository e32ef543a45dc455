#pragma once

// Moving a capture folder (Main.jpg, Content.txt, Images/) handed over by the browser add-on
// into a new scrap folder, or throwing it away when the user cancels.
//
// Only plain files are taken. Symbolic links are never followed and never copied out of the
// capture; sub-folders other than "Images" and the sub-folders of "Images" stay where they are.

#include <QString>

// Copies the capture's plain files to strScrap and its Images files to strScrap/Images, each
// replacing a file of the same name, and deletes every source whose copy succeeded. A file that
// cannot be copied stays in the capture. Then removes the capture's Images folder and the capture
// when they are empty. True when the capture folder is gone; pError gets the reason the first
// file that stayed could not be copied.
bool ImportCapture(const QString& strCapture, const QString& strScrap, QString* pError = nullptr);

// Deletes the capture's plain files and the files directly inside its Images folder, then removes
// both folders when they are empty. Other folders are left alone. True when the capture is gone.
bool DiscardCapture(const QString& strCapture);

// Copies strSource over strTarget through a temporary file beside the target, so an existing
// target is replaced only by a complete copy. False (and the target untouched) on failure, with
// the reason in pError. A link or a special file is never copied.
bool CopyFileReplacing(const QString& strSource, const QString& strTarget,
                       QString* pError = nullptr);
