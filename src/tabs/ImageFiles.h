#pragma once

// Which files of a scrap's Images folder are pictures, and in which order they are listed. The
// rules count and order bytes of the name's CP932 encoding, so names from the original platform
// list the same way.

#include <QString>
#include <QStringList>

// A file is a picture when PictureFormatFromName (picture/PictureFormat.h) names a format.
// The name ends in "gif", any case.
bool IsGifName(const QString& strName);
// The picture files of a folder (no directories), GIF files only when bShowGif, in listing order.
QStringList ListImageNames(const QString& strFolder, bool bShowGif);
// Whether the folder holds at least one picture file, GIF files included.
bool HasImageFiles(const QString& strFolder);
// Sorts names character by character on their CP932 codes: case matters, a prefix comes first.
void SortImageNames(QStringList& names);
// The detail list's size column: kilobytes, rounded down, and never 0 ("%d KB").
QString ImageSizeText(qint64 nBytes);
