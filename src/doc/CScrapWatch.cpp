/*
 * Keeps a stamp for each watched name in the open folder and compares fresh stamps with them
 * whenever the folder watcher reports something. Open records the stamps and the conflict copies,
 * and Restamp updates one name after the document's own read or write, so those writes never show
 * as changes. Rewatch rebuilds the watch list from what exists now. OnChanged first checks whether
 * the folder is gone, then rewatches, then compares stamps and conflict copies, and emits
 * conflictsChanged before filesChanged.
 */
#include "CScrapWatch.h"

#include "store/ScrapStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Gives an empty stamp when stat fails, so a missing file differs from any existing one. Mode
// 33188, size 10, mtime 12 s 500 ns and inode 9 give "33188 10 12.500 9".
QByteArray StatStamp(const QString& strPath) {
    struct stat st;
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0)
        return QByteArray();
    return QByteArray::number(quint64(st.st_mode)) + ' ' + QByteArray::number(qint64(st.st_size)) +
           ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(quint64(st.st_ino));
}

} // namespace

const QStringList& CScrapWatch::WatchedNames() {
    static const QStringList names{ScrapFiles::Main, ScrapFiles::MainCopy, ScrapFiles::Content,
                                   ScrapFiles::Images};
    return names;
}

CScrapWatch::CScrapWatch(QObject* pParent) : QObject(pParent) {
    connect(&m_watcher, &CFolderWatcher::changed, this, &CScrapWatch::OnChanged);
}

QByteArray CScrapWatch::StampOf(const QString& strName) const {
    if (m_strFolder.isEmpty())
        return QByteArray();
    const QString strPath = m_strFolder + u'/' + strName;
    QByteArray stamp = StatStamp(strPath);
    // Only Images gets a listing of its files, and a missing Images folder stays empty.
    if (strName != ScrapFiles::Images || stamp.isEmpty())
        return stamp;
    // A picture replaced in place leaves the folder's own times as they were.
    QDirIterator it(strPath, QDir::Files | QDir::Hidden | QDir::System);
    QStringList entries;
    while (it.hasNext()) {
        it.next();
        entries.append(it.fileName() + u'\t' + QString::fromLatin1(StatStamp(it.filePath())));
    }
    // Sorted so that the order in which the directory lists its entries cannot change the stamp.
    entries.sort();
    return stamp + '\n' + entries.join(u'\n').toUtf8();
}

void CScrapWatch::Open(const QString& strFolder) {
    m_strFolder = strFolder;
    m_stamps.clear();
    m_bGoneTold = false;
    // A name whose file is absent stores an empty stamp, so the file appearing later counts as a
    // change.
    for (const QString& strName : WatchedNames())
        m_stamps.insert(strName, StampOf(strName));
    m_conflicts = ConflictCopies();
    Rewatch();
}

void CScrapWatch::FollowMove(const QString& strFolder) {
    // The stamps are kept. Clearing m_bGoneTold lets a later disappearance be reported again.
    m_strFolder = strFolder;
    m_bGoneTold = false;
    Rewatch();
}

void CScrapWatch::Restamp(const QString& strName) {
    m_stamps.insert(strName, StampOf(strName));
    Rewatch(); // a file written anew is another file to watch
}

bool CScrapWatch::ChangedOnDisk(const QString& strName) const {
    // With no folder this is always false. A name never stamped reads as empty, so it counts as
    // changed only once its file exists.
    return !m_strFolder.isEmpty() && StampOf(strName) != m_stamps.value(strName);
}

bool CScrapWatch::IsFolderGone() const {
    return !m_strFolder.isEmpty() && !QFileInfo(m_strFolder).isDir();
}

QStringList CScrapWatch::ConflictCopies() const {
    QStringList names;
    if (m_strFolder.isEmpty())
        return names;
    QDirIterator it(m_strFolder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        for (const QString& strFile : {ScrapFiles::Main, ScrapFiles::MainCopy, ScrapFiles::Content})
            if (IsConflictCopyOf(it.fileName(), strFile)) {
                names.append(it.fileName());
                // Stops at the first match, so a file is listed once.
                break;
            }
    }
    names.sort();
    return names;
}

void CScrapWatch::Rewatch() {
    QStringList paths;
    // With the folder missing, the watcher is given no paths at all.
    if (!m_strFolder.isEmpty() && QFileInfo(m_strFolder).isDir()) {
        paths.append(m_strFolder);
        // The folder moved away whole (elsewhere, to the trash) tells only the folder that held
        // it: its own watch and its files' see nothing.
        const QString strParent = QFileInfo(m_strFolder).absolutePath();
        // At the filesystem root the parent is the folder itself and is not added twice.
        if (strParent != m_strFolder)
            paths.append(strParent);
        // The files themselves too: a file rewritten in place tells only its own watch.
        for (const QString& strName : WatchedNames()) {
            const QString strPath = m_strFolder + u'/' + strName;
            if (QFileInfo::exists(strPath))
                paths.append(strPath);
        }
    }
    m_watcher.SetPaths(paths);
}

void CScrapWatch::OnChanged() {
    if (IsFolderGone()) {
        m_watcher.SetPaths({});
        // The signal goes out once until Open or FollowMove resets the flag, because watching
        // stops here and further notices may still arrive.
        if (!m_bGoneTold) {
            m_bGoneTold = true;
            emit folderGone();
        }
        return;
    }
    // Rewatch comes before comparing so that files which have just appeared get their own watch.
    Rewatch();
    QStringList changed;
    for (const QString& strName : WatchedNames())
        if (ChangedOnDisk(strName))
            changed.append(strName);
    const QStringList conflicts = ConflictCopies();
    if (conflicts != m_conflicts) {
        m_conflicts = conflicts;
        emit conflictsChanged(m_conflicts);
    }
    if (!changed.isEmpty())
        emit filesChanged(changed);
}
