#pragma once

// Reading scrap files: only regular files are ever read. A named pipe, a socket or a device
// placed in a scrap (by a capture, a copy, another program) is refused without waiting, instead
// of blocking the reader for ever in open() or read().

#include <QByteArray>
#include <QFile>
#include <QString>

struct stat;

// A descriptor of path opened read-only when it is a regular file (a link to one counts), its
// status in *pStat; -1 for anything else. The open never waits (O_NONBLOCK) and the check is
// made on the opened file. The caller closes it.
int OpenRegularFd(const QByteArray& path, struct stat* pStat);

// Opens strPath read-only when it is a regular file (a link to one counts). The open never waits
// (O_NONBLOCK) and the check is made on the opened file, so a name swapped meanwhile is caught.
// False, with file closed, for anything else.
bool OpenRegularFile(QFile& file, const QString& strPath);

// The whole file, when it is a regular file of at most nMaxBytes (negative: no limit).
bool ReadRegularFile(const QString& strPath, QByteArray& bytes, qint64 nMaxBytes = -1);

// True when the path names a regular file (a link to one counts), found without opening it.
bool IsRegularFile(const QString& strPath);
