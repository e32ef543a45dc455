#pragma once

// The one way the program writes a file: into a temporary file beside the target, flushed to the
// disk and checked (every byte written, the size on disk), then renamed over the target. A full
// disk, a size limit or any other failure leaves the old file byte for byte and says why.
//
// Written with the system calls themselves: a buffered writer may keep the last block until its
// commit and then lose the error a full disk gives it.

#include <QByteArray>
#include <QString>

class CAtomicFile {
public:
    enum Mode {
        Replace,  // an existing entry of that name (a link included) is replaced
        CreateNew // an existing entry is never replaced: the commit fails with EEXIST
    };

    explicit CAtomicFile(const QString& strPath, Mode mode = Replace);
    // Removes the temporary file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Makes the temporary file. The new file takes the old file's permissions, or the usual ones
    // (0666 less the umask) when there is none.
    bool Open();
    // The permission bits the file gets instead (a copy takes its source's).
    void SetPermissions(unsigned nMode) { m_nMode = int(nMode & 07777); }
    // Writes everything or fails (a short write is retried until the system says why).
    bool Write(const char* pData, qint64 nSize);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Flushes to the disk, checks the size and puts the file in place. After a failure the target
    // is as it was.
    bool Commit();

    // The system's error number of the first failure (0 when none).
    int Error() const { return m_nErr; }
    // The reason of the first failure in Japanese (see WriteErrorText).
    QString ErrorText() const;

private:
    bool Fail(int nErr);
    void Discard();

    QString m_strPath;
    Mode m_mode;
    QByteArray m_tempName;
    int m_fd = -1;
    int m_nMode = -1;
    qint64 m_nWritten = 0;
    int m_nErr = 0;
    bool m_bCommitted = false;
};

// The reason a file could not be written, in Japanese, from the system's error number; a full
// disk says so.
QString WriteErrorText(int nErr);

// Replaces the file with the bytes (see CAtomicFile). On failure pError gets the reason.
bool WriteFileAtomically(const QString& strPath, const QByteArray& bytes, QString* pError = nullptr,
                         CAtomicFile::Mode mode = CAtomicFile::Replace);

// Copies a regular file to strTarget through CAtomicFile, with the source's permissions. The
// source is opened without waiting and must be a regular file (a pipe or a device is refused);
// with bNoFollow a link is refused too. On failure pError gets the reason.
bool CopyFileAtomically(const QString& strSource, const QString& strTarget, CAtomicFile::Mode mode,
                        QString* pError = nullptr, bool bNoFollow = false);
