#pragma once

// A folder on a small file system the test fills up, so writes fail the way they fail on a full
// disk. As root (CI) a tmpfs of its own is mounted on the folder and filled to the last byte;
// otherwise a file-size limit of 0 bytes stops every write while the disk is "full" (the system
// then says EFBIG instead of ENOSPC).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class CFullDisk {
public:
    // A full disk on a fresh temporary folder, or on strMountPoint (made when missing). nBytes:
    // room for the fixture written before Fill().
    explicit CFullDisk(const QString& strMountPoint = QString(), qint64 nBytes = 4 << 20)
        : m_strPath(strMountPoint.isEmpty() ? m_dir.path() : strMountPoint) {
        if (::geteuid() != 0 || !QDir().mkpath(m_strPath))
            return;
        const QByteArray options = "size=" + QByteArray::number(nBytes) + ",mode=0755";
        m_bMounted = ::mount("tmpfs", QFile::encodeName(m_strPath).constData(), "tmpfs",
                             MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~CFullDisk() {
        Free();
        if (m_bMounted)
            ::umount2(QFile::encodeName(m_strPath).constData(), MNT_DETACH);
    }
    CFullDisk(const CFullDisk&) = delete;
    CFullDisk& operator=(const CFullDisk&) = delete;

    QString Path() const { return m_strPath; }
    bool IsTmpfs() const { return m_bMounted; }

    // From here on no write of a byte succeeds on the folder (without root: anywhere).
    bool Fill() {
        if (m_bFull)
            return true;
        if (m_bMounted) {
            const QByteArray filler = QFile::encodeName(m_strPath + QStringLiteral("/.filler"));
            const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0)
                return false;
            static const char block[4096] = {};
            ssize_t n = 0;
            for (size_t nSize = sizeof(block); nSize > 0; nSize /= 2)
                while ((n = ::write(fd, block, nSize)) > 0) {
                }
            const bool bFull = n < 0 && errno == ENOSPC;
            ::close(fd);
            m_bFull = bFull;
            return bFull;
        }
        if (::getrlimit(RLIMIT_FSIZE, &m_oldLimit) != 0)
            return false;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit none = m_oldLimit;
        none.rlim_cur = 0;
        m_bFull = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        return m_bFull;
    }
    // Room again.
    void Free() {
        if (!m_bFull)
            return;
        m_bFull = false;
        if (m_bMounted) {
            QFile::remove(m_strPath + QStringLiteral("/.filler"));
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
    }

    // What the program must tell the user about the failed write.
    QString Reason() const {
        return m_bMounted ? QStringLiteral("ディスクの空き領域が足りません。")
                          : QStringLiteral("ファイルが大きすぎます。");
    }

    // Entries of a folder, hidden ones included: a failed write leaves no temporary file.
    static QStringList Entries(const QString& strFolder) {
        return QDir(strFolder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
    bool m_bMounted = false;
    bool m_bFull = false;
    struct rlimit m_oldLimit = {};
    void (*m_oldHandler)(int) = SIG_DFL;
};
