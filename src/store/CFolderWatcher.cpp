#include "CFolderWatcher.h"

#include <QFileInfo>
#include <algorithm>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

bool CanWatch() {
    const int nFd = ::inotify_init1(IN_CLOEXEC);
    if (nFd < 0)
        return false;
    ::close(nFd);
    return true;
}

} // namespace

CFolderWatcher::CFolderWatcher(QObject* pParent) : QObject(pParent) {
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &CFolderWatcher::OnSettled);
}

QStringList CFolderWatcher::Paths() const {
    return m_pWatcher ? m_pWatcher->directories() + m_pWatcher->files() : QStringList();
}

int CFolderWatcher::Count() const {
    return m_pWatcher ? int(m_pWatcher->directories().size() + m_pWatcher->files().size()) : 0;
}

void CFolderWatcher::SetPaths(const QStringList& paths) {
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QStringList gone;
    for (const QString& strPath : Paths())
        if (!wanted.contains(strPath))
            gone.append(strPath);
    if (!gone.isEmpty())
        m_pWatcher->removePaths(gone);
    m_bLimited = false;
    AddPaths(paths);
}

void CFolderWatcher::AddPaths(const QStringList& paths) {
    const QStringList present = Paths();
    const QSet<QString> watched(present.cbegin(), present.cend());
    QStringList add;
    for (const QString& strPath : paths)
        if (!watched.contains(strPath))
            add.append(strPath);
    if (add.isEmpty())
        return;
    if (m_nMaxPaths > 0) {
        const int nRoom = std::max(0, m_nMaxPaths - int(watched.size()));
        if (add.size() > nRoom) {
            m_bLimited = true;
            add = add.mid(0, nRoom);
        }
    }
    if (add.isEmpty())
        return;
    if (!m_pWatcher) {
        if (!CanWatch()) {
            m_bLimited = true;
            return;
        }
        m_pWatcher = std::make_unique<QFileSystemWatcher>();
        connect(m_pWatcher.get(), &QFileSystemWatcher::directoryChanged, this,
                &CFolderWatcher::OnChange);
        connect(m_pWatcher.get(), &QFileSystemWatcher::fileChanged, this,
                &CFolderWatcher::OnChange);
    }
    // Paths that vanished meanwhile are refused as well; only the limit counts as one.
    const QStringList refused = m_pWatcher->addPaths(add);
    for (const QString& strPath : refused)
        if (QFileInfo::exists(strPath)) {
            m_bLimited = true;
            break;
        }
}

void CFolderWatcher::OnChange(const QString& strPath) {
    if (!m_pending.contains(strPath)) {
        m_pending.insert(strPath);
        m_pendingOrder.append(strPath);
    }
    if (!m_settle.isActive())
        m_sinceFirst.start();
    // Each change restarts the quiet time, but a steady stream is reported all the same.
    const int nLeft = kLongestWaitMs - int(m_sinceFirst.elapsed());
    m_settle.start(std::max(0, std::min(m_nSettleMs, nLeft)));
}

void CFolderWatcher::Flush() {
    if (m_pending.isEmpty())
        return;
    m_settle.stop();
    OnSettled();
}

void CFolderWatcher::OnSettled() {
    const QStringList paths = m_pendingOrder;
    m_pending.clear();
    m_pendingOrder.clear();
    if (!paths.isEmpty())
        emit changed(paths);
}
