#include "tabs/ImageFiles.h"

#include "page/PageTypes.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QVector>
#include <algorithm>
#include <utility>

namespace {

// The last nCount bytes of the name's CP932 encoding, ASCII letters in lower case.
QByteArray AnsiEnding(const QByteArray& bytes, int nCount) {
    QByteArray ending = bytes.right(nCount);
    for (char& c : ending) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return ending;
}

QStringList PictureEntries(const QString& strFolder) {
    if (strFolder.isEmpty())
        return QStringList();
    // Hidden files count as well; directories and special files (pipes, sockets, devices)
    // never: a pipe named like a picture would block whoever opens it.
    return QDir(strFolder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
}

} // namespace

int ImageTypeFromName(const QString& strName) {
    struct Ending {
        const char* psz;
        int nType;
    };
    static const Ending s_four[] = {
        {"jpeg", PICTURE_JPEG}, {"tiff", PICTURE_TIFF}, {"wbmp", PICTURE_WBMP}};
    static const Ending s_three[] = {
        {"bmp", PICTURE_BMP}, {"gif", PICTURE_GIF}, {"jpg", PICTURE_JPEG}, {"png", PICTURE_PNG},
        {"mng", PICTURE_MNG}, {"jng", PICTURE_MNG}, {"ico", PICTURE_ICO},  {"tif", PICTURE_TIFF},
        {"tga", PICTURE_TGA}, {"pcx", PICTURE_PCX}, {"wmf", PICTURE_WMF},  {"emf", PICTURE_WMF},
        {"j2k", PICTURE_JP2}, {"jp2", PICTURE_JP2}, {"j2c", PICTURE_JPC},  {"jpc", PICTURE_JPC},
        {"pgx", PICTURE_PGX}, {"pnm", PICTURE_PNM}, {"pgm", PICTURE_PNM},  {"ppm", PICTURE_PNM},
        {"ras", PICTURE_RAS}};
    const QByteArray bytes = ToAnsiBytes(strName);
    if (bytes.size() >= 4) {
        const QByteArray four = AnsiEnding(bytes, 4);
        for (const Ending& e : s_four) {
            if (four == e.psz)
                return e.nType;
        }
    }
    if (bytes.size() >= 3) {
        const QByteArray three = AnsiEnding(bytes, 3);
        for (const Ending& e : s_three) {
            if (three == e.psz)
                return e.nType;
        }
    }
    return PICTURE_NONE;
}

bool IsGifName(const QString& strName) {
    const QByteArray bytes = ToAnsiBytes(strName);
    return bytes.size() >= 3 && AnsiEnding(bytes, 3) == "gif";
}

QStringList ListImageNames(const QString& strFolder, bool bShowGif) {
    QStringList names;
    for (const QString& strName : PictureEntries(strFolder)) {
        if (ImageTypeFromName(strName) == PICTURE_NONE)
            continue;
        if (!bShowGif && IsGifName(strName))
            continue;
        names.append(strName);
    }
    SortImageNames(names);
    return names;
}

bool HasImageFiles(const QString& strFolder) {
    const QStringList entries = PictureEntries(strFolder);
    return std::any_of(entries.begin(), entries.end(), [](const QString& strName) {
        return ImageTypeFromName(strName) != PICTURE_NONE;
    });
}

void SortImageNames(QStringList& names) {
    // Each name is encoded once; comparing encodings inside the sort would convert it again
    // for every comparison.
    std::vector<std::pair<QVector<quint16>, QString>> keyed;
    keyed.reserve(size_t(names.size()));
    for (const QString& strName : std::as_const(names))
        keyed.emplace_back(AnsiCharCodes(strName), strName);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[size_t(i)].second);
}

QString ImageSizeText(qint64 nBytes) {
    const qint64 nKB = nBytes >> 10;
    return QStringLiteral("%1 KB").arg(nKB == 0 ? 1 : nKB);
}
