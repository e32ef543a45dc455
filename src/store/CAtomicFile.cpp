#include "CAtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask as the kernel reports it, without changing it; -1 when it does not.
int ReportedUmask() {
    FILE* pFile = std::fopen("/proc/self/status", "re");
    if (!pFile)
        return -1;
    char line[256];
    int nMask = -1;
    while (std::fgets(line, sizeof line, pFile)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            nMask = int(std::strtol(line + 6, nullptr, 8));
            break;
        }
    }
    std::fclose(pFile);
    return nMask;
}

// The mode a file the program creates gets: 0666 less the umask. Read once, before main runs
// (no other thread yet): umask can otherwise only be read by setting it, which would change
// the mode of files other threads create meanwhile.
const int g_nDefaultMode = [] {
    int nMask = ReportedUmask();
    if (nMask < 0) {
        nMask = int(::umask(022));
        ::umask(mode_t(nMask));
    }
    return int(0666 & ~nMask);
}();

int DefaultMode() {
    return g_nDefaultMode;
}

// The folder of a name just renamed or linked, synced: without it a power loss soon after can
// bring the old entry back. Best effort: some file systems cannot sync a folder.
void SyncFolderOf(const QByteArray& path) {
    const int nSlash = path.lastIndexOf('/');
    const QByteArray folder = nSlash < 0    ? QByteArray(".")
                              : nSlash == 0 ? QByteArray("/")
                                            : path.left(nSlash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int RetryingClose(int fd) {
    // close() is not retried after EINTR on Linux: the descriptor is gone either way.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

} // namespace

CAtomicFile::CAtomicFile(const QString& strPath, Mode mode) : m_strPath(strPath), m_mode(mode) {}

CAtomicFile::~CAtomicFile() {
    Discard();
}

void CAtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_bCommitted && !m_tempName.isEmpty()) {
        ::unlink(m_tempName.constData());
        m_tempName.clear();
    }
}

bool CAtomicFile::Fail(int nErr) {
    if (m_nErr == 0)
        m_nErr = nErr != 0 ? nErr : EIO;
    Discard();
    return false;
}

bool CAtomicFile::Open() {
    if (m_fd >= 0 || m_bCommitted || m_nErr != 0)
        return false;
    const QFileInfo target(m_strPath);
    if (target.fileName().isEmpty())
        return Fail(EISDIR);
    // Hidden and beside the target: the rename stays on one file system.
    QByteArray name = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") +
                                        target.fileName() + QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(errno);
    m_tempName = name;
    if (m_nMode < 0) {
        struct stat st;
        const QByteArray path = QFile::encodeName(m_strPath);
        m_nMode = m_mode == Replace && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
                      ? int(st.st_mode & 07777)
                      : DefaultMode();
    }
    return true;
}

bool CAtomicFile::Write(const char* pData, qint64 nSize) {
    if (m_fd < 0)
        return m_nErr == 0 ? Fail(EBADF) : false;
    for (qint64 nDone = 0; nDone < nSize;) {
        const size_t nChunk = size_t(qMin<qint64>(nSize - nDone, 1 << 30));
        const ssize_t n = ::write(m_fd, pData + nDone, nChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(errno);
        if (n == 0)
            return Fail(ENOSPC);
        nDone += n;
        m_nWritten += n;
    }
    return true;
}

bool CAtomicFile::Commit() {
    if (m_fd < 0)
        return m_nErr == 0 ? Fail(EBADF) : false;
    // A file system that has not yet placed the data reports a full disk here, not at write().
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        return Fail(errno);
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return Fail(errno);
    if (st.st_size != m_nWritten)
        return Fail(EIO);
    if (::fchmod(m_fd, mode_t(m_nMode)) != 0)
        return Fail(errno);
    const int nCloseErr = RetryingClose(m_fd);
    m_fd = -1;
    if (nCloseErr != 0)
        return Fail(nCloseErr);
    const QByteArray target = QFile::encodeName(m_strPath);
    if (m_mode == Replace) {
        if (std::rename(m_tempName.constData(), target.constData()) != 0)
            return Fail(errno);
    } else if (::link(m_tempName.constData(), target.constData()) == 0) {
        // A link refuses an existing name without a window between a test and the rename.
        ::unlink(m_tempName.constData());
    } else {
        const int nLinkErr = errno;
        // File systems without links (FAT, exFAT): the name is claimed with O_EXCL, which
        // refuses an existing one as well, and the whole file renamed over the empty claim.
        if (nLinkErr != EPERM && nLinkErr != EOPNOTSUPP && nLinkErr != ENOSYS)
            return Fail(nLinkErr);
        const int fd =
            ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(m_nMode));
        if (fd < 0)
            return Fail(errno);
        ::close(fd);
        if (std::rename(m_tempName.constData(), target.constData()) != 0) {
            const int nErr = errno;
            ::unlink(target.constData());
            return Fail(nErr);
        }
    }
    SyncFolderOf(target);
    m_bCommitted = true;
    m_tempName.clear();
    return true;
}

