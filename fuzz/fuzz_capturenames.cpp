// The capture's names from a page: any title, address and type ending give a folder name and
// picture names that stay single, visible, usable file names (no dot in front, no control
// character, no separator, short enough), and two pictures never share a name.
#include "FuzzSupport.h"
#include "capture/CaptureFolder.h"
#include "store/ScrapStore.h"
#include "picture/PictureFormat.h"
#include "tabs/ImageFiles.h"

#include <QFile>
#include <QSet>
#include <QUrl>

namespace {

bool IsCleanName(const QString& strName) {
    if (!IsUsableFolderName(strName) || strName.startsWith(u'.') || strName != strName.trimmed() ||
        QFile::encodeName(strName).size() > 255)
        return false;
    for (QChar c : strName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'\\' || c == u':')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    // Title, address and ending, separated by NUL bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const QString strTitle = QString::fromUtf8(parts.value(0));
    const QUrl url(QString::fromUtf8(parts.value(1)));
    const QString strSuffix = QString::fromUtf8(parts.value(2));

    const QString strFolder = CaptureFolderName(strTitle, url);
    if (strFolder.isEmpty() || !IsCleanName(strFolder))
        __builtin_trap();

    QSet<QString> taken;
    const QString strFirst = CapturePictureName(url, strSuffix, taken);
    if (strFirst.isEmpty())
        return 0;
    // A listed picture, under a usable name.
    if (!IsCleanName(strFirst) || PictureFormatFromName(strFirst) == 0)
        __builtin_trap();
    const QString strSecond = CapturePictureName(url, strSuffix, taken);
    if (!IsCleanName(strSecond) || strSecond.compare(strFirst, Qt::CaseInsensitive) == 0)
        __builtin_trap();
    return 0;
}
