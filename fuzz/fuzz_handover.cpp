// The hand-over socket: whatever a local client sends, the running instance stays up and
// hands over at most one clean path.
#include "FuzzSupport.h"
#include "app/CSingleInstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>

namespace {

CSingleInstance& Instance() {
    static CSingleInstance* pInstance = [] {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fuzz::TempFolder()));
        auto* p = new CSingleInstance;
        if (!p->Start())
            __builtin_trap();
        return p;
    }();
    return *pInstance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    CSingleInstance& instance = Instance();
    int nReceived = 0;
    QString strReceived;
    const auto connection = QObject::connect(&instance, &CSingleInstance::handOverReceived,
                                             [&](const QString& strPath) {
                                                 ++nReceived;
                                                 strReceived = strPath;
                                             });
    QLocalSocket socket;
    socket.connectToServer(CSingleInstance::SocketPath());
    if (socket.waitForConnected(1000)) {
        socket.write(reinterpret_cast<const char*>(data), qint64(size));
        socket.flush();
        // Until the instance is done with this client (it answers, gives up or times out).
        QElapsedTimer timer;
        timer.start();
        while (socket.state() == QLocalSocket::ConnectedState && nReceived == 0 &&
               timer.elapsed() < 50) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            socket.waitForReadyRead(1);
        }
        socket.abort();
        QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
    if (nReceived > 1 || strReceived.contains(QChar(0)))
        __builtin_trap();
    return 0;
}
