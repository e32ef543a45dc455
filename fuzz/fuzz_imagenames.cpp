// The image list's names and order: any names (UTF-8, split at line ends) made as files in a
// folder are listed exactly when their ending names a picture type (GIF only when shown), in the
// order of their CP932 character codes, each once.
#include "FuzzSupport.h"
#include "store/ScrapStore.h"
#include "picture/PictureFormat.h"
#include "tabs/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    if (size < 1)
        return 0;
    const bool bShowGif = data[0] & 1;
    const QString strAll =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QStringList names;
    QSet<QString> seen;
    for (const QString& strName : strAll.split(u'\n')) {
        // Names a file can have; a few of them.
        if (!IsUsableFolderName(strName) || QFile::encodeName(strName).size() > 255 ||
            QFile::encodeName(strName).contains('\0') || seen.contains(strName))
            continue;
        seen.insert(strName);
        names << strName;
        if (names.size() == 12)
            break;
    }
    const QString strFolder = fuzz::TempFolder() + QStringLiteral("/Images");
    QDir(strFolder).removeRecursively();
    QDir().mkpath(strFolder);
    QStringList expected;
    for (const QString& strName : std::as_const(names)) {
        QFile file(strFolder + u'/' + strName);
        if (!file.open(QIODevice::WriteOnly))
            continue; // e.g. a name the file system refuses
        file.close();
        if (PictureFormatFromName(strName) != 0 && (bShowGif || !IsGifName(strName)))
            expected << strName;
    }
    const QStringList listed = ListImageNames(strFolder, bShowGif);
    // Each listed once, nothing missing, nothing more.
    QStringList sortedListed = listed, sortedExpected = expected;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    if (sortedListed != sortedExpected)
        __builtin_trap();
    // In order of the CP932 codes.
    for (qsizetype i = 1; i < listed.size(); ++i) {
        if (AnsiCharCodes(listed[i - 1]) > AnsiCharCodes(listed[i]))
            __builtin_trap();
    }
    if (HasImageFiles(strFolder) != (std::any_of(names.begin(), names.end(), [&](const QString& s) {
            return PictureFormatFromName(s) != 0 && QFile::exists(strFolder + u'/' + s);
        })))
        __builtin_trap();
    // Sorting what is already sorted changes nothing.
    QStringList again = listed;
    SortImageNames(again);
    if (again != listed)
        __builtin_trap();
    return 0;
}
