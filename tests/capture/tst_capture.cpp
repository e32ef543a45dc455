// The web page capture: the real movrel-capture against pages served from inside the test.
#include "app/CommandLine.h"
#include "capture/CCaptureRunner.h"
#include "capture/CaptureFolder.h"
#include "capture/CaptureOptions.h"
#include "capture_fixture.h"
#include "controls/CPrompt.h"
#include "dialogs/CWebCaptureDlg.h"
#include "doc/CMovrelDoc.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A capture of a page takes a few seconds; a loaded machine may need much longer.
constexpr int kCaptureWaitMs = 240000;

// Asks CCaptureRunner for the capture tool; initTestCase stops the whole test when this is empty.
QString ToolPath() {
    return CCaptureRunner::ToolPath();
}

// Same tolerance as the browser test: the summed channel differences must stay under 60.
bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
}

// Formats a colour for failure messages: qRgb(40,200,40) gives "(40,200,40)".
QString ColourText(QRgb c) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// What the captures left in the temporary folder: nothing at all, not even the engine's hidden
// scratch files.
QStringList CaptureLeftovers(const QString& strTemp) {
    // Hidden and system entries count too, so a hidden scratch file left in TMPDIR fails the
    // comparison.
    return QDir(strTemp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
}

QStringList Entries(const QString& strFolder) {
    QStringList entries;
    // Lists files and folders at every depth as paths relative to strFolder, sorted, so "Images"
    // appears beside "Images/b.gif" and a comparison does not depend on directory order.
    QDirIterator it(strFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(strFolder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

private:
    CTestServer m_server;
    QTemporaryDir m_temp; // the workers' temporary folder: nothing may be left in it

    // Runs one capture to its end.
    bool Capture(CCaptureRunner& runner, const QString& strPath, CaptureOptions options = {}) {
        // The path is always served by this test's server; any url already in options is
        // overwritten.
        options.url = QUrl(m_server.Url(strPath));
        // The spy is created before Start so that a finished signal sent during Start is not
        // missed.
        QSignalSpy finished(&runner, &CCaptureRunner::finished);
        if (!runner.Start(ToolPath(), options))
            return false;
        // Only a time-out with no emission at all counts as failure; an emission that came before
        // waiting began is still read from the spy.
        if (!finished.wait(kCaptureWaitMs) && finished.isEmpty())
            return false;
        // The first argument of the first finished emission tells success.
        return finished.first().first().toBool();
    }

private slots:
    void initTestCase() {
        QVERIFY2(!ToolPath().isEmpty(), "movrel-capture not found (MOVREL_CAPTURE)");
        QVERIFY(m_temp.isValid());
        // Set for this process, so the tool and everything it starts make their temporary folders
        // in m_temp, where cleanup and CaptureLeftovers look.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        QVERIFY(m_server.Listen());
        CTestServer::Answer page;
        page.body = BandPageHtml();
        m_server.Add(QStringLiteral("/page.html"), page);
        CTestServer::Answer png;
        png.contentType = "image/png";
        png.body = PictureBytes("PNG", qRgb(255, 0, 0));
        // Registered under the page's percent-encoded addresses as written, since the server
        // matches raw request targets.
        m_server.Add(QStringLiteral("/pics/%E8%B5%A4.png"), png);
        // The same red PNG, served under an address with encoded slashes.
        m_server.Add(QStringLiteral("/pics/..%2F..%2Fevil.png"), png);
        png.body = PictureBytes("PNG", qRgb(0, 128, 0));
        m_server.Add(QStringLiteral("/pics/lazy.png"), png);
        CTestServer::Answer gif;
        gif.contentType = "image/gif";
        gif.body = PictureBytes("GIF", 0);
        // The query is part of the key, because the server matches the whole request target.
        m_server.Add(QStringLiteral("/pics/b.gif?v=1"), gif);
        // A PNG under a .jpg address, and a WebP.
        png.contentType = "image/jpeg";
        png.body = PictureBytes("PNG", qRgb(0, 0, 200));
        m_server.Add(QStringLiteral("/pics/fake.jpg"), png);
        CTestServer::Answer webp;
        webp.contentType = "image/webp";
        webp.body = PictureBytes("WEBP", qRgb(200, 200, 0));
        // Empty when Qt has no WebP writer; the page test needs real WebP bytes.
        QVERIFY(!webp.body.isEmpty());
        m_server.Add(QStringLiteral("/pics/w.webp"), webp);
    }

    // QtTest runs this after every test function; only folders are removed, each capture's folder
    // among them.
    void cleanup() {
        // Every capture folder made by a test is taken away again.
        for (const QString& strName :
             QDir(m_temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(m_temp.path() + u'/' + strName).removeRecursively();
    }

    void addressChecks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("http") << "http://example.com/a?b=1"
                              << "http://example.com/a?b=1";
        QTest::newRow("https upper case") << "HTTPS://Example.com/"
                                          << "https://example.com/";
        // Surrounding blanks are trimmed and http is assumed when no scheme is given.
        QTest::newRow("no scheme") << " example.com/page "
                                   << "http://example.com/page";
        QTest::newRow("host and port") << "localhost:8080/x"
                                       << "http://localhost:8080/x";
        // Only http and https pass; file, javascript, data and ftp are refused, as are an address
        // without a host and one of blanks only.
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>"
                              << "";
        QTest::newRow("ftp") << "ftp://example.com/f"
                             << "";
        QTest::newRow("no host") << "http://"
                                 << "";
        QTest::newRow("empty") << "   "
                               << "";
    }
    void addressChecks() {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QUrl result;
        QString strError;
        // The result must match whether a url is expected, and a refusal must explain itself with
        // a message naming http or the address.
        QCOMPARE(CheckCaptureAddress(text, result, strError), !url.isEmpty());
        if (url.isEmpty())
            QVERIFY(strError.contains(QStringLiteral("http")) ||
                    strError.contains(QStringLiteral("アドレス")));
        else
            QCOMPARE(result.toString(), url);
    }

    void pictureNames_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name"); // empty: not kept
        // The name comes from the last path segment, and its case is kept when the suffix already
        // fits the content: photo.JPG holding JPEG stays photo.JPG.
        QTest::newRow("plain") << "http://h/a/photo.JPG"
                               << "jpg"
                               << "photo.JPG";
        // The query is dropped and the suffix follows the content: pic.php holding PNG becomes
        // pic.png.
        QTest::newRow("query") << "http://h/pic.php?id=3"
                               << "png"
                               << "pic.png";
        // With no usable segment, as here or for a data address, the name is "image" plus the
        // suffix.
        QTest::newRow("no name") << "http://h/"
                                 << "gif"
                                 << "image.gif";
        QTest::newRow("data") << "data:image/png;base64,AAAA"
                              << "png"
                              << "image.png";
        // An encoded traversal is reduced to its last part.
        QTest::newRow("traversal") << "http://h/..%2F..%2Fx.png"
                                   << "png"
                                   << "x.png";
        // Leading dots, blanks and control characters are stripped, so no name starting with a dot
        // results.
        QTest::newRow("leading dots") << "http://h/...x.png"
                                      << "png"
                                      << "x.png";
        QTest::newRow("dot behind a control and a blank") << "http://h/%01%20.sneaky.png"
                                                          << "png"
                                                          << "sneaky.png";
        // "..png" leaves no base at all and falls back to image.png.
        QTest::newRow("dots only") << "http://h/..png"
                                   << "png"
                                   << "image.png";
        // A WebP is given no name here, whatever its address says.
        QTest::newRow("unlisted type") << "http://h/a.webp"
                                       << "webp"
                                       << "";
        // The suffix follows the content: a.jpg holding PNG becomes a.png, while .jpeg counts as
        // JPEG and stays.
        QTest::newRow("PNG under .jpg") << "http://h/a.jpg"
                                        << "png"
                                        << "a.png";
        QTest::newRow("JPEG under .jpeg") << "http://h/a.jpeg"
                                          << "jpg"
                                          << "a.jpeg";
        QTest::newRow("WebP under .png") << "http://h/a.png"
                                         << "webp"
                                         << "";
    }
    void pictureNames() {
        QFETCH(QString, url);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        // taken collects the names handed out; the same set is passed again below.
        QSet<QString> taken;
        const QString strName = CapturePictureName(QUrl(url), suffix, taken);
        QCOMPARE(strName, name);
        if (!name.isEmpty()) {
            // A second picture of the same name gets its own.
            const QString strSecond = CapturePictureName(QUrl(url), suffix, taken);
            // A second call with the same set must give a different name, still without a slash.
            QVERIFY(strSecond != strName);
            QVERIFY(!strSecond.contains(u'/'));
        }
    }

    void folderName_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // '/' becomes '_' and ':', '*' and '?' are dropped, so "a/b:c*?" gives "a_bc".
        QTest::newRow("cleaned") << "a/b:c*?"
                                 << "a_bc";
        // A title that leaves nothing usable, such as ".." or "", falls back to the address's
        // host.
        QTest::newRow("dots") << ".."
                              << "example.com";
        QTest::newRow("leading dots") << "..title"
                                      << "title";
        QTest::newRow("dot behind a control and a blank") << "\x01 .sneaky"
                                                          << "sneaky";
        // A line break becomes a blank.
        QTest::newRow("line breaks") << "一行目\n二行目"
                                     << "一行目 二行目";
        QTest::newRow("empty") << ""
                               << "example.com";
    }
    void folderName() {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(CaptureFolderName(title, QUrl(QStringLiteral("http://example.com/"))), name);
    }

    // The whole page in one piece, in slices, and cut at a given height: same bands, the
    // header once at the top, the text with its address and the pictures.
    void bandPage_data() {
        // Each piece of the capture is at most this many rows tall.
        QTest::addColumn<int>("sliceHeight");
        // The picture is cut at this height.
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<int>("height");
        // 16384 exceeds the 9000-pixel page, so the page is taken in one slice.
        QTest::newRow("one piece") << 16384 << CaptureOptions::MAX_HEIGHT << 9000;
        // 3333 puts seams at rows 3333 and 6666.
        QTest::newRow("slices") << 3333 << CaptureOptions::MAX_HEIGHT << 9000;
        // Slices of 2000 with a cut at 4500, so the picture ends partway through band 4.
        QTest::newRow("cut") << 2000 << 4500 << 4500;
    }
    void bandPage() {
        QFETCH(int, sliceHeight);
        QFETCH(int, maxHeight);
        QFETCH(int, height);
        CCaptureRunner runner;
        CaptureOptions options;
        options.nSliceHeight = sliceHeight;
        options.nMaxHeight = maxHeight;
        QVERIFY2(Capture(runner, QStringLiteral("/page.html"), options),
                 qPrintable(runner.Error()));

        const QString strFolder = runner.Folder();
        // The title "帯のページ/テスト" turns into a folder name with '/' replaced by '_'.
        QVERIFY(strFolder.contains(QStringLiteral("/モヴレル/帯のページ_テスト")));
        QString strName;
        // The scrap name proposed from the folder equals the cleaned title.
        QVERIFY(GetProposedScrapName(strFolder, strName));
        QCOMPARE(strName, QStringLiteral("帯のページ_テスト"));

        QImage picture(strFolder + QStringLiteral("/Main.jpg"));
        QCOMPARE(picture.size(), QSize(1280, height));
        // The header at the top only; every band in its place, also just below every slice's
        // top where a repeated header or a seam would show.
        QVERIFY(Near(picture.pixel(640, 30), qRgb(0, 0, 0)));
        QList<int> rows;
        for (int y = 100; y < height; y += 250)
            rows << y;
        // Around each seam: with 3333 the rows are 3335, 3363, 3331 and 3293, all in band 3 and so
        // yellow.
        for (int y = sliceHeight; y < height; y += sliceHeight)
            rows << y + 2 << y + 30 << y - 2 << y - 40;
        // The fixed bar at the bottom is drawn nowhere: not over a slice's end, not at the end.
        rows << height - 10 << height - 40;
        for (int y : std::as_const(rows)) {
            // Bands are 1000 pixels tall: row 4490 must show band 4.
            const QRgb want = BandColour(y / 1000);
            const QRgb got = picture.pixel(640, y);
            QVERIFY2(Near(got, want), qPrintable(QStringLiteral("row %1: %2, want %3")
                                                     .arg(y)
                                                     .arg(ColourText(got), ColourText(want))));
        }

        QString strText;
        QVERIFY(ReadContentText(strFolder, strText));
        QFile content(strFolder + QStringLiteral("/Content.txt"));
        QVERIFY(content.open(QIODevice::ReadOnly));
        // Content.txt begins with the UTF-16 little-endian byte order mark FF FE.
        QVERIFY(content.read(2) == QByteArray("\xFF\xFE", 2));
        QCOMPARE(CMovrelDoc::PageAddress(strText), m_server.Url(QStringLiteral("/page.html")));
        // Checked in every row, so the text still holds band 8 when the picture stops at 4500.
        QVERIFY(strText.contains(QStringLiteral("日本語の帯 8 番")));
        QVERIFY(strText.contains(QStringLiteral("\r\n")));
        // Every line break is CRLF: no \n may follow anything but \r.
        QVERIFY(!strText.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        // Only the cut run reports a notice with 切り取りました; full captures report no notices at all.
        if (height < 9000)
            QVERIFY(!runner.Notices().filter(QStringLiteral("切り取りました")).isEmpty());
        else
            QVERIFY(runner.Notices().isEmpty());

        // Every picture, the lazy one too, under a cleaned name inside Images/, and nothing
        // anywhere else.
        // A picture is named by what it holds: the PNG sent as .jpg is a .png, the WebP is
        // kept as PNG.
        const QStringList want{QStringLiteral("Content.txt"),     QStringLiteral("Images"),
                               QStringLiteral("Images/b.gif"),    QStringLiteral("Images/evil.png"),
                               QStringLiteral("Images/fake.png"), QStringLiteral("Images/lazy.png"),
                               QStringLiteral("Images/w.png"),    QStringLiteral("Images/赤.png"),
                               QStringLiteral("Main.jpg")};
        // Compared as sorted relative paths, so any extra file fails: b.gif loses its query, the
        // traversal keeps only evil.png, the encoded 赤 is decoded and the WebP is stored as w.png.
        QCOMPARE(Entries(strFolder), want);
        QCOMPARE(QImage(strFolder + QStringLiteral("/Images/lazy.png")).pixel(0, 0),
                 qRgb(0, 128, 0));
        QCOMPARE(QImage(strFolder + QStringLiteral("/Images/fake.png")).pixel(0, 0),
                 qRgb(0, 0, 200));
        // The WebP is stored again as PNG, so only a near colour is required.
        QVERIFY(Near(QImage(strFolder + QStringLiteral("/Images/w.png")).pixel(0, 0),
                     qRgb(200, 200, 0)));
    }

    // No capture, a message, and nothing left behind.
    void refusals_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("message");
        // Each row gives the served path, the time-out in seconds and text the error must contain.
        QTest::newRow("download") << "/file.zip" << 30 << "ダウンロード";
        // missing.html is never registered, so the server's own 404 answers.
        QTest::newRow("not found") << "/missing.html" << 30 << "404";
        QTest::newRow("server error") << "/broken.html" << 30 << "500";
        // The server never replies, so the 2-second time-out must end the capture.
        QTest::newRow("no answer") << "/silent.html" << 2 << "応答しませんでした";
        // The page's script loops forever, so the 2-second time-out must end the capture.
        QTest::newRow("script never returns") << "/busy.html" << 2 << "スクリプトが応答しない";
    }
    void refusals() {
        QFETCH(QString, path);
        QFETCH(int, timeout);
        QFETCH(QString, message);
        // Registered on every row; Add replaces the answer already under the same key.
        CTestServer::Answer zip;
        zip.contentType = "application/zip";
        zip.body = QByteArray(4 * 1024 * 1024, 'z'); // big enough to be on disk when refused
        zip.extraHeaders = "Content-Disposition: attachment; filename=\"a.zip\"\r\n";
        m_server.Add(QStringLiteral("/file.zip"), zip);
        CTestServer::Answer broken;
        broken.nStatus = 500;
        broken.body = "<html><body>壊れています</body></html>";
        m_server.Add(QStringLiteral("/broken.html"), broken);
        CTestServer::Answer silent;
        silent.bHang = true;
        m_server.Add(QStringLiteral("/silent.html"), silent);
        CTestServer::Answer busy;
        busy.body = "<html><body>止まらない<script>for (;;) {}</script></body></html>";
        m_server.Add(QStringLiteral("/busy.html"), busy);

        CCaptureRunner runner;
        CaptureOptions options;
        options.nTimeoutSeconds = timeout;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!Capture(runner, path, options));
        // Given up a few seconds after the time-out (the engine's start on a loaded machine
        // included), not minutes later.
        QVERIFY2(elapsed.elapsed() < 90000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(runner.Error().contains(message), qPrintable(runner.Error()));
        // A refused capture reports no folder, and TMPDIR must be empty, hidden entries included.
        QVERIFY(runner.Folder().isEmpty());
        QCOMPARE(CaptureLeftovers(m_temp.path()), QStringList());
    }

    // Pictures are fetched as the page fetched them: with its cookie, its address as the Referer,
    // also from a frame of the page; one that cannot be fetched again is named in a notice.
    void protectedPictures() {
        CTestServer::Answer page;
        page.extraHeaders = "Set-Cookie: session=s3cr3t; Path=/; HttpOnly\r\n";
        page.body = "<html><head><meta charset=\"utf-8\"><title>会員</title></head><body>"
                    "<img src=\"/member/c.png\"><img src=\"/member/r.png\">"
                    "<img src=\"/member/once.png\"><iframe src=\"/member/frame.html\"></iframe>"
                    "</body></html>";
        m_server.Add(QStringLiteral("/member/page.html"), page);
        CTestServer::Answer cookie;
        cookie.contentType = "image/png";
        cookie.body = PictureBytes("PNG", qRgb(10, 20, 30));
        cookie.needed = "session=s3cr3t";
        m_server.Add(QStringLiteral("/member/c.png"), cookie);
        CTestServer::Answer referer = cookie;
        // needed is a whole header line here, so the request must carry exactly the page's address
        // as its Referer.
        referer.needed = "Referer: " + m_server.Url(QStringLiteral("/member/page.html")).toUtf8();
        m_server.Add(QStringLiteral("/member/r.png"), referer);
        CTestServer::Answer once = cookie;
        once.needed.clear();
        // Served only once: the page's own load uses it up, so any later fetch of it gets 404,
        // which is what the notice checked below reports.
        once.bOnce = true;
        m_server.Add(QStringLiteral("/member/once.png"), once);
        CTestServer::Answer frame;
        frame.body = "<html><body><img src=\"/member/f.png\"></body></html>";
        m_server.Add(QStringLiteral("/member/frame.html"), frame);
        // Requested from inside the iframe, with the same cookie required.
        m_server.Add(QStringLiteral("/member/f.png"), cookie);

        CCaptureRunner runner;
        QVERIFY2(Capture(runner, QStringLiteral("/member/page.html")), qPrintable(runner.Error()));
        const QString strFolder = runner.Folder();
        // once.png is missing; only c, f and r could be fetched again.
        QCOMPARE(Entries(strFolder + QStringLiteral("/Images")),
                 (QStringList{QStringLiteral("c.png"), QStringLiteral("f.png"),
                              QStringLiteral("r.png")}));
        QCOMPARE(QImage(strFolder + QStringLiteral("/Images/c.png")).pixel(0, 0), qRgb(10, 20, 30));
        QVERIFY2(!runner.Notices().filter(QStringLiteral("1 個を保存できませんでした")).isEmpty(),
                 qPrintable(runner.Notices().join(u'\n')));
    }

    // A page that scrolls inside an element (html and body do not scroll) is captured whole.
    void scrollingElement() {
        CTestServer::Answer page;
        // html and body do not scroll; only #s does, and it holds three bands of 1000 pixels.
        page.body = "<html><head><meta charset=\"utf-8\"><title>枠</title><style>"
                    "html, body {height:100%; margin:0; overflow:hidden}"
                    " #s {height:100%; overflow:auto} #s div {height:1000px}</style></head><body>"
                    "<div id=\"s\">";
        for (int n = 0; n < 3; ++n) {
            const QRgb c = BandColour(n);
            page.body += QStringLiteral("<div style=\"background:rgb(%1,%2,%3)\">帯 %4</div>")
                             .arg(qRed(c))
                             .arg(qGreen(c))
                             .arg(qBlue(c))
                             .arg(n)
                             .toUtf8();
        }
        page.body += "</div></body></html>";
        m_server.Add(QStringLiteral("/inner.html"), page);
        CCaptureRunner runner;
        QVERIFY2(Capture(runner, QStringLiteral("/inner.html")), qPrintable(runner.Error()));
        const QImage picture(runner.Folder() + QStringLiteral("/Main.jpg"));
        // Three bands of 1000 pixels give 3000 rows, though the window shows far fewer.
        QCOMPARE(picture.height(), 3000);
        // Row 2990 lies near the bottom of band 2.
        for (int y : {500, 1500, 2500, 2990})
            QVERIFY2(Near(picture.pixel(640, y), BandColour(y / 1000)),
                     qPrintable(QString::number(y)));
        QCOMPARE(runner.Notices(), QStringList());
    }

    // A page that never finishes loading is captured as far as it came, with a message.
    void timeoutCapturesWhatCame() {
        CTestServer::Answer slow;
        // Content-Length promises 100000 bytes more than are sent, so the load never completes.
        slow.bPartial = true;
        slow.body = "<html><head><meta charset=\"utf-8\"><title>遅いページ</title></head>"
                    "<body style=\"margin:0\"><div style=\"height:1500px;background:#00f\">"
                    "途中まで</div>";
        m_server.Add(QStringLiteral("/slow.html"), slow);
        CCaptureRunner runner;
        CaptureOptions options;
        options.nTimeoutSeconds = 5; // time for a loaded machine to lay out what came
        QVERIFY2(Capture(runner, QStringLiteral("/slow.html"), options),
                 qPrintable(runner.Error()));
        // The notice names the 5-second time-out.
        QVERIFY(!runner.Notices().filter(QStringLiteral("5 秒")).isEmpty());
        const QImage picture(runner.Folder() + QStringLiteral("/Main.jpg"));
        // The picture is as tall as the 1500-pixel div that did arrive.
        QCOMPARE(picture.size(), QSize(1280, 1500));
        QVERIFY(Near(picture.pixel(640, 700), qRgb(0, 0, 255)));
    }

    // The program's command: a refused address keeps the address dialog open with a message.
    void addressDialog() {
        CPrompt::ClearLog();
        // Every prompt is answered with OK and recorded in CPrompt's log, so no message box blocks
        // the test.
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        CWebCaptureDlg dlg;
        dlg.SetAddress(QStringLiteral("file:///etc/passwd"));
        dlg.open();
        // Accepting with a refused address leaves the dialog open and logs one message.
        dlg.accept();
        QVERIFY(dlg.isVisible());
        QCOMPARE(CPrompt::Log().size(), 1);
        QVERIFY(CPrompt::Log().first().contains(QStringLiteral("http または https")));
        dlg.SetAddress(QStringLiteral("example.com/a"));
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The accepted address comes back with an http scheme added.
        QCOMPARE(dlg.Url(), QUrl(QStringLiteral("http://example.com/a")));
        CPrompt::SetAnswerer(nullptr);
    }

    // The menu command: a failed capture is explained and the dialog comes back with the address.
    void failedCaptureKeepsAddress() {
        CPrompt::ClearLog();
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        const QString strAddress = m_server.Url(QStringLiteral("/missing.html"));
        QStringList shown;
        QTimer driver;
        // Fires every 50 ms, also inside the dialog's own event loops: the first visible dialog
        // gets the address typed in and is accepted, and the second, shown after the failed
        // capture, is rejected.
        connect(&driver, &QTimer::timeout, this, [&]() {
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                auto* pDlg = qobject_cast<CWebCaptureDlg*>(pWidget);
                if (!pDlg || !pDlg->isVisible())
                    continue;
                auto* pEdit = pDlg->findChild<QLineEdit*>(QStringLiteral("address"));
                shown << pEdit->text();
                if (shown.size() == 1) {
                    pEdit->setText(strAddress);
                    pDlg->accept();
                } else {
                    pDlg->reject();
                }
            }
        });
        driver.start(50);
        // Run returns empty because the dialog was cancelled when it came back.
        QVERIFY(CWebCaptureDlg::Run(nullptr).isEmpty());
        // Empty at the first showing, and the address kept at the second.
        QCOMPARE(shown, (QStringList{QString(), strAddress}));
        // Only one message: the 404 of the failed capture.
        QCOMPARE(CPrompt::Log().size(), 1);
        QVERIFY(CPrompt::Log().first().contains(QStringLiteral("404")));
        CPrompt::SetAnswerer(nullptr);
    }

    // The progress dialog gives the capture folder; cancelling it ends the capture without a
    // message and leaves nothing behind.
    void progressDialog() {
        CPrompt::ClearLog();
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        CaptureOptions options;
        options.url = QUrl(m_server.Url(QStringLiteral("/page.html")));
        const QString strFolder = CWebCaptureDlg::CaptureWithProgress(nullptr, options);
        QVERIFY2(!strFolder.isEmpty(), qPrintable(CPrompt::Log().join(u'\n')));
        // 9000 rows match BandPageHtml's nine bands of 1000 pixels.
        QCOMPARE(QImage(strFolder + QStringLiteral("/Main.jpg")).height(), 9000);
        QVERIFY(CPrompt::Log().isEmpty());
        // Called directly to remove the finished capture's folder before the second run.
        cleanup();

        CTestServer::Answer silent;
        silent.bHang = true;
        m_server.Add(QStringLiteral("/silent.html"), silent);
        options.url = QUrl(m_server.Url(QStringLiteral("/silent.html")));
        bool bClicked = false;
        QTimer clicker;
        // Clicks the progress dialog's button once the dialog is visible and its value has moved
        // past 0; bClicked makes it click only once.
        connect(&clicker, &QTimer::timeout, this, [&bClicked]() {
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                auto* pProgress = qobject_cast<QProgressDialog*>(pWidget);
                if (!bClicked && pProgress && pProgress->isVisible() && pProgress->value() > 0) {
                    if (auto* pCancel = pProgress->findChild<QPushButton*>()) {
                        pCancel->click();
                        bClicked = true;
                    }
                }
            }
        });
        clicker.start(50);
        // Cancelling returns an empty folder, shows no message and leaves TMPDIR empty.
        QVERIFY(CWebCaptureDlg::CaptureWithProgress(nullptr, options).isEmpty());
        QVERIFY(bClicked);
        QVERIFY(CPrompt::Log().isEmpty());
        QCOMPARE(CaptureLeftovers(m_temp.path()), QStringList());
        CPrompt::SetAnswerer(nullptr);
    }

    // The command-line tool: a refused address never starts the engine; a capture is handed to
    // the program with "/FromIE" and the folder.
    void tool() {
        // The tool is waited for with the event loop running: this test serves its page.
        QProcess refused;
        // Waiting on a spy keeps the event loop running, which the test server needs in order to
        // answer the tool from this same thread.
        QSignalSpy refusedEnd(&refused, &QProcess::finished);
        refused.start(ToolPath(), {QStringLiteral("file:///etc/passwd")});
        QVERIFY(refusedEnd.wait(60000));
        // A refused address makes the tool exit with code 2.
        QCOMPARE(refused.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(refused.readAllStandardError())
                    .contains(QStringLiteral("http または https")));

        QTemporaryDir fake;
        const QString strScript = fake.path() + QStringLiteral("/movrel");
        const QString strArgs = fake.path() + QStringLiteral("/args");
        QFile script(strScript);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(strArgs).toLocal8Bit());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        QProcess tool;
        QSignalSpy toolEnd(&tool, &QProcess::finished);
        // Inherits the TMPDIR set in initTestCase, so the capture folder lands in m_temp.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOVREL_PROGRAM"), strScript);
        tool.setProcessEnvironment(env);
        // --width 800 sets the capture width, which is checked on Main.jpg below.
        tool.start(ToolPath(), {QStringLiteral("--width"), QStringLiteral("800"),
                                m_server.Url(QStringLiteral("/page.html"))});
        QVERIFY(toolEnd.wait(kCaptureWaitMs));
        QCOMPARE(tool.exitCode(), 0);
        // The script may still be writing after the tool has exited, so the file is polled.
        QTRY_VERIFY(QFileInfo(strArgs).size() > 0);
        QFile args(strArgs);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(args.readAll()).split(u'\n');
        QCOMPARE(lines.value(0), QStringLiteral("/FromIE"));
        const QString strFolder = lines.value(1);
        QVERIFY(strFolder.startsWith(m_temp.path()));
        QCOMPARE(QImage(strFolder + QStringLiteral("/Main.jpg")).width(), 800);
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
