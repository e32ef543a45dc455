#pragma once

// Only one モヴレル runs per user. The first start holds a lock file for its whole life and
// listens on a local socket; a later start finds the lock taken, asks the socket whether the
// running program answers, and hands it the path of the new scrap.
//
// Both files live in the user's runtime folder, are named after the instance name and the user
// id, and the socket accepts only the same user.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    // The name of the single-instance lock shared by every start of the program.
    static const char* const INSTANCE_NAME;
    // The answer a running instance gives to a new connection.
    static const char* const CHECK_ANSWER;
    // How long a second start waits for that answer.
    static constexpr int CHECK_TIMEOUT_MS = 200;
    // The longest path a second start may hand over (bytes of UTF-8).
    static constexpr int MAX_PATH_BYTES = 64 * 1024;
    // The longest activation token passed along with it.
    static constexpr int MAX_TOKEN_BYTES = 1024;

    explicit CSingleInstance(QObject* pParent = nullptr);
    ~CSingleInstance() override;

    // True when this is the first instance: the lock is held and the socket listens (a socket
    // left behind by a crashed instance is replaced). False when another instance holds it.
    bool Start();

    // Second instance: hands strPath (may be empty: only bring the window up) to the running
    // instance, with the desktop's activation token this start was given (XDG_ACTIVATION_TOKEN),
    // which lets the running window come forward. False when it does not answer within
    // CHECK_TIMEOUT_MS or the path was not taken.
    static bool HandOver(const QString& strPath);
    static bool HandOver(const QString& strPath, const QByteArray& token);
    // Whether a token can be passed on: printable ASCII, not too long.
    static bool IsValidToken(const QByteArray& token);

    // "<runtime folder>/<INSTANCE_NAME>-<uid>" and the lock file beside it.
    static QString SocketPath();
    static QString LockPath();

signals:
    // A second start asked to be shown (strPath empty) or handed over a scrap path; sent after
    // the second start was answered, never from inside a socket handler.
    // token: the sender's activation token (empty when it had none).
    void handOverReceived(const QString& strPath, const QByteArray& token);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* pSocket);

    std::unique_ptr<QLockFile> m_pLock;
    QLocalServer* m_pServer = nullptr;
};
