#include "CaptureImport.h"

#include "CStoreEvents.h"
#include "ScrapStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Copies, then deletes the source; a source that could not be copied stays. The first reason
// of a failure goes to pError.
void MoveFile(const QFileInfo& source, const QString& strTarget, QString* pError) {
    QString strError;
    if (CopyFileReplacing(source.filePath(), strTarget, &strError))
        QFile::remove(source.filePath());
    else if (pError && pError->isEmpty())
        *pError = strError;
}

} // namespace

bool CopyFileReplacing(const QString& strSource, const QString& strTarget, QString* pError) {
    return CopyFileAtomically(strSource, strTarget, CAtomicFile::Replace, pError, true);
}

bool ImportCapture(const QString& strCapture, const QString& strScrap, QString* pError) {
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
                    MoveFile(image, strImages + u'/' + image.fileName(), pError);
            }
            QDir().rmdir(entry.filePath());
        } else if (IsPlainFile(entry)) {
            MoveFile(entry, strScrap + u'/' + entry.fileName(), pError);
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
