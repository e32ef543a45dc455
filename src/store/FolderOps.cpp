#include "FolderOps.h"

#include "CPartialCopyDir.h"
#include "CStoreEvents.h"
#include "ScrapStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool EntryExists(const QString& strPath) {
    struct stat st;
    return ::lstat(QFile::encodeName(strPath).constData(), &st) == 0;
}

// rename(2) that refuses to replace: plain rename silently replaces an empty folder.
int RenameNoReplace(const QString& strFrom, const QString& strTo) {
    const QByteArray from = QFile::encodeName(strFrom);
    const QByteArray to = QFile::encodeName(strTo);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse by itself: look first.
    if (EntryExists(strTo))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

FolderOpResult FromErrno(int nErr) {
    switch (nErr) {
    case 0:
        return FolderOpResult::Ok;
    case EEXIST:
    case ENOTEMPTY:
        return FolderOpResult::TargetExists;
    case ENOENT:
        return FolderOpResult::SourceMissing;
    case EINVAL:
        return FolderOpResult::IntoItself;
    default:
        return FolderOpResult::Failed;
    }
}

QString Clean(const QString& strPath) {
    return QDir::cleanPath(QFileInfo(strPath).absoluteFilePath());
}

bool IsInside(const QString& strPath, const QString& strFolder) {
    const QString a = Clean(strPath);
    const QString b = Clean(strFolder);
    if (a == b || a.startsWith(b + u'/'))
        return true;
    // The same through links.
    const QString ca = QFileInfo(strPath).canonicalFilePath();
    const QString cb = QFileInfo(strFolder).canonicalFilePath();
    return !ca.isEmpty() && !cb.isEmpty() && (ca == cb || ca.startsWith(cb + u'/'));
}

// Copies one regular file, whole or not at all. The source is opened without following a link
// and without waiting, then checked again: an entry swapped for a pipe or a device after the
// listing is refused instead of blocking the copy for ever.
bool CopyRegularFile(const QString& strFrom, const QString& strTo) {
    return CopyFileAtomically(strFrom, strTo, CAtomicFile::CreateNew, nullptr, true);
}

// What a copy made: the folders and regular files, and the bytes in those files.
struct CopyCount {
    qint64 nEntries = 0;
    qint64 nBytes = 0;
    bool operator==(const CopyCount& o) const {
        return nEntries == o.nEntries && nBytes == o.nBytes;
    }
};

// Only folders and regular files are copied, as a capture is imported: links and special files
// (pipes, sockets, devices) stay behind.
bool CopyTree(const QString& strFrom, const QString& strTo, CopyCount& made) {
    QDirIterator it(strFrom, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString strTarget = strTo + u'/' + it.fileName();
        struct stat st;
        if (::lstat(QFile::encodeName(it.filePath()).constData(), &st) != 0)
            return false;
        if (S_ISDIR(st.st_mode)) {
            if (!QDir().mkdir(strTarget))
                return false;
            ++made.nEntries;
            if (!CopyTree(it.filePath(), strTarget, made))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!CopyRegularFile(it.filePath(), strTarget))
                return false;
            struct stat stMade;
            if (::lstat(QFile::encodeName(strTarget).constData(), &stMade) != 0)
                return false;
            ++made.nEntries;
            made.nBytes += stMade.st_size;
        }
    }
    return true;
}

// What is in the copy now, counted as CopyTree counts.
void CountTree(const QString& strPath, CopyCount& found) {
    QDirIterator it(strPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(it.filePath()).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++found.nEntries;
        } else if (S_ISREG(st.st_mode)) {
            ++found.nEntries;
            found.nBytes += st.st_size;
        }
    }
}

