// Web page capture benchmark: movrel-capture on a local 1280 x 20000 page against
// "chromium --headless --screenshot --window-size=1280,20000" of the same page, both served by
// this program on 127.0.0.1 and timed in the same run (median of several runs each).
//
//   capture_bench         prints "capture/chromium" (and the two medians in ms)

#include "capture/CCaptureRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kHeight = 20000;
constexpr int kRuns = 3;

// Bands of colour with text, pictures drawn by CSS and a fixed header: a tall, plain page.
QByteArray PageHtml() {
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title>"
                      "<style>body{margin:0;font:16px sans-serif} p{margin:0 0 16px}"
                      " .b{height:1000px;overflow:hidden}</style>"
                      "</head><body><div style=\"position:fixed;top:0;left:0;right:0;"
                      "height:60px;background:#222;color:#fff\">ヘッダー</div>";
    for (int n = 0; n < kHeight / 1000; ++n) {
        html += QStringLiteral("<div class=\"b\" style=\"background:hsl(%1,60%,70%)\">")
                    .arg(n * 37 % 360)
                    .toUtf8();
        for (int i = 0; i < 20; ++i)
            html += "<p>日本語のテキストの行です。The quick brown fox jumps over the lazy dog.</p>";
        html += "</div>";
    }
    return html + "</body></html>";
}

// Serves the page to every request.
class CPageServer : public QTcpServer {
public:
    explicit CPageServer(QByteArray page) : m_page(std::move(page)) {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* pSocket = nextPendingConnection()) {
                connect(pSocket, &QTcpSocket::readyRead, pSocket, [this, pSocket]() {
                    pSocket->readAll();
                    pSocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                   "Content-Length: " +
                                   QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                });
                connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray m_page;
};

// Runs a program with the event loop going (the page is served from here); its time in ms, or
// -1 when it fails.
qint64 TimeRun(const QString& strProgram, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(strProgram, args);
    loop.exec();
    const qint64 nMs = timer.elapsed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(strProgram),
                     process.readAll().constData());
        return -1;
    }
    return nMs;
}

qint64 Median(std::vector<qint64> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString strChromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QString strTool = CCaptureRunner::ToolPath();
    if (strTool.isEmpty())
        strTool = QCoreApplication::applicationDirPath() + QStringLiteral("/../movrel-capture");
    if (strChromium.isEmpty() || !QFileInfo(strTool).isExecutable()) {
        std::fprintf(stderr, "capture_bench needs chromium and movrel-capture\n");
        return 1;
    }
    QTemporaryDir temp;
    CPageServer server(PageHtml());
    if (!temp.isValid() || !server.listen(QHostAddress::LocalHost, 0))
        return 1;
    const QString strUrl = QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort());
    qputenv("TMPDIR", temp.path().toLocal8Bit());

    QStringList chromiumArgs{QStringLiteral("--headless"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--hide-scrollbars"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--user-data-dir=") + temp.path() + "/profile",
                             QStringLiteral("--screenshot=") + temp.path() + "/chromium.png",
                             QStringLiteral("--window-size=1280,%1").arg(kHeight)};
    if (geteuid() == 0)
        chromiumArgs << QStringLiteral("--no-sandbox");
    chromiumArgs << strUrl;

    std::vector<qint64> capture;
    std::vector<qint64> chromium;
    for (int i = 0; i < kRuns; ++i) {
        const qint64 nChromium = TimeRun(strChromium, chromiumArgs);
        const qint64 nCapture =
            TimeRun(strTool, {QStringLiteral("--no-handover"), QStringLiteral("--timeout"),
                              QStringLiteral("60"), strUrl});
        if (nChromium < 0 || nCapture < 0)
            return 1;
        chromium.push_back(nChromium);
        capture.push_back(nCapture);
        // Both made what they were asked for: the whole page.
        const QStringList captures =
            QDir(temp.path())
                .entryList({QStringLiteral("movrel-capture-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        bool bWhole = false;
        for (const QString& strRoot : captures) {
            const QString strProduct = temp.path() + u'/' + strRoot + QStringLiteral("/モヴレル");
            for (const QString& strName :
                 QDir(strProduct).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                bWhole = QImage(strProduct + u'/' + strName + QStringLiteral("/Main.jpg")).size() ==
                         QSize(1280, kHeight);
            QDir(temp.path() + u'/' + strRoot).removeRecursively();
        }
        if (!bWhole || QImage(temp.path() + QStringLiteral("/chromium.png")).height() != kHeight) {
            std::fprintf(stderr, "a capture is not the whole page\n");
            return 1;
        }
    }
    const qint64 nCapture = Median(capture);
    const qint64 nChromium = Median(chromium);
    std::printf("capture/ms: %lld\n", static_cast<long long>(nCapture));
    std::printf("chromium/ms: %lld\n", static_cast<long long>(nChromium));
    std::printf("capture/chromium: %.2f\n", double(nCapture) / double(qMax<qint64>(1, nChromium)));
    return 0;
}
