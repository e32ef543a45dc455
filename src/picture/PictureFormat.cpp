/*
 * Turns a file name or a bare extension into the program's picture format number, and says which
 * formats can be written. Both lookups first lower the ASCII letters of the name's CP932 bytes.
 * They then walk one ending table in order and take the first entry that matches.
 */
#include "picture/PictureFormat.h"

#include "store/ScrapStore.h"

#include <QByteArray>

namespace {

struct Ending {
    const char* psz;
    int nFormat;
};

// The one table from ending to format; the four-letter endings come first.
const Ending kEndings[] = {
    {"jpeg", PICTURE_JPEG}, {"tiff", PICTURE_TIFF}, {"wbmp", PICTURE_WBMP}, {"bmp", PICTURE_BMP},
    {"gif", PICTURE_GIF},   {"jpg", PICTURE_JPEG},  {"png", PICTURE_PNG},   {"mng", PICTURE_MNG},
    {"jng", PICTURE_MNG},   {"ico", PICTURE_ICO},   {"tif", PICTURE_TIFF},  {"tga", PICTURE_TGA},
    {"pcx", PICTURE_PCX},   {"wmf", PICTURE_WMF},   {"emf", PICTURE_WMF},   {"j2k", PICTURE_JP2},
    {"jp2", PICTURE_JP2},   {"j2c", PICTURE_JPC},   {"jpc", PICTURE_JPC},   {"pgx", PICTURE_PGX},
    {"pnm", PICTURE_PNM},   {"pgm", PICTURE_PNM},   {"ppm", PICTURE_PNM},   {"ras", PICTURE_RAS}};

// The name's CP932 bytes with ASCII letters in lower case.
QByteArray LowerAnsi(const QString& strName) {
    QByteArray bytes = ToAnsiBytes(strName);
    for (char& c : bytes) {
        // Only the bytes A to Z change; every other byte, including any byte at or above 0x80,
        // stays as it is.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

} // namespace

int PictureFormatFromName(const QString& strName) {
    const QByteArray bytes = LowerAnsi(strName);
    for (const Ending& e : kEndings) {
        const qsizetype nLength = qsizetype(qstrlen(e.psz));
        // Table order decides overlaps: "scan.WBMP" becomes "scan.wbmp", which ends in both "wbmp"
        // and "bmp", and the earlier "wbmp" entry gives PICTURE_WBMP. No dot is needed, so
        // "photojpg" reads as JPEG. The size test keeps right() from taking a whole short name for
        // an ending.
        if (bytes.size() >= nLength && bytes.right(nLength) == e.psz)
            return e.nFormat;
    }
    return PICTURE_NONE;
}

int PictureFormatFromExtension(const QString& strExt) {
    const QByteArray bytes = LowerAnsi(strExt);
    for (const Ending& e : kEndings) {
        // The extension must equal an entry exactly, so "tif" matches but ".tif" and an empty
        // string give PICTURE_NONE.
        if (bytes == e.psz)
            return e.nFormat;
    }
    return PICTURE_NONE;
}

bool IsWritableFormat(int nFormat) {
    return nFormat == PICTURE_BMP || nFormat == PICTURE_GIF || nFormat == PICTURE_JPEG ||
           nFormat == PICTURE_PNG;
}