// A complete copy of strFrom as the new entry strTarget, or nothing at all.
FolderOpResult CopyComplete(const QString& strFrom, const QString& strTarget) {
    const QString strParent = QFileInfo(strTarget).path();
    CPartialCopyDir temp(strParent);
    if (!temp.IsValid())
        return QFileInfo(strParent).isDir() ? FolderOpResult::Failed
                                            : FolderOpResult::TargetMissing;
    CopyCount made;
    if (!CopyTree(strFrom, temp.Path(), made))
        return FolderOpResult::Failed; // the temporary folder goes with `temp`
    // Whatever took files out of the copy while it was made (a user, a sync tool), the copy is
    // not whole: it fails, and a move keeps its source.
    CopyCount found;
    CountTree(temp.Path(), found);
    if (!(found == made))
        return FolderOpResult::Failed;
    QFile::setPermissions(temp.Path(), QFileInfo(strFrom).permissions());
    const int nErr = RenameNoReplace(temp.Path(), strTarget);
    if (nErr != 0)
        return FromErrno(nErr) == FolderOpResult::TargetExists ? FolderOpResult::TargetExists
                                                               : FolderOpResult::Failed;
    temp.Release();
    return FolderOpResult::Ok;
}

} // namespace

FolderOpResult RenameFolder(const QString& strFrom, const QString& strTo) {
    const CStoreEvents::Report report(strFrom, strTo);
    if (!EntryExists(strFrom))
        return FolderOpResult::SourceMissing;
    if (Clean(strFrom) == Clean(strTo))
        return FolderOpResult::Ok;
    // A name that only changes case is the same folder on a case-blind file system.
    return FromErrno(RenameNoReplace(strFrom, strTo));
}

namespace {

// The checks a move and a copy share; Ok when strFrom may go into strTargetParent as strTarget.
FolderOpResult CheckInto(const QString& strFrom, const QString& strTargetParent, QString& strTarget,
                         QString* pstrNewPath) {
    if (!EntryExists(strFrom))
        return FolderOpResult::SourceMissing;
    if (!QFileInfo(strTargetParent).isDir())
        return FolderOpResult::TargetMissing;
    if (IsInside(strTargetParent, strFrom))
        return FolderOpResult::IntoItself;
    strTarget = strTargetParent + u'/' + QFileInfo(strFrom).fileName();
    if (pstrNewPath)
        *pstrNewPath = strTarget;
    return EntryExists(strTarget) ? FolderOpResult::TargetExists : FolderOpResult::Ok;
}

} // namespace

FolderOpResult MoveFolderInto(const QString& strFrom, const QString& strTargetParent,
                              QString* pstrNewPath) {
    const CStoreEvents::Report report(strFrom, strTargetParent);
    QString strTarget;
    const FolderOpResult check = CheckInto(strFrom, strTargetParent, strTarget, pstrNewPath);
    if (check != FolderOpResult::Ok)
        return check;
    const int nErr = RenameNoReplace(strFrom, strTarget);
    if (nErr == ENOENT && EntryExists(strFrom))
        return FolderOpResult::TargetMissing; // the target went between the check and the move
    if (nErr != EXDEV)
        return FromErrno(nErr);
    // Another file system: the source goes only once the copy is complete.
    const FolderOpResult result = CopyComplete(strFrom, strTarget);
    if (result != FolderOpResult::Ok)
        return result;
    QDir(strFrom).removeRecursively();
    return FolderOpResult::Ok;
}

FolderOpResult CopyFolderInto(const QString& strFrom, const QString& strTargetParent,
                              QString* pstrNewPath) {
    const CStoreEvents::Report report(strTargetParent);
    QString strTarget;
    const FolderOpResult check = CheckInto(strFrom, strTargetParent, strTarget, pstrNewPath);
    if (check != FolderOpResult::Ok)
        return check;
    return CopyComplete(strFrom, strTarget);
}

bool TrashFolder(const QString& strPath) {
    const CStoreEvents::Report report(strPath);
    // Qt falls back to a trash below the current directory when the user's data folder is
    // missing: make sure it exists, and never accept a trash place that is not absolute.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString strInTrash;
    if (!QFile::moveToTrash(strPath, &strInTrash))
        return false;
    if (QFileInfo(strInTrash).isAbsolute())
        return true;
    QFile::rename(strInTrash, strPath);
    return false;
}

bool DeleteFolderForGood(const QString& strPath) {
    const CStoreEvents::Report report(strPath);
    QFileInfo info(strPath);
    if (info.isSymLink())
        return QFile::remove(strPath);
    return QDir(strPath).removeRecursively();
}
