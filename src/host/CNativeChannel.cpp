/*
 * Frames JSON messages on a pair of file descriptors: each frame is a 4-byte length in host byte
 * order followed by that many bytes. Read tells apart a clean end, a truncated frame, a too-large
 * length, an idle timeout and a failure. Write sends the same framing.
 */
#include "CNativeChannel.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

CNativeChannel::CNativeChannel(int nInFd, int nOutFd, int nIdleMs)
    : m_nInFd(nInFd), m_nOutFd(nOutFd), m_nIdleMs(nIdleMs) {}

CNativeChannel::Result CNativeChannel::ReadExactly(char* pData, qint64 nSize, qint64& nRead) {
    nRead = 0;
    while (nRead < nSize) {
        pollfd fd{m_nInFd, POLLIN, 0};
        // The idle timeout applies to each wait for data, not to the whole message.
        const int nReady = ::poll(&fd, 1, m_nIdleMs);
        if (nReady < 0 && errno == EINTR)
            continue;
        if (nReady < 0)
            return Result::Failed;
        if (nReady == 0)
            return Result::TimedOut;
        const ssize_t n = ::read(m_nInFd, pData + nRead, size_t(nSize - nRead));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            return Result::Failed;
        // End also reports how many bytes did arrive, through nRead.
        if (n == 0)
            return Result::End;
        nRead += n;
    }
    return Result::Message;
}

CNativeChannel::Result CNativeChannel::Read(QByteArray& message) {
    message.clear();
    quint32 nLength = 0;
    qint64 nRead = 0;
    Result result = ReadExactly(reinterpret_cast<char*>(&nLength), sizeof nLength, nRead);
    if (result == Result::End)
        return nRead == 0 ? Result::End : Result::Truncated;
    if (result != Result::Message)
        return result;
    // The length is checked before resizing, so a huge prefix allocates nothing.
    if (nLength > MAX_MESSAGE_BYTES)
        return Result::TooBig;
    message.resize(qsizetype(nLength));
    result = ReadExactly(message.data(), nLength, nRead);
    if (result == Result::End)
        return Result::Truncated;
    return result;
}

bool CNativeChannel::Write(const QJsonObject& message) {
    const QByteArray json = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const quint32 nLength = quint32(json.size());
    QByteArray frame(reinterpret_cast<const char*>(&nLength), sizeof nLength);
    frame += json;
    qint64 nDone = 0;
    while (nDone < frame.size()) {
        const ssize_t n =
            ::write(m_nOutFd, frame.constData() + nDone, size_t(frame.size() - nDone));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as a failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        nDone += n;
    }
    return true;
}
