// The browser button end to end: Debian's chromium, headless, with the extension loaded and
// movrel-host registered for this test's own profile, sends a page served from here; the test
// drives chromium over its DevTools protocol (on a pipe) and checks the capture handed over.
#include "../../bench/DevToolsPipe.h"
#include "capture_fixture.h"
#include "doc/CMovrelDoc.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

namespace {

// Three bands of 2000 pixels; the captured picture must be exactly this tall.
constexpr int kPageHeight = 6000;
// The extension's id, used only to recognise its background worker by the start of its URL.
const char* const kExtensionId = "mnckmodffbncjcjnkabmmnihgmcihihm";

// Sums the three channel differences and accepts anything under 60, leaving room for JPEG noise:
// (230,40,40) against (215,48,44) differs by 15+8+4=27 and passes.
bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 60;
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT

private:
    CTestServer m_server;
    // Holds the profile, the recording script, its output and the folder that serves as TMPDIR for
    // captures; all of it goes with the test object.
    QTemporaryDir m_temp;

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        QVERIFY(m_server.Listen());
        // A tall page that sets a cookie, shows a picture only that cookie opens and a picture
        // loaded only when it is scrolled to; a fixed header on top.
        CTestServer::Answer page;
        // The cookie is HttpOnly, so only the browser's own requests carry it, and the secret
        // picture answers 403 to any request without "member=yes".
        page.extraHeaders = "Set-Cookie: member=yes; Path=/; HttpOnly\r\n";
        page.body =
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>送るページ</title>"
            "<style>body{margin:0} p{margin:0} .band{height:2000px;position:relative}"
            " img{position:absolute;left:20px;top:300px;width:64px;height:64px}</style>"
            "</head><body><div style=\"position:fixed;top:0;left:0;right:0;height:40px;z-index:5;"
            "background:#000\">ヘッダー</div>";
        // kPageHeight / 2000 gives bands 0, 1 and 2.
        for (int n = 0; n < kPageHeight / 2000; ++n) {
            const QRgb c = BandColour(n);
            page.body += QStringLiteral("<div class=\"band\" style=\"background:rgb(%1,%2,%3)\">"
                                        "<p style=\"padding-top:100px\">送るページの帯 %4</p>")
                             .arg(qRed(c))
                             .arg(qGreen(c))
                             .arg(qBlue(c))
                             .arg(n)
                             .toUtf8();
            if (n == 0)
                page.body += "<img src=\"/p/secret.png\">";
            if (n == 2)
                page.body += "<img loading=\"lazy\" src=\"/p/lazy.png\" style=\"top:1500px\">";
            page.body += "</div>";
        }
        page.body += "</body></html>";
        m_server.Add(QStringLiteral("/send.html"), page);
        CTestServer::Answer secret;
        secret.contentType = "image/png";
        secret.body = PictureBytes("PNG", qRgb(10, 20, 30));
        secret.needed = "member=yes";
        m_server.Add(QStringLiteral("/p/secret.png"), secret);
        CTestServer::Answer lazy;
        lazy.contentType = "image/png";
        lazy.body = PictureBytes("PNG", qRgb(0, 128, 0));
        m_server.Add(QStringLiteral("/p/lazy.png"), lazy);
    }

    void sendPage() {
        // The browser must be found on the PATH, and MOVREL_BROWSER names the folder holding the
        // extension under chromium/ and the native host manifest under host/chromium/.
        const QString strChromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        QVERIFY2(!strChromium.isEmpty(), "chromium is needed (movrel.sh installs it)");
        const QString strBrowser = qEnvironmentVariable("MOVREL_BROWSER");
        QVERIFY2(QFileInfo::exists(strBrowser + "/chromium/manifest.json"), "MOVREL_BROWSER");

        // The host registered for this profile only, and a stand-in for モヴレル that writes
        // down what it was handed.
        const QString strProfile = m_temp.path() + "/profile";
        // A NativeMessagingHosts folder inside the user data directory registers the host for this
        // profile alone.
        QVERIFY(QDir().mkpath(strProfile + "/NativeMessagingHosts"));
        QVERIFY(QFile::copy(strBrowser + "/host/chromium/org.movrel.host.json",
                            strProfile + "/NativeMessagingHosts/org.movrel.host.json"));
        const QString strArgs = m_temp.path() + "/args";
        QFile script(m_temp.path() + "/movrel");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its arguments one per line to a .part file and then renames it, so the
        // test, which waits for a non-empty file, never reads a half-written list.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(strArgs)
                .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        const QString strCaptures = m_temp.path() + "/tmp";
        QVERIFY(QDir().mkpath(strCaptures));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The browser and the native host it starts inherit MOVREL_PROGRAM and TMPDIR, so the
        // capture lands under strCaptures and is handed to the script.
        env.insert("MOVREL_PROGRAM", script.fileName());
        env.insert("TMPDIR", strCaptures);
        QStringList args{"--headless=new",
                         "--remote-debugging-pipe",
                         "--user-data-dir=" + strProfile,
                         "--load-extension=" + strBrowser + "/chromium",
                         "--disable-extensions-except=" + strBrowser + "/chromium",
                         "--disable-features=DisableLoadExtensionCommandLineSwitch",
                         "--no-first-run",
                         "--no-default-browser-check",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-gpu",
                         "--hide-scrollbars",
                         "--window-size=1280,800"};
        // The sandbox cannot start as root (as in CI); anyone else keeps it.
        if (geteuid() == 0)
            args << "--no-sandbox";
        // Starts on about:blank; the test page is opened as its own target below so that it can be
        // attached to.
        args << "about:blank";
        CDevToolsPipe chromium;
        QVERIFY(chromium.Start(strChromium, args, env));

        // The page, loaded, scrolled somewhere by its reader.
        const QString strUrl = m_server.Url("/send.html");
        const QJsonObject target = chromium.Call("Target.createTarget", {{"url", strUrl}});
        QVERIFY2(!target.contains("error"), qPrintable(QJsonDocument(target).toJson()));
        const QString strPage = chromium.Attach(target.value("targetId").toString());
        QVERIFY(!strPage.isEmpty());
        // Polls for up to 30 seconds until the page is fully loaded over http: "http:" joined with
        // "complete".
        QTRY_VERIFY_WITH_TIMEOUT(
            chromium.Evaluate(strPage, "location.protocol + document.readyState").toString() ==
                "http:complete",
            30000);
        // A scroll position away from the top, which the send must restore afterwards.
        QCOMPARE(chromium.Evaluate(strPage, "window.scrollTo(0, 1234); window.scrollY").toInt(),
                 1234);

        // The extension's background, where the button's click ends up.
        QString strWorker;
        const QString strPrefix = QStringLiteral("chrome-extension://%1/").arg(kExtensionId);
        // Polls until the extension's background worker, whose URL starts with the prefix, is
        // listed.
        QTRY_VERIFY_WITH_TIMEOUT(!(strWorker = chromium.FindWorker(strPrefix)).isEmpty(), 30000);
        const QString strSession = chromium.Attach(strWorker);
        QVERIFY(!strSession.isEmpty());
        const QJsonValue outcome = chromium.Evaluate(
            strSession,
            "(async () => { const [tab] = await chrome.tabs.query({url: 'http://127.0.0.1/*'});"
            " return await movrelSendTab(tab.id); })()",
            120000);
        QVERIFY2(outcome["ok"].toBool(), qPrintable(QJsonDocument(outcome.toObject()).toJson()));
        // The reader is back where they were.
        QCOMPARE(chromium.Evaluate(strPage, "window.scrollY").toInt(), 1234);
        chromium.Stop();

        // What モヴレル was handed.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(strArgs).size() > 0, 10000);
        QFile handed(strArgs);
        QVERIFY(handed.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(handed.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("/FromIE"));
        const QString strFolder = lines.value(1);
        // The second argument is the capture folder, a fresh movrel-capture- folder under the
        // TMPDIR given to the browser, ending with the モヴレル folder and the page title.
        QVERIFY2(strFolder.startsWith(strCaptures + "/movrel-capture-"), qPrintable(strFolder));
        QVERIFY(strFolder.endsWith(QStringLiteral("/モヴレル/送るページ")));

        // The whole page at the tab's width, seamless: every band at its rows, the header once.
        const QImage picture(strFolder + "/Main.jpg");

        // 1280 is the width set with --window-size; the height is the whole page, not the
        // 800-pixel screen.
        QCOMPARE(picture.size(), QSize(1280, kPageHeight));
        // Row 20 lies inside the 40-pixel fixed header.
        QVERIFY(Near(picture.pixel(640, 20), qRgb(0, 0, 0)));
        QList<int> rows;
        // Samples every 97 rows from row 60 and drops rows within 4 of a band edge: 60 + 20 * 97 =
        // 2000 gives 2000 % 2000 = 0 and is dropped.
        for (int y = 60; y < kPageHeight; y += 97) {
            if (y % 2000 > 4 && y % 2000 < 1996) // a JPEG blends a few rows at a band's edge
                rows << y;
        }
        // Rows just either side of each band edge, and the last row, are checked on purpose.
        rows << 1995 << 2005 << 3995 << 4005 << kPageHeight - 2;
        for (int y : std::as_const(rows)) {
            // Rows 281 to 399 into a band are skipped: 60 + 3 * 97 = 351 is one of them.
            if (y % 2000 > 280 && y % 2000 < 400)
                continue; // the pictures and the text
            const QRgb got = picture.pixel(900, y);
            // The expected band is y / 2000, so row 4005 must show band 2's colour.
            QVERIFY2(Near(got, BandColour(y / 2000)),
                     qPrintable(QStringLiteral("row %1: (%2,%3,%4)")
                                    .arg(y)
                                    .arg(qRed(got))
                                    .arg(qGreen(got))
                                    .arg(qBlue(got))));
        }
        QString strText;
        QVERIFY(ReadContentText(strFolder, strText));
        // The saved text records the page address, which must be exactly the URL that was served.
        QCOMPARE(CMovrelDoc::PageAddress(strText), strUrl);
        // Band 2 starts at row 4000, well outside the screen at scroll 1234, yet its text is kept.
        QVERIFY(strText.contains(QStringLiteral("送るページの帯 2")));
        // Both pictures are saved: the one that needs the cookie and the lazy one far below the
        // visible part.
        QCOMPARE(QDir(strFolder + "/Images").entryList(QDir::Files),
                 (QStringList{"lazy.png", "secret.png"}));
        // PNG is lossless, so the served colour comes back exactly, showing that the picture
        // fetched with the cookie was saved.
        QCOMPARE(QImage(strFolder + "/Images/secret.png").pixel(0, 0), qRgb(10, 20, 30));
    }
};

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
