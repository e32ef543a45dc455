#pragma once

// Where a capture is written before モヴレル imports it, and the names that come from the page.
//
// A capture lives in "<temp>/movrel-capture-XXXXXX/モヴレル/<title>": the import proposes the
// text after "モヴレル/" as the scrap's name, so the product name must be the title's parent
// and nowhere earlier in the path. The outer folder is private to the user (mode 0700).

#include <QSet>
#include <QString>
#include <QUrl>

// The environment variable that names the folder a capture worker makes capture folders in.
inline constexpr char kCaptureTempVariable[] = "MOVREL_CAPTURE_TEMP";

// The page title made usable as a folder name (cleaned as the program cleans names); the host
// name, or "無題", when nothing usable is left.
QString CaptureFolderName(const QString& strTitle, const QUrl& url);

// Makes a fresh capture folder named after the title; strTempRoot receives the outer
// "movrel-capture-XXXXXX" folder. Empty on failure.
QString MakeCaptureFolder(const QString& strTitle, const QUrl& url, QString& strTempRoot);

// True when strPath is an outer capture folder made by MakeCaptureFolder (a real folder, not a
// link, named "movrel-capture-..." directly in the temporary folder).
bool IsCaptureTempRoot(const QString& strPath);
// Removes an outer capture folder with everything in it; nothing when it is not one.
bool RemoveCaptureTempRoot(const QString& strPath);
// After an import: removes the empty "モヴレル" and "movrel-capture-..." folders left above a
// capture folder. Anything else is left alone.
void RemoveEmptyCaptureParents(const QString& strCaptureFolder);

// The file name a picture is kept under in Images/: the address's last path segment cleaned as
// the program cleans names, ending in strSuffix, the picture's real type (e.g. "png", from its
// content), unless the address's own ending names that same type. Made unique (without case)
// against taken, which receives the name. Empty when no usable name results.
QString CapturePictureName(const QUrl& url, const QString& strSuffix, QSet<QString>& taken);

// The text of Content.txt: the page address between the two "★★★★" markers, the title and the
// page's visible text, with CR LF line ends.
QString CaptureContentText(const QUrl& url, const QString& strTitle, const QString& strText);
