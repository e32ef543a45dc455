#pragma once

// The native messaging channel between a browser and its host: every message is a 32-bit length
// in the machine's byte order followed by that many bytes of UTF-8 JSON. The host reads from
// standard input and answers on standard output; both ends are file descriptors here so that
// tests can use pipes.

#include <QByteArray>
#include <QJsonObject>

class CNativeChannel {
public:
    // The browsers send at most 64 MiB to a host in one message.
    static constexpr quint32 MAX_MESSAGE_BYTES = 64u * 1024u * 1024u;

    enum class Result {
        Message, // one whole message read
        End,     // the other side closed the channel between two messages
        Truncated,
        TooBig,
        TimedOut,
        Failed, // a read error
    };

    CNativeChannel(int nInFd, int nOutFd, int nIdleMs);

    // Reads one message; waits at most the idle time for each piece of it.
    Result Read(QByteArray& message);
    bool Write(const QJsonObject& message);

private:
    // Reads exactly nSize bytes; the number read before the end or a failure otherwise.
    Result ReadExactly(char* pData, qint64 nSize, qint64& nRead);

    int m_nInFd;
    int m_nOutFd;
    int m_nIdleMs;
};