QString CAtomicFile::ErrorText() const {
    return m_nErr == 0 ? QString() : WriteErrorText(m_nErr);
}

QString WriteErrorText(int nErr) {
    switch (nErr) {
    case ENOSPC:
        return QStringLiteral("ディスクの空き領域が足りません。");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えます。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます。");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました。");
    case EROFS:
        return QStringLiteral("読み取り専用の場所には書き込めません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存先のフォルダがありません。");
    case EEXIST:
        return QStringLiteral("同じ名前のファイルが既にあります。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダがあります。");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます。");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが起きました。");
    default:
        return QStringLiteral("書き込むことができません (%1)。")
            .arg(QString::fromLocal8Bit(std::strerror(nErr)));
    }
}

bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString* pError,
                         CAtomicFile::Mode mode) {
    CAtomicFile file(strPath, mode);
    const bool bOk = file.Open() && file.Write(bytes) && file.Commit();
    if (!bOk && pError)
        *pError = file.ErrorText();
    return bOk;
}

bool CopyFileAtomically(const QString& strSource, const QString& strTarget, CAtomicFile::Mode mode,
                        QString* pError, bool bNoFollow) {
    auto failWith = [pError](const QString& strWhy) {
        if (pError)
            *pError = strWhy;
        return false;
    };
    // Never waits on a pipe: opened without blocking and taken only when a regular file.
    const int fdIn = ::open(QFile::encodeName(strSource).constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | (bNoFollow ? O_NOFOLLOW : 0));
    if (fdIn < 0) {
        const int nErr = errno;
        return failWith(nErr == ENOENT ? QStringLiteral("元のファイルがありません。")
                        : nErr == ELOOP
                            ? QStringLiteral("通常のファイルではありません。")
                            : QStringLiteral("元のファイルを読むことができません (%1)。")
                                  .arg(QString::fromLocal8Bit(std::strerror(nErr))));
    }
    struct stat st;
    if (::fstat(fdIn, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fdIn);
        return failWith(QStringLiteral("通常のファイルではありません。"));
    }
    CAtomicFile target(strTarget, mode);
    target.SetPermissions(st.st_mode);
    bool bOk = target.Open();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int nReadErr = 0;
    while (bOk) {
        const ssize_t nRead = ::read(fdIn, buffer.data(), size_t(buffer.size()));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0) {
            nReadErr = errno;
            break;
        }
        if (nRead == 0)
            break;
        bOk = target.Write(buffer.constData(), nRead);
    }
    ::close(fdIn);
    if (nReadErr != 0)
        return failWith(QStringLiteral("元のファイルを読むことができません (%1)。")
                            .arg(QString::fromLocal8Bit(std::strerror(nReadErr))));
    if (bOk && target.Commit())
        return true;
    return failWith(target.ErrorText());
}
