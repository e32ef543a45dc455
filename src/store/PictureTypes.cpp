/*
 * Maps a file name to a decoder format number by matching its lower-cased ending against a fixed
 * table; the first matching entry wins, and 0 means no entry matched.
 */
#include "PictureTypes.h"

#include <QLatin1String>

int PictureTypeFromName(const QString& strName) {
    const QString strLower = strName.toLower();
    struct Ending {
        const char* psz;
        int nType;
    };
    // Four-letter endings first: "tiff" must not be read as "iff" of something else.
    static const Ending s_endings[] = {
        {"jpeg", 3}, {"tiff", 6}, {"wbmp", 9}, {"bmp", 1},  {"gif", 2},  {"jpg", 3},
        {"png", 4},  {"mng", 17}, {"jng", 17}, {"ico", 5},  {"tif", 6},  {"tga", 7},
        {"pcx", 8},  {"wmf", 10}, {"emf", 10}, {"j2k", 11}, {"jp2", 11}, {"j2c", 12},
        {"jpc", 12}, {"pgx", 13}, {"pnm", 14}, {"pgm", 14}, {"ppm", 14}, {"ras", 15}};
    for (const Ending& e : s_endings) {
        // Table order settles overlapping endings: "photo.WBMP" lowers to "photo.wbmp", meets
        // "wbmp" before "bmp" and gives 9, not 1.
        if (strLower.endsWith(QLatin1String(e.psz)))
            return e.nType;
    }
    return 0;
}
