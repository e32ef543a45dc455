/*
 * Reads only regular files: each open is non-blocking, the type is checked on the opened
 * descriptor, and that descriptor is handed to QFile, which reads the whole file or refuses it
 * past a size limit.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFd(const QByteArray& path, struct stat* pStat) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Checking with fstat after the open, not stat before it, judges the object actually opened.
    if (::fstat(fd, pStat) != 0 || !S_ISREG(pStat->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OpenRegularFile(QFile& file, const QString& strPath) {
    if (file.isOpen())
        file.close();
    struct stat st;
    const int fd = OpenRegularFd(QFile::encodeName(strPath), &st);
    if (fd < 0)
        return false;
    // O_NONBLOCK changes nothing for a regular file; QFile owns the descriptor from here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadRegularFile(const QString& strPath, QByteArray& bytes, qint64 nMaxBytes) {
    QFile file;
    if (!OpenRegularFile(file, strPath))
        return false;
    // The size is checked before any read, so an oversized file is refused without reading it.
    if (nMaxBytes >= 0 && file.size() > nMaxBytes)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool IsRegularFile(const QString& strPath) {
    struct stat st;
    return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
