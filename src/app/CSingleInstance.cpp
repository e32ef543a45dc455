#include "CSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

const char* const CSingleInstance::INSTANCE_NAME = "MOVREL-{5A1D7C93-2F4B-4E08-9C61-0B83D2E47F15}";
const char* const CSingleInstance::CHECK_ANSWER =
    "UWM_DUPLICATE_CHECK-{7E29B0D4-8A36-41c5-A7F2-3C915E60D8BB}";

namespace {

// A second start that got the answer waits this long for the path to be taken.
constexpr int kHandOverTimeoutMs = 5000;
// A connection that never sends its message is dropped after this long.
constexpr int kIdleConnectionMs = 5000;
constexpr int kHeaderBytes = 4;
// Set in a path length: an activation token (its own length first) follows the path. Without
// a token the message is the path alone, as every version sends it.
constexpr quint32 kTokenFollows = 0x80000000u;

// The socket folder is private already; the credential check also holds where it is not.
bool PeerIsSameUser(qintptr nDescriptor) {
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t nLen = sizeof(cred);
    if (getsockopt(static_cast<int>(nDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &nLen) != 0)
        return false;
    return cred.uid == getuid();
#else
    (void)nDescriptor;
    return true;
#endif
}

QString RuntimeFolder() {
    QString strFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (strFolder.isEmpty())
        strFolder = QDir::tempPath();
    return strFolder;
}

} // namespace

CSingleInstance::CSingleInstance(QObject* pParent) : QObject(pParent) {}

CSingleInstance::~CSingleInstance() {
    if (m_pServer)
        m_pServer->close();
}

QString CSingleInstance::SocketPath() {
    return RuntimeFolder() + u'/' + QLatin1String(INSTANCE_NAME) + u'-' + QString::number(getuid());
}

QString CSingleInstance::LockPath() {
    return SocketPath() + QStringLiteral(".lock");
}

bool CSingleInstance::Start() {
    m_pLock = std::make_unique<QLockFile>(LockPath());
    // Held for the whole run: only a lock whose owner died counts as stale, never an old one.
    m_pLock->setStaleLockTime(0);
    if (!m_pLock->tryLock(0) && m_pLock->error() == QLockFile::LockFailedError)
        return false;
    // Holding the lock (or unable to make one at all): whatever sits at the socket path was
    // left by an instance that is gone.
    const QString strSocket = SocketPath();
    QLocalServer::removeServer(strSocket);
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    if (!m_pServer->listen(strSocket)) {
        // The program still runs; later starts simply find nobody to hand over to.
        delete m_pServer;
        m_pServer = nullptr;
    }
    return true;
}

void CSingleInstance::OnNewConnection() {
    while (m_pServer && m_pServer->hasPendingConnections()) {
        QLocalSocket* pSocket = m_pServer->nextPendingConnection();
        if (!pSocket)
            break;
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        if (!PeerIsSameUser(pSocket->socketDescriptor())) {
            pSocket->abort();
            continue;
        }
        connect(pSocket, &QLocalSocket::readyRead, this, [this, pSocket] { OnReadyRead(pSocket); });
        QTimer::singleShot(kIdleConnectionMs, pSocket, [pSocket] { pSocket->abort(); });
        pSocket->write(QByteArray(CHECK_ANSWER) + '\n');
        pSocket->flush();
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* pSocket) {
    if (pSocket->property("done").toBool()) {
        pSocket->readAll();
        return;
    }
    if (pSocket->bytesAvailable() < kHeaderBytes)
        return;
    const QByteArray header = pSocket->peek(kHeaderBytes);
    const quint32 nWord = qFromBigEndian<quint32>(header.constData());
    const bool bToken = nWord & kTokenFollows;
    const quint32 nLen = nWord & ~kTokenFollows;
    if (nLen > static_cast<quint32>(MAX_PATH_BYTES)) {
        pSocket->abort();
        return;
    }
    const qint64 nPathEnd = kHeaderBytes + static_cast<qint64>(nLen);
    if (pSocket->bytesAvailable() < nPathEnd + (bToken ? kHeaderBytes : 0))
        return;
    quint32 nTokenLen = 0;
    if (bToken) {
        const QByteArray head = pSocket->peek(nPathEnd + kHeaderBytes);
        nTokenLen = qFromBigEndian<quint32>(head.constData() + nPathEnd);
        if (nTokenLen > static_cast<quint32>(MAX_TOKEN_BYTES)) {
            pSocket->abort();
            return;
        }
        if (pSocket->bytesAvailable() < nPathEnd + kHeaderBytes + static_cast<qint64>(nTokenLen))
            return;
    }
    pSocket->read(kHeaderBytes);
    const QByteArray data = pSocket->read(nLen);
    QByteArray token;
    if (bToken) {
        pSocket->read(kHeaderBytes);
        token = pSocket->read(nTokenLen);
        // Not a token a desktop hands out: the window only asks for attention.
        if (!IsValidToken(token))
            token.clear();
    }
    pSocket->setProperty("done", true);

    QStringDecoder decoder(QStringDecoder::Utf8);
    QString strPath = decoder(data);
    // A path that is not clean UTF-8 or holds a NUL is not a path of ours: only show up.
    if (decoder.hasError() || strPath.contains(QChar(0)))
        strPath.clear();

    // The sender is answered and let go before anything else: what the path leads to may ask
    // the user and wait (a modal loop), and a socket must not be read or freed under its own
    // handler meanwhile. The path follows once this handler has returned.
    pSocket->write("OK\n");
    pSocket->flush();
    pSocket->disconnectFromServer();
    QMetaObject::invokeMethod(
        this, [this, strPath, token] { emit handOverReceived(strPath, token); },
        Qt::QueuedConnection);
}

bool CSingleInstance::IsValidToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > MAX_TOKEN_BYTES)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool CSingleInstance::HandOver(const QString& strPath) {
    return HandOver(strPath, qgetenv("XDG_ACTIVATION_TOKEN"));
}

bool CSingleInstance::HandOver(const QString& strPath, const QByteArray& tokenGiven) {
    const QByteArray data = strPath.toUtf8();
    if (data.size() > MAX_PATH_BYTES)
        return false;
    const QByteArray token = IsValidToken(tokenGiven) ? tokenGiven : QByteArray();

    QLocalSocket socket;
    QDeadlineTimer deadline(CHECK_TIMEOUT_MS);
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    if (!PeerIsSameUser(socket.socketDescriptor()))
        return false;

    const QByteArray expected = QByteArray(CHECK_ANSWER) + '\n';
    QByteArray answer;
    while (answer.size() < expected.size()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
        answer += socket.read(expected.size() - answer.size());
    }
    if (answer != expected)
        return false;

    QByteArray message(kHeaderBytes, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()) | (token.isEmpty() ? 0 : kTokenFollows),
                          message.data());
    message += data;
    if (!token.isEmpty()) {
        QByteArray header(kHeaderBytes, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(token.size()), header.data());
        message += header + token;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs))
        return false;

    QDeadlineTimer ackDeadline(kHandOverTimeoutMs);
    QByteArray ack;
    while (ack.size() < 3) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(ackDeadline.remainingTime())))
            return false;
        ack += socket.read(3 - ack.size());
    }
    return ack == "OK\n";
}
