#include "CContentWatch.h"

#include "ContentFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// What a node folder reports: its Content.txt written, replaced, truncated, removed or its
// times changed, and folders made, removed or moved in it.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                           IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                           IN_ONLYDIR | IN_DONT_FOLLOW;

// File systems whose every change, whoever makes it, reaches inotify. On a network or FUSE
// file system another machine's changes never would: those are always checked in full.
bool ReportsEveryChange(const QByteArray& path) {
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0xCA451A4E: // bcachefs
    case 0x3153464A: // jfs
    case 0x52654973: // reiserfs
    case 0x794C7630: // overlayfs
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x7366746E: // ntfs3
        return true;
    default:
        return false;
    }
}

// The watches this program may take: the system's limit is shared by every program of the
// user (file managers, editors, this program's own tree), so a good part is left to them.
int SystemShare() {
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!limit.open(QIODevice::ReadOnly))
        return -1;
    const qint64 nLimit = limit.readAll().trimmed().toLongLong();
    return static_cast<int>(std::max<qint64>(0, nLimit - std::max<qint64>(8192, nLimit / 4)));
}

QByteArray Child(const QByteArray& rel, const char* pName) {
    return rel.isEmpty() ? QByteArray(pName) : rel + '/' + pName;
}

} // namespace

CContentWatch::CContentWatch() = default;

CContentWatch::~CContentWatch() {
    Stop();
}

void CContentWatch::Stop() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_byWd.clear();
    m_always.clear();
    m_bComplete = false;
}

void CContentWatch::SetRoot(const QString& strRoot) {
    Stop();
    m_root = QFile::encodeName(strRoot);
    while (m_root.size() > 1 && m_root.endsWith('/'))
        m_root.chop(1);
    m_bSupported = !m_root.isEmpty() && ReportsEveryChange(m_root);
    m_bGaveUp = false;
    m_nShare = SystemShare();
}

void CContentWatch::BeginFull() {
    m_bComplete = false;
    m_bFailed = false;
    m_always.clear();
    ++m_nPass;
    if (m_fd < 0 && m_bSupported && !m_bGaveUp) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_byWd.clear();
    }
    // What was queued before is covered by the full check.
    if (m_fd >= 0) {
        QSet<QByteArray> ignored;
        ReadQueue(ignored);
    }
}

void CContentWatch::EndFull() {
    m_bComplete = m_fd >= 0 && !m_bFailed;
    if (!m_bComplete)
        return;
    // Folders moved out of the scrapbook or no longer nodes are not watched any more.
    for (auto it = m_byWd.begin(); it != m_byWd.end();) {
        if (it->nPass != m_nPass) {
            ::inotify_rm_watch(m_fd, it.key());
            it = m_byWd.erase(it);
        } else {
            ++it;
        }
    }
}

void CContentWatch::Watch(const QByteArray& rel) {
    if (m_fd < 0)
        return;
    const qsizetype nCount = m_byWd.size();
    const bool bAtLimit =
        (m_nMaxWatches > 0 && nCount >= m_nMaxWatches) || (m_nShare >= 0 && nCount >= m_nShare);
    const QByteArray path = rel.isEmpty() ? m_root : m_root + '/' + rel;
    const int wd = bAtLimit ? -1 : ::inotify_add_watch(m_fd, path.constData(), kMask);
    if (wd >= 0) {
        // The same folder watched again under a new path (after a move) gets its old number.
        m_byWd.insert(wd, {rel, m_nPass});
        return;
    }
    m_bFailed = true;
    if (bAtLimit || errno == ENOSPC || errno == ENOMEM) {
        // The system's watches are shared with every program of the user: they are given
        // back, and this scrapbook is checked in full from now on.
        Stop();
        m_bGaveUp = true;
    }
}

void CContentWatch::CheckAlways(const QByteArray& rel) {
    if (m_fd >= 0)
        m_always.insert(rel);
}

bool CContentWatch::ReadQueue(QSet<QByteArray>& folders) {
    bool bAll = false;
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t nRead = ::read(m_fd, buffer, sizeof buffer);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0) {
            // EAGAIN: the queue is empty. Anything else: the watch cannot be trusted.
            if (nRead < 0 && errno != EAGAIN)
                bAll = true;
            break;
        }
        for (ssize_t i = 0; i + ssize_t(sizeof(inotify_event)) <= nRead;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + i);
            i += ssize_t(sizeof(inotify_event)) + pEvent->len;
            const uint32_t nMask = pEvent->mask;
            if (nMask & IN_Q_OVERFLOW) {
                bAll = true;
                continue;
            }
            const auto it = m_byWd.constFind(pEvent->wd);
            if (nMask & IN_IGNORED) {
                // The folder went (its parent reported that) or cannot be watched any more.
                if (it != m_byWd.constEnd())
                    m_byWd.erase(it);
                continue;
            }
            if (it == m_byWd.constEnd() || (nMask & (IN_MOVE_SELF | IN_UNMOUNT))) {
                bAll = true;
                continue;
            }
            const QByteArray& rel = it->rel;
            if (nMask & IN_DELETE_SELF) {
                folders.insert(rel);
                continue;
            }
            if (pEvent->len == 0)
                continue;
            const char* pName = pEvent->name;
            if (nMask & IN_ISDIR) {
                // The watches below a moved folder know it by its old path: all are made again.
                if (nMask & (IN_MOVED_FROM | IN_MOVED_TO))
                    bAll = true;
                else if ((nMask & (IN_CREATE | IN_DELETE | IN_ATTRIB)) &&
                         ContentFiles::IsNodeName(pName))
                    folders.insert(Child(rel, pName));
            } else if (std::strcmp(pName, "Content.txt") == 0) {
                folders.insert(rel);
            }
        }
    }
    return !bAll;
}

std::optional<QStringList> CContentWatch::TakeChanges() {
    if (!m_bComplete || m_fd < 0)
        return std::nullopt;
    QSet<QByteArray> folders = m_always;
    if (!ReadQueue(folders)) {
        m_bComplete = false;
        return std::nullopt;
    }
    QStringList rels;
    rels.reserve(folders.size());
    for (const QByteArray& rel : std::as_const(folders))
        rels.append(QFile::decodeName(rel));
    return rels;
}
