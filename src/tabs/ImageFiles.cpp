#include "tabs/ImageFiles.h"

#include "picture/PictureFormat.h"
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

bool IsGifName(const QString& strName) {
    const QByteArray bytes = ToAnsiBytes(strName);
    return bytes.size() >= 3 && AnsiEnding(bytes, 3) == "gif";
}

QStringList ListImageNames(const QString& strFolder, bool bShowGif) {
    QStringList names;
    for (const QString& strName : PictureEntries(strFolder)) {
        if (PictureFormatFromName(strName) == PICTURE_NONE)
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
        return PictureFormatFromName(strName) != PICTURE_NONE;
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
