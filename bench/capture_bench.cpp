// Web page capture benchmark on a local 1280 x 20000 page served by this program on 127.0.0.1,
// the runs alternated (A B A B ...), medians of the wall-clock times:
//
//   capture/chromium  movrel-capture (a capture folder with Main.jpg, JPEG quality 90) against
//                     the same work by chromium: "chromium --headless --screenshot" of the page
//                     at 1280 x 20000, then that screenshot written as a quality-90 JPEG
//   send/capture      the browser button: headless chromium with the extension sends the page,
//                     already open, to movrel-host until the capture folder is written, against
//                     movrel-capture of the same page
//
// The raw medians are printed beside each ratio.

#include "DevToolsPipe.h"
#include "capture/CCaptureRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonObject>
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

// Page height in CSS pixels; it sets the band count, chromium's window height and the size a whole
// capture must have. kRuns is the count of alternated pairs behind each median.
constexpr int kHeight = 20000;
constexpr int kRuns = 3;

// Bands of colour with text, pictures drawn by CSS and a fixed header: a tall, plain page.
QByteArray PageHtml() {
    // The header is position:fixed, so it adds no height: the page is exactly the bands below, and
    // a capture that scrolls meets the header on every screen.
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title>"
                      "<style>body{margin:0;font:16px sans-serif} p{margin:0 0 16px}"
                      " .b{height:1000px;overflow:hidden}</style>"
                      "</head><body><div style=\"position:fixed;top:0;left:0;right:0;"
                      "height:60px;background:#222;color:#fff\">ヘッダー</div>";
    // kHeight / 1000 gives 20 bands of 1000 px (class b clips any overflow), which together make
    // the 20000 rows. Each hue steps by 37 degrees modulo 360; band 10, for example, gets 370 %
    // 360 = 10.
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
    // The page is held in memory and sent unchanged, so every run of every program reads the same
    // bytes.
    explicit CPageServer(QByteArray page) : m_page(std::move(page)) {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            // One newConnection signal can cover several queued sockets, so all pending ones are
            // taken.
            while (QTcpSocket* pSocket = nextPendingConnection()) {
                connect(pSocket, &QTcpSocket::readyRead, pSocket, [this, pSocket]() {
                    // The request is read and discarded without being parsed. Any path, page.html
                    // included, gets the same 200 answer with an exact Content-Length.
                    pSocket->readAll();
                    pSocket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                   "Content-Length: " +
                                   QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                });
                // Each socket is its own context object, so deleteLater on disconnect also drops
                // both connections.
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
    // The process's output is read only to print why it failed, so stdout and stderr are merged
    // into one channel.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    // A local event loop is used rather than waitForFinished, so that CPageServer can answer the
    // child's requests while the child waits for them. errorOccurred also ends the loop, so a
    // program that cannot start does not hang here.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(strProgram, args);
    loop.exec();
    const qint64 nMs = timer.elapsed();
    // A crash or a nonzero exit counts as a failure. The time taken is discarded and the merged
    // output is printed instead.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(strProgram),
                     process.readAll().constData());
        return -1;
    }
    return nMs;
}

