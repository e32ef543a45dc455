#include "CFolderWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tells entries made, removed, renamed or changed in their attributes, and its own
// removal or move; a file its own writes as well.
constexpr uint32_t kFolderMask =
    IN_ATTRIB | IN_MOVE | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFileMask = IN_ATTRIB | IN_MODIFY | IN_MOVE | IN_MOVE_SELF | IN_DELETE_SELF;

} // namespace

CFolderWatcher::CFolderWatcher(QObject* pParent) : QObject(pParent) {
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &CFolderWatcher::OnSettled);
}

CFolderWatcher::~CFolderWatcher() {
    m_pNotifier.reset();
    if (m_nFd >= 0)
        ::close(m_nFd);
}

QStringList CFolderWatcher::Paths() const {
    return m_watchOf.keys();
}

int CFolderWatcher::Count() const {
    return int(m_watchOf.size());
}

void CFolderWatcher::SetPaths(const QStringList& paths) {
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QStringList gone;
    for (auto it = m_watchOf.cbegin(); it != m_watchOf.cend(); ++it)
        if (!wanted.contains(it.key()))
            gone.append(it.key());
    for (const QString& strPath : gone)
        Forget(strPath);
    m_bLimited = false;
    AddPaths(paths);
}

void CFolderWatcher::Forget(const QString& strPath) {
    const auto it = m_watchOf.constFind(strPath);
    if (it == m_watchOf.cend())
        return;
    const int nWatch = it.value();
    m_watchOf.erase(it);
    m_pathsOf.remove(nWatch, strPath);
    if (!m_pathsOf.contains(nWatch) && m_nFd >= 0)
        ::inotify_rm_watch(m_nFd, nWatch);
}

void CFolderWatcher::AddPaths(const QStringList& paths) {
    for (const QString& strPath : paths) {
        if (m_watchOf.contains(strPath))
            continue;
        if (m_nMaxPaths > 0 && m_watchOf.size() >= m_nMaxPaths) {
            m_bLimited = true;
            return;
        }
        if (m_nFd < 0) {
            m_nFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            if (m_nFd < 0) {
                m_bLimited = true;
                return;
            }
            m_pNotifier = std::make_unique<QSocketNotifier>(m_nFd, QSocketNotifier::Read);
            connect(m_pNotifier.get(), &QSocketNotifier::activated, this,
                    &CFolderWatcher::OnReadable);
        }
        const QByteArray path = QFile::encodeName(strPath);
        struct stat st;
        if (::stat(path.constData(), &st) != 0)
            continue; // vanished meanwhile: nothing to watch, and no limit either
        const int nWatch = ::inotify_add_watch(m_nFd, path.constData(),
                                               S_ISDIR(st.st_mode) ? kFolderMask : kFileMask);
        if (nWatch < 0) {
            // Only the system's limit counts as one; a path gone meanwhile is just left.
            if (errno == ENOSPC || errno == ENOMEM)
                m_bLimited = true;
            continue;
        }
        m_watchOf.insert(strPath, nWatch);
        m_pathsOf.insert(nWatch, strPath);
    }
}

void CFolderWatcher::OnReadable() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t nRead = ::read(m_nFd, buffer, sizeof(buffer));
        if (nRead <= 0)
            break;
        for (ssize_t i = 0; i < nRead;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + i);
            i += ssize_t(sizeof(inotify_event)) + pEvent->len;
            if (pEvent->mask & IN_Q_OVERFLOW) {
                // Notices were lost: everything watched may have changed.
                for (auto it = m_watchOf.cbegin(); it != m_watchOf.cend(); ++it)
                    OnChange(it.key());
                continue;
            }
            const QStringList paths = m_pathsOf.values(pEvent->wd);
            for (const QString& strPath : paths)
                OnChange(strPath);
            // The watched folder or file itself went (or was moved away): its path may name
            // something else later, which is watched anew when asked for.
            if (pEvent->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                for (const QString& strPath : paths)
                    Forget(strPath);
            }
        }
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
