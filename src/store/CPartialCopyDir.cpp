#include "CPartialCopyDir.h"

#include "ScrapStore.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder at strPath is still the one fd is open on (not removed or replaced meanwhile).
bool IsSameFolder(int fd, const QByteArray& path) {
    struct stat stFd;
    struct stat stPath;
    return ::fstat(fd, &stFd) == 0 && ::lstat(path.constData(), &stPath) == 0 &&
           stFd.st_dev == stPath.st_dev && stFd.st_ino == stPath.st_ino;
}

int OpenFolder(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

CPartialCopyDir::CPartialCopyDir(const QString& strParent) {
    // Between making the folder and locking it, another process may find it unlocked and remove
    // it: then it is made again under a new name.
    for (int nTry = 0; nTry < 8; ++nTry) {
        QByteArray path =
            QFile::encodeName(strParent + u'/' + ScrapFiles::PartialCopyPrefix + "XXXXXX");
        if (!::mkdtemp(path.data()))
            return;
        const int fd = OpenFolder(path);
        if (fd < 0) {
            ::rmdir(path.constData());
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            // Another process is tidying it away right now.
            ::close(fd);
            continue;
        }
        // Locked; or a file system without locks, where no other process can lock it either and
        // so never tidies it.
        if (!IsSameFolder(fd, path)) {
            ::close(fd);
            continue;
        }
        m_strPath = QFile::decodeName(path);
        m_nFd = fd;
        return;
    }
}

CPartialCopyDir::~CPartialCopyDir() {
    if (!m_strPath.isEmpty())
        QDir(m_strPath).removeRecursively();
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void CPartialCopyDir::Release() {
    m_strPath.clear();
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool CPartialCopyDir::RemoveIfDead(const QString& strPath) {
    const QByteArray path = QFile::encodeName(strPath);
    const int fd = OpenFolder(path);
    if (fd < 0)
        return false;
    bool bRemoved = false;
    // Holding the lock, the folder is no living copy's; and it must still be the folder at that
    // name (a finished copy renamed into place lets its lock go right after).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsSameFolder(fd, path))
        bRemoved = QDir(strPath).removeRecursively();
    ::close(fd);
    return bRemoved;
}
