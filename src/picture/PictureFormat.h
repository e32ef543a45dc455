#pragma once

#include <QString>

// Picture format numbers of the decoder layer: the program's own numbering, handed around by
// the page, the images tab, the capture and the export.
enum : int {
    PICTURE_NONE = 0,
    PICTURE_BMP = 1,
    PICTURE_GIF = 2,
    PICTURE_JPEG = 3,
    PICTURE_PNG = 4,
    PICTURE_ICO = 5,
    PICTURE_TIFF = 6,
    PICTURE_TGA = 7,
    PICTURE_PCX = 8,
    PICTURE_WBMP = 9,
    PICTURE_WMF = 10,
    PICTURE_JP2 = 11,
    PICTURE_JPC = 12,
    PICTURE_PGX = 13,
    PICTURE_PNM = 14,
    PICTURE_RAS = 15,
    PICTURE_MNG = 17,
};

// The format a file name ends in, without case and without needing a dot; PICTURE_NONE when
// it names none. The four-letter endings (jpeg, tiff, wbmp) win over the three-letter ones. The
// ending is read from the name's CP932 encoding, so names from the original platform read the
// same.
int PictureFormatFromName(const QString& strName);
// The format an extension (the text after the dot) is exactly, without case.
int PictureFormatFromExtension(const QString& strExt);
// The formats the codec writes: BMP, GIF, JPEG and PNG.
bool IsWritableFormat(int nFormat);
