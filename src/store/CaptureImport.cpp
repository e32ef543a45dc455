#include "CaptureImport.h"

#include "CStoreEvents.h"
#include "ScrapStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QDir::Filters kAllEntries =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool IsImagesName(const QString& strName) {
    return strName.compare(ScrapFiles::Images, Qt::CaseInsensitive) == 0;
}

// A real folder named "Images"; a link of that name is never entered.
bool IsImagesFolder(const QFileInfo& info) {
    return !info.isSymLink() && info.isDir() && IsImagesName(info.fileName());
}

// A regular file that is not a link: pipes, sockets and devices are never opened.
bool IsPlainFile(const QFileInfo& info) {
    return !info.isSymLink() && info.isFile();
}

QFileInfoList ListEntries(const QString& strFolder) {
    return QDir(strFolder).entryInfoList(kAllEntries, QDir::Unsorted);
}

// Copies, then deletes the source; a source that could not be copied stays.
void MoveFile(const QFileInfo& source, const QString& strTarget) {
    if (CopyFileReplacing(source.filePath(), strTarget))
        QFile::remove(source.filePath());
}

} // namespace

bool CopyFileReplacing(const QString& strSource, const QString& strTarget) {
    QFile source(strSource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo target(strTarget);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 nRead = source.read(buffer.data(), buffer.size());
        if (nRead < 0)
            return false;
        if (nRead == 0)
            break;
        if (temp.write(buffer.constData(), nRead) != nRead)
            return false;
    }
    if (!temp.flush())
        return false;
    temp.setPermissions(source.permissions());
    // rename() replaces the target itself, a link of that name included, in one step.
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    const QByteArray targetName = QFile::encodeName(strTarget);
    if (std::rename(tempName.constData(), targetName.constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

bool ImportCapture(const QString& strCapture, const QString& strScrap) {
    const CStoreEvents::Report report(strScrap);
    if (strCapture.isEmpty() || strScrap.isEmpty())
        return false;
    const QFileInfoList entries = ListEntries(strCapture);
    for (const QFileInfo& entry : entries) {
        if (IsImagesFolder(entry)) {
            const QString strImages = strScrap + u'/' + ScrapFiles::Images;
            QDir().mkdir(strImages);
            const QFileInfoList images = ListEntries(entry.filePath());
            for (const QFileInfo& image : images) {
                if (IsPlainFile(image))
                    MoveFile(image, strImages + u'/' + image.fileName());
            }
            QDir().rmdir(entry.filePath());
        } else if (IsPlainFile(entry)) {
            MoveFile(entry, strScrap + u'/' + entry.fileName());
        }
    }
    return QDir().rmdir(strCapture);
}

bool DiscardCapture(const QString& strCapture) {
    if (strCapture.isEmpty())
        return false;
    const QFileInfoList entries = ListEntries(strCapture);
    for (const QFileInfo& entry : entries) {
        if (IsImagesFolder(entry)) {
            const QFileInfoList images = ListEntries(entry.filePath());
            for (const QFileInfo& image : images) {
                // A link is removed itself; what it points to is never touched.
                if (image.isSymLink() || !image.isDir())
                    QFile::remove(image.filePath());
            }
            QDir().rmdir(entry.filePath());
        } else if (entry.isSymLink() || !entry.isDir()) {
            QFile::remove(entry.filePath());
        }
    }
    return QDir().rmdir(strCapture);
}
