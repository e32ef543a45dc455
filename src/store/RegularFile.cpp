#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OpenRegularFile(QFile& file, const QString& strPath) {
    if (file.isOpen())
        file.close();
    const int fd =
        ::open(QFile::encodeName(strPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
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
    if (nMaxBytes >= 0 && file.size() > nMaxBytes)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool IsRegularFile(const QString& strPath) {
    struct stat st;
    return ::stat(QFile::encodeName(strPath).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