// The vector is taken by value and sorted, and the element at size / 2 is returned: with the three
// runs, index 1, the middle one. For an even count it is the upper of the two middle values. The
// vector must not be empty.
qint64 Median(std::vector<qint64> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The one capture folder movrel-capture left in strTemp holds the whole page; it is removed.
bool TakeWholeCapture(const QString& strTemp) {
    int nWhole = 0;
    int nFolders = 0;
    // movrel-capture runs with TMPDIR set to the temporary folder, so each capture appears there
    // as a movrel-capture-* folder.
    const QStringList roots = QDir(strTemp).entryList({QStringLiteral("movrel-capture-*")},
                                                      QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strRoot : roots) {
        const QString strProduct = strTemp + u'/' + strRoot + QStringLiteral("/モヴレル");
        for (const QString& strName :
             QDir(strProduct).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            ++nFolders;
            // Only a Main.jpg that decodes to exactly 1280 x kHeight counts as whole. A missing or
            // unreadable file gives a null size and is not counted.
            if (QImage(strProduct + u'/' + strName + QStringLiteral("/Main.jpg")).size() ==
                QSize(1280, kHeight))
                ++nWhole;
        }
        // Every root is removed, whole or not, so the next run starts with none and the count of
        // one is not thrown off by earlier captures.
        QDir(strTemp + u'/' + strRoot).removeRecursively();
    }
    // True only when the run left a single capture folder and that folder is whole. Two folders,
    // or one of the wrong size, fail.
    return nFolders == 1 && nWhole == 1;
}

// The extension, started in a headless chromium with its host registered for the profile, and
// the page open in a tab.
class CBrowserSender {
public:
    bool Start(const QString& strChromium, const QString& strBrowserDir, const QString& strTemp,
               const QString& strUrl) {
        const QString strProfile = strTemp + QStringLiteral("/send-profile");
        // The host manifest is copied into the NativeMessagingHosts folder of this throwaway
        // profile, so the extension can reach its host without anything being installed for the
        // user.
        QDir().mkpath(strProfile + QStringLiteral("/NativeMessagingHosts"));
        if (!QFile::copy(strBrowserDir + QStringLiteral("/host/chromium/org.movrel.host.json"),
                         strProfile + QStringLiteral("/NativeMessagingHosts/org.movrel.host.json")))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This environment, which also carries the TMPDIR set in main, is the one chromium is
        // started with.
        env.insert(QStringLiteral("MOVREL_PROGRAM"), QStringLiteral("/bin/true"));
        QStringList args{QStringLiteral("--headless=new"),
                         QStringLiteral("--remote-debugging-pipe"),
                         QStringLiteral("--user-data-dir=") + strProfile,
                         QStringLiteral("--load-extension=") + strBrowserDir +
                             QStringLiteral("/chromium"),
                         QStringLiteral("--disable-features=DisableLoadExtensionCommandLineSwitch"),
                         QStringLiteral("--no-first-run"),
                         QStringLiteral("--disable-background-networking"),
                         QStringLiteral("--disable-component-update"),
                         QStringLiteral("--disable-gpu"),
                         QStringLiteral("--hide-scrollbars"),
                         QStringLiteral("--window-size=1280,800")};
        // geteuid reports the effective user; as root, chromium is given --no-sandbox, because it
        // will not run sandboxed as root.
        if (geteuid() == 0)
            args << QStringLiteral("--no-sandbox");
        args << QStringLiteral("about:blank");
        if (!m_chromium.Start(strChromium, args, env))
            return false;
        // The page is opened in a new target and attached to, so that its load state can be read
        // through the pipe.
        const QJsonObject target = m_chromium.Call(QStringLiteral("Target.createTarget"),
                                                   {{QStringLiteral("url"), strUrl}});
        const QString strPage =
            m_chromium.Attach(target.value(QLatin1String("targetId")).toString());
        QElapsedTimer timer;
        timer.start();
        while (
            m_chromium.Evaluate(strPage, QStringLiteral("location.protocol + document.readyState"))
                    .toString() != QLatin1String("http:complete") ||
            m_strWorker.isEmpty()) {
            if (timer.elapsed() > 60000)
                return false;
            m_strWorker = m_chromium.FindWorker(QStringLiteral("chrome-extension://"));
        }
        // The Send calls run in this session, in the worker's context, where chrome.tabs and
        // movrelSendTab are defined.
        m_strSession = m_chromium.Attach(m_strWorker);
        return !m_strSession.isEmpty();
    }

    // One press of the button, in ms until the host has answered; -1 when it failed (and why
    // is printed). A send whose session to the extension's worker was lost attaches to the
    // worker again and is timed once more.
    qint64 Send() {
        // There are at most two attempts. A second one is made only after a failure that Reattach
        // can recover; its time replaces the first.
        for (int nTry = 0;; ++nTry) {
            QElapsedTimer timer;
            timer.start();
            QString strWhy;
            const QJsonValue outcome = m_chromium.Evaluate(
                m_strSession,
                QStringLiteral("(async () => { const [tab] = await chrome.tabs.query({url: "
                               "'http://127.0.0.1/*'}); return await movrelSendTab(tab.id); })()"),
                300000, &strWhy);
            const qint64 nMs = timer.elapsed();
            if (outcome[QLatin1String("ok")].toBool())
                return nMs;
            // When Evaluate gives no reason itself, the reason is built from the extension's
            // answer, or from the lack of one.
            if (strWhy.isEmpty())
                strWhy =
                    outcome.isObject()
                        ? QStringLiteral("the extension answered ") +
                              QString::fromUtf8(
                                  QJsonDocument(outcome.toObject()).toJson(QJsonDocument::Compact))
                        : QStringLiteral("the extension gave no answer");
            std::fprintf(stderr, "send failed after %lld ms: %s\n", static_cast<long long>(nMs),
                         qPrintable(strWhy));
            if (nTry > 0 || !Reattach())
                return -1;
            std::fprintf(stderr, "the extension's worker was found again; sending once more\n");
        }
    }

private:
    // Attaches to the extension's worker again, when the browser still runs one.
    bool Reattach() {
        // The worker is looked up again rather than reused, because its old id may no longer
        // exist.
        m_strWorker = m_chromium.FindWorker(QStringLiteral("chrome-extension://"));
        if (m_strWorker.isEmpty()) {
            std::fprintf(stderr, "the extension's worker is gone (the browser stopped it)\n");
            return false;
        }
        m_strSession = m_chromium.Attach(m_strWorker);
        return !m_strSession.isEmpty();
    }

    CDevToolsPipe m_chromium;
    QString m_strWorker;
    QString m_strSession;
};

void PrintFigure(const char* pszName, const char* pszA, const std::vector<qint64>& a,
                 const char* pszB, const std::vector<qint64>& b) {
    // The figure is the median of A over the median of B. qMax keeps the divisor at least 1 ms:
    // medians of 900 and 1800 ms print 0.50, and a median of 0 for B is divided as if it were 1.
    const qint64 nA = Median(a);
    const qint64 nB = Median(b);
    std::printf("%s: %.2f  (%s median %lld ms, %s median %lld ms; runs:", pszName,
                double(nA) / double(qMax<qint64>(1, nB)), pszA, static_cast<long long>(nA), pszB,
                static_cast<long long>(nB));
    // Each pair is printed as a/b in run order. The loop indexes b by a's size, so both vectors
    // must hold the same number of runs.
    for (size_t i = 0; i < a.size(); ++i)
        std::printf(" %lld/%lld", static_cast<long long>(a[i]), static_cast<long long>(b[i]));
    std::printf(")\n");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString strChromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // When CCaptureRunner::ToolPath gives nothing, movrel-capture is looked for in the parent of
    // the bench's own folder.
    QString strTool = CCaptureRunner::ToolPath();
    if (strTool.isEmpty())
        strTool = QCoreApplication::applicationDirPath() + QStringLiteral("/../movrel-capture");
    const QString strBrowserDir =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../browser");
    if (strChromium.isEmpty() || !QFileInfo(strTool).isExecutable() ||
        !QFileInfo::exists(strBrowserDir + QStringLiteral("/chromium/manifest.json"))) {
        std::fprintf(stderr, "capture_bench needs chromium, movrel-capture and the extension\n");
        return 1;
    }
    QTemporaryDir temp;
    CPageServer server(PageHtml());
    // Port 0 lets the system choose a free port, and the URL below is built from the port actually
    // bound.
    if (!temp.isValid() || !server.listen(QHostAddress::LocalHost, 0))
        return 1;
    const QString strUrl = QStringLiteral("http://127.0.0.1:%1/page.html").arg(server.serverPort());
    // TMPDIR is set after the temporary folder exists and is inherited by every child started
    // later. This puts captures where TakeWholeCapture looks for them.
    qputenv("TMPDIR", temp.path().toLocal8Bit());

    const QString strShot = temp.path() + QStringLiteral("/chromium.png");
    // The window height equals kHeight, so chromium's single screenshot holds the whole page, as a
    // capture does.
    QStringList chromiumArgs{QStringLiteral("--headless"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--hide-scrollbars"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--user-data-dir=") + temp.path() + "/profile",
                             QStringLiteral("--screenshot=") + strShot,
                             QStringLiteral("--window-size=1280,%1").arg(kHeight)};
    if (geteuid() == 0)
        chromiumArgs << QStringLiteral("--no-sandbox");
    chromiumArgs << strUrl;
    const QStringList captureArgs{QStringLiteral("--no-handover"), QStringLiteral("--timeout"),
                                  QStringLiteral("60"), strUrl};

    // The reference does what movrel-capture does: the page, rendered whole, as a quality-90 JPEG.
    const auto runReference = [&]() -> qint64 {
        // The reference time covers chromium's PNG and its decode and JPEG write in this process,
        // the same kind of work that movrel-capture's time includes.
        QElapsedTimer timer;
        timer.start();
        if (TimeRun(strChromium, chromiumArgs) < 0)
            return -1;
        const QImage shot(strShot);
        QImageWriter writer(temp.path() + QStringLiteral("/chromium.jpg"), "jpeg");
        writer.setQuality(90);
        // A screenshot of the wrong height makes the reference fail, so a ratio is never computed
        // against a partial page.
        if (shot.height() != kHeight || !writer.write(shot)) {
            std::fprintf(stderr, "chromium's screenshot is not the whole page\n");
            return -1;
        }
        return timer.elapsed();
    };
    // The time taken is TimeRun's alone. The check of the capture folder comes after it is
    // measured.
    const auto runCapture = [&]() -> qint64 {
        const qint64 nMs = TimeRun(strTool, captureArgs);
        if (nMs < 0 || !TakeWholeCapture(temp.path())) {
            std::fprintf(stderr, "movrel-capture did not capture the whole page\n");
            return -1;
        }
        return nMs;
    };

    std::vector<qint64> capture;
    std::vector<qint64> chromium;
    // Reference and capture alternate within each run, so load that drifts over time falls on
    // both. Any failure ends the program with 1 and prints no figure.
    for (int i = 0; i < kRuns; ++i) {
        const qint64 nChromium = runReference();
        const qint64 nCapture = runCapture();
        if (nChromium < 0 || nCapture < 0)
            return 1;
        chromium.push_back(nChromium);
        capture.push_back(nCapture);
    }
    PrintFigure("capture/chromium", "movrel-capture", capture, "chromium+jpeg", chromium);

    CBrowserSender sender;
    // The browser is started once, with the page already open, so each Send below times only the
    // button press.
    if (!sender.Start(strChromium, strBrowserDir, temp.path(), strUrl)) {
        std::fprintf(stderr, "the extension could not be started in chromium\n");
        return 1;
    }
    std::vector<qint64> send;
    std::vector<qint64> capture2;
    for (int i = 0; i < kRuns; ++i) {
        const qint64 nSend = sender.Send();
        if (nSend < 0)
            return 1;
        // The folder the extension wrote is checked and removed before runCapture, which needs to
        // find exactly one folder of its own.
        if (!TakeWholeCapture(temp.path())) {
            std::fprintf(stderr, "the browser button's capture is not the whole page\n");
            return 1;
        }
        const qint64 nCapture = runCapture();
        if (nCapture < 0)
            return 1;
        send.push_back(nSend);
        capture2.push_back(nCapture);
    }
    PrintFigure("send/capture", "extension+host", send, "movrel-capture", capture2);
    return 0;
}
