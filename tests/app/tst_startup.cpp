/*
 * Tests start-up, the single-instance hand-over and a few application dialogs. Pure helpers are
 * checked directly: command-line parsing, proposed scrap names and path resolution. Other tests
 * drive CMovrelApp, CSingleInstance and CMainFrame inside this process. Some run the real program,
 * named by MOVREL_PROGRAM, as a child process whose HOME and XDG folders point into a temporary
 * folder, and cleanup kills any child still running. Modal dialogs are answered by zero-delay
 * timers that re-arm themselves until the dialog is up, because the call that opens the dialog
 * blocks until it closes.
 */
#include "app/CAppCommands.h"
#include "app/CMainFrame.h"
#include "app/CMovrelApp.h"
#include "app/CSingleInstance.h"
#include "app/CommandLine.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "dialogs/CAddFolderDlg.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "store/ScrapStore.h"
#include "tabs/CTextView.h"
#include "tree/CFolderTreeCtrl.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// Creates the parent folders first, so callers can name nested paths in one go; returns true only
// when the whole buffer was written.
bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private:
    // Temporary folder holding the fake home, the runtime folder and everything the tests create;
    // removed when the test object goes.
    QTemporaryDir m_dir;
    QString m_strHome;
    // Runtime folder where the lock and socket of the single instance are expected to live.
    QString m_strRuntime;
    // Program under test, read from MOVREL_PROGRAM; empty when the variable is unset, which the
    // process tests report through QVERIFY2.
    QString m_strProgram;
    // Owns every started child so cleanup can kill it; StartProgram hands out raw pointers that
    // stay valid until cleanup clears this list.
    std::vector<std::unique_ptr<QProcess>> m_processes;

    // The program started as a user would, with its documents, settings and socket kept inside
    // the test's own folder.
    QProcess* StartProgram(const QStringList& arguments, const QByteArray& token = QByteArray()) {
        // Each start begins from the test's own environment, then overrides the variables that
        // would otherwise lead the child to the user's real files or running instance.
        auto pProcess = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Drops any token inherited from the desktop session, so the child sees a token only when
        // a test passes one.
        env.remove("XDG_ACTIVATION_TOKEN");
        if (!token.isEmpty())
            env.insert("XDG_ACTIVATION_TOKEN", QString::fromLatin1(token));
        env.insert("HOME", m_strHome);
        env.insert("XDG_CONFIG_HOME", m_strHome + "/.config");
        env.insert("XDG_RUNTIME_DIR", m_strRuntime);
        // Runs the child without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        pProcess->setProcessEnvironment(env);
        // The child's error output goes straight to the test's output, so its messages show up in
        // the log.
        pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pProcess->start(m_strProgram, arguments);
        QProcess* pRaw = pProcess.get();
        m_processes.push_back(std::move(pProcess));
        return pRaw;
    }

    // Clicks a button of the modal add dialog once it is up (a test step may end before).
    void AnswerAddDialog(const QString& strButton, const QString& strName = QString()) {
        // A zero-delay timer fires once the event loop runs, which happens inside the dialog's own
        // loop; if the active modal widget is not yet an add dialog, the lambda re-arms itself and
        // tries again on the next pass.
        QTimer::singleShot(0, this, [this, strButton, strName] {
            auto* pDlg = qobject_cast<CAddFolderDlg*>(QApplication::activeModalWidget());
            if (!pDlg) {
                AnswerAddDialog(strButton, strName);
                return;
            }
            // A null name leaves the name field as the dialog filled it; an empty but non-null
            // name would clear it.
            if (!strName.isNull())
                pDlg->findChild<QLineEdit*>("1000")->setText(strName);
            // The button is found by object name: in these tests "1" leads to an import and "2" to
            // a cancelled one.
            QTest::mouseClick(pDlg->findChild<QPushButton*>(strButton), Qt::LeftButton);
        });
    }

    // Runs fnStep on the modal dialog once it is up, then cancels the dialog.
    void WhenModal(std::function<void(QWidget*)> fnStep) {
        // Re-arms until a modal widget exists, so the step may be queued before the blocking call
        // that opens the dialog.
        QTimer::singleShot(0, this, [this, fnStep] {
            QWidget* pModal = QApplication::activeModalWidget();
            if (!pModal) {
                WhenModal(fnStep);
                return;
            }
            // The scope guard closes the dialog even when a QVERIFY or QCOMPARE inside fnStep
            // returns early, so the blocked command can return and the test can report the
            // failure.
            const auto closeIt = qScopeGuard([pModal] { pModal->close(); });
            fnStep(pModal);
        });
    }

private slots:
    // The environment variables are set before any path is read, and the two checks below prove
    // that both the socket and the scrapbook root moved into the temporary folder.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_strHome = m_dir.filePath("home");
        m_strRuntime = m_dir.filePath("runtime");
        QVERIFY(QDir().mkpath(m_strHome + "/Documents"));
        QVERIFY(QDir().mkpath(m_strRuntime));
        // Owner-only permissions on the runtime folder, as the XDG rules require for it.
        QVERIFY(QFile::setPermissions(m_strRuntime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The user's real documents, settings and running instance stay out of reach.
        qputenv("HOME", m_strHome.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_strHome + "/.config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_strRuntime.toUtf8());
        QVERIFY(CSingleInstance::SocketPath().startsWith(m_strRuntime + "/"));
        QVERIFY(GetScrapbookRoot().startsWith(m_strHome + "/"));
        m_strProgram = qEnvironmentVariable("MOVREL_PROGRAM");
    }

    // Children still running are killed and given up to 5 s to end, so no instance survives into
    // the next test and holds the lock or socket.
    void cleanup() {
        for (auto& pProcess : m_processes) {
            if (pProcess->state() != QProcess::NotRunning) {
                pProcess->kill();
                pProcess->waitForFinished(5000);
            }
        }
        m_processes.clear();
    }

    // The switch is matched only in exact letter case, the first match counts, and the path is the
    // rest of the line after the switch and one blank.
    void readHandOverSwitch_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("path");
        QTest::newRow("quoted Windows path")
            << R"(/FromIE "C:\Users\u\AppData\Local\Temp\モヴレル\Some page")"
            << R"(C:\Users\u\AppData\Local\Temp\モヴレル\Some page)";
        QTest::newRow("unquoted with blanks") << "/FromIE /tmp/モヴレル/a b"
                                              << "/tmp/モヴレル/a b";
        QTest::newRow("after other arguments") << "-x /FromIE \"/tmp/p\""
                                               << "/tmp/p";
        QTest::newRow("no switch") << "/tmp/p"
                                   << "";
        QTest::newRow("switch at the very end") << "/FromIE"
                                                << "";
        QTest::newRow("other letter case") << "/fromie /tmp/p"
                                           << "";
        // The quote trims come before the blank trims: these quotes stay.
        QTest::newRow("blank after closing quote") << "/FromIE \"/tmp/p\" "
                                                   << "/tmp/p\"";
        // Rest here begins with a blank, so the leading quote is not first and stays; the last
        // character is a quote and goes; trimming the blank leaves the opening quote in front.
        QTest::newRow("two blanks before quote") << "/FromIE  \"/tmp/p\""
                                                 << "\"/tmp/p";
        QTest::newRow("first switch counts") << "/FromIE /a /FromIE /b"
                                             << "/a /FromIE /b";
    }

    void readHandOverSwitch() {
        QFETCH(QString, commandLine);
        QFETCH(QString, path);
        QCOMPARE(ReadHandOverSwitch(commandLine), path);
    }

    // The first element, the program itself, is dropped and the rest joined with single blanks,
    // unquoted; a list holding only the program gives an empty string.
    void joinCommandLine() {
        QCOMPARE(JoinCommandLine({"/usr/bin/movrel", "/FromIE", "/tmp/モヴレル/a b"}),
                 QString("/FromIE /tmp/モヴレル/a b"));
        QCOMPARE(JoinCommandLine({"/usr/bin/movrel"}), QString());
    }

    // A path counts as a capture only when it contains the marker folder; the proposed name is
    // everything after its first occurrence, and empty when the marker is the last part.
    void proposedScrapName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isCapture");
        QTest::addColumn<QString>("name");
        QTest::newRow("Windows") << R"(C:\Temp\モヴレル\Some page)" << true << "Some page";
        QTest::newRow("Linux") << "/tmp/モヴレル/Some page" << true << "Some page";
        QTest::newRow("name is last") << "/tmp/モヴレル" << true << "";
        QTest::newRow("first occurrence") << "/tmp/モヴレル/a/モヴレル/b" << true << "a/モヴレル/b";
        QTest::newRow("no product name") << "/tmp/capture" << false << "";
    }

    void proposedScrapName() {
        QFETCH(QString, path);
        QFETCH(bool, isCapture);
        QFETCH(QString, name);
        QString strName;
        QCOMPARE(GetProposedScrapName(path, strName), isCapture);
        QCOMPARE(strName, name);
    }

    // Symbolic links, "." parts and a trailing slash all resolve to the canonical folder path; a
    // missing path, a regular file and a path with a trailing quote all give an empty string.
    void longPathName() {
        const QString strReal = m_dir.filePath("real folder");
        QVERIFY(QDir().mkpath(strReal));
        QVERIFY(QFile::link(strReal, m_dir.filePath("link")));
        QVERIFY(WriteFile(m_dir.filePath("file"), "x"));
        const QString strCanonical = QFileInfo(strReal).canonicalFilePath();
        QCOMPARE(LongPathName(m_dir.filePath("link")), strCanonical);
        QCOMPARE(LongPathName(m_dir.filePath("./real folder/")), strCanonical);
        QCOMPARE(LongPathName(m_dir.filePath("missing")), QString());
        QCOMPARE(LongPathName(m_dir.filePath("file")), QString());
        QCOMPARE(LongPathName(strReal + "\""), QString());
    }

    // RunImport takes the path by reference and replaces the capture's path with that of the new
    // scrap, named after the part following the marker folder, here root plus "/Page".
    void importThroughAddDialog() {
        const QString strCapture = m_dir.filePath("import/モヴレル/Page");
        QVERIFY(WriteFile(strCapture + "/Main.jpg", "JPEG"));
        QVERIFY(WriteFile(strCapture + "/Images/a.png", "PNG"));
        QString strPath = LongPathName(strCapture);

        // The answer is queued before RunImport because RunImport blocks while the add dialog is
        // open.
        AnswerAddDialog("1");
        QVERIFY(CMovrelApp::RunImport(strPath));
        const QString strScrap = GetScrapbookRoot() + "/Page";
        QCOMPARE(strPath, strScrap);
        QVERIFY(QFileInfo(strScrap + "/Main.jpg").isFile());
        QVERIFY(QFileInfo(strScrap + "/Images/a.png").isFile());
        // The capture folder is gone once its files have been moved into the scrapbook.
        QVERIFY(!QFileInfo::exists(strCapture));
    }

    // Cancelling still removes the capture folder, yet the scrapbook root lists the same entries
    // as before.
    void cancelDiscardsCapture() {
        const QString strCapture = m_dir.filePath("cancel/モヴレル/Page");
        QVERIFY(WriteFile(strCapture + "/Main.jpg", "JPEG"));
        QVERIFY(WriteFile(strCapture + "/Images/a.png", "PNG"));
        const QStringList before = QDir(GetScrapbookRoot()).entryList(QDir::AllEntries);
        QString strPath = LongPathName(strCapture);

        AnswerAddDialog("2");
        QVERIFY(!CMovrelApp::RunImport(strPath));
        QVERIFY(!QFileInfo::exists(strCapture));
        QCOMPARE(QDir(GetScrapbookRoot()).entryList(QDir::AllEntries), before);
    }

    // A folder of the scrapbook handed over is selected, never emptied as a capture would be.
    void scrapbookFolderIsNoCapture() {
        const QString strScrap = GetScrapbookRoot() + "/Kept";
        QVERIFY(QDir().mkpath(strScrap));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(strScrap + "/Main.jpg", "JPG"));
        QString strPath = LongPathName(strScrap);
        bool bDialog = false;
        // Any modal widget seen here is recorded and closed so a wrong dialog cannot block the
        // test.
        QTimer::singleShot(0, this, [&bDialog] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                bDialog = true;
                pModal->close();
            }
        });
        QVERIFY(CMovrelApp::RunImport(strPath));
        QVERIFY(!bDialog);
        // The path handed in comes back unchanged, naming the existing scrap.
        QCOMPARE(strPath, LongPathName(strScrap));
        QVERIFY(QFileInfo(strScrap + "/Main.jpg").isFile());
        QString strRoot = LongPathName(GetScrapbookRoot());
        // The scrapbook root itself is handed over too and must leave the existing scrap's picture
        // in place.
        QVERIFY(CMovrelApp::RunImport(strRoot));
        QVERIFY(QFileInfo(strScrap + "/Main.jpg").isFile());
    }

    // The desktop's activation token of the second start goes along, so that the running
    // window may come forward; one that no desktop would hand out is dropped.
    void secondStartHandsOverItsPath_data() {
        // withPath adds the switch and a folder; token goes into the child's environment; received
        // is the token the running instance must report.
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("with a path") << true << QByteArray() << QByteArray();
        QTest::newRow("without switch") << false << QByteArray() << QByteArray();
        QTest::newRow("with a token")
            << true << QByteArray("weston-7f3a_21") << QByteArray("weston-7f3a_21");
        QTest::newRow("token only") << false << QByteArray("x:1") << QByteArray("x:1");
        // A token with a blank, or one byte longer than MAX_TOKEN_BYTES, arrives as an empty
        // token.
        QTest::newRow("not a token") << true << QByteArray("two words") << QByteArray();
        QTest::newRow("token too long")
            << true << QByteArray(CSingleInstance::MAX_TOKEN_BYTES + 1, 'a') << QByteArray();
    }

    void secondStartHandsOverItsPath() {
        QFETCH(bool, withPath);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, received);
        QVERIFY2(QFileInfo(m_strProgram).isExecutable(), "MOVREL_PROGRAM must name the program");
        // The test plays the running instance, so the program started below has to act as the
        // second start.
        CSingleInstance instance;
        QVERIFY(instance.Start());
        QSignalSpy spy(&instance, &CSingleInstance::handOverReceived);

        // A path without the product name is not imported, only handed over.
        const QString strFolder = m_dir.filePath("hand over/page");
        QVERIFY(QDir().mkpath(strFolder));
        QProcess* pSecond =
            StartProgram(withPath ? QStringList{"/FromIE", strFolder + "/"} : QStringList{}, token);
        // Allows up to 60 s because the child program has to start from scratch.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
        QCOMPARE(spy.at(0).at(0).toString(),
                 withPath ? QFileInfo(strFolder).canonicalFilePath() : QString());
        QCOMPARE(spy.at(0).at(1).toByteArray(), received);
        QTRY_COMPARE_WITH_TIMEOUT(pSecond->state(), QProcess::NotRunning, 60000);
        QCOMPARE(pSecond->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pSecond->exitCode(), 0);
        // The handed-over folder has no marker in its path, so no scrap named after it appears in
        // the scrapbook.
        QVERIFY(!QFileInfo::exists(GetScrapbookRoot() + "/page"));
    }

    // The running instance does not answer: the second start ends without handing anything.
    void silentInstanceGetsNothing() {
        QVERIFY2(QFileInfo(m_strProgram).isExecutable(), "MOVREL_PROGRAM must name the program");
        // Holding the lock makes the program see an instance already running.
        QLockFile lock(CSingleInstance::LockPath());
        QVERIFY(lock.tryLock(0));
        // Removes any socket file left behind, which would otherwise make listen fail.
        QLocalServer::removeServer(CSingleInstance::SocketPath());
        QLocalServer server;
        QVERIFY(server.listen(CSingleInstance::SocketPath()));
        QByteArray received;
        QList<QLocalSocket*> sockets;
        // The server accepts connections and collects what arrives, but never writes back.
        connect(&server, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* pSocket = server.nextPendingConnection()) {
                sockets << pSocket;
                connect(pSocket, &QLocalSocket::readyRead, this,
                        [&received, pSocket] { received += pSocket->readAll(); });
            }
        });

        QProcess* pSecond = StartProgram({"/FromIE", m_dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(pSecond->state(), QProcess::NotRunning, 60000);
        QCOMPARE(pSecond->exitCode(), 0);
        // Expected: the program connected exactly once, sent no bytes, and still exited with code
        // 0.
        QTRY_COMPARE(sockets.size(), 1);
        QCOMPARE(received, QByteArray());
    }

    // A crashed instance leaves its lock and socket behind; the next start runs as the first.
    void staleInstanceDoesNotBlock() {
        QVERIFY2(QFileInfo(m_strProgram).isExecutable(), "MOVREL_PROGRAM must name the program");
        // The first instance is killed only after its socket file exists, so both its lock and its
        // socket are left on disk.
        QProcess* pFirst = StartProgram({});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(CSingleInstance::SocketPath()), 60000);
        pFirst->kill();
        QVERIFY(pFirst->waitForFinished(60000));
        QVERIFY(QFileInfo::exists(CSingleInstance::LockPath()));
        QVERIFY(QFileInfo::exists(CSingleInstance::SocketPath()));

        CSingleInstance instance;
        // Starting a new instance on top of the leftover files must succeed, and the next start
        // then hands its path to it.
        QVERIFY(instance.Start());
        QSignalSpy spy(&instance, &CSingleInstance::handOverReceived);
        QProcess* pSecond = StartProgram({"/FromIE", m_dir.path()});
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(pSecond->state(), QProcess::NotRunning, 60000);
    }

    // Two starts at the same moment: exactly one stays.
    void twoStartsAtOnceLeaveOne() {
        QVERIFY2(QFileInfo(m_strProgram).isExecutable(), "MOVREL_PROGRAM must name the program");
        QProcess* pA = StartProgram({});
        QProcess* pB = StartProgram({});
        QTRY_VERIFY_WITH_TIMEOUT(
            pA->state() == QProcess::NotRunning || pB->state() == QProcess::NotRunning, 60000);
        // Whichever process ended first must have exited normally with code 0; the other must
        // still be running a second later.
        QProcess* pEnded = pA->state() == QProcess::NotRunning ? pA : pB;
        QProcess* pRunning = pEnded == pA ? pB : pA;
        QCOMPARE(pEnded->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pEnded->exitCode(), 0);
        QVERIFY(!pRunning->waitForFinished(1000));
        QCOMPARE(pRunning->state(), QProcess::Running);
    }

    // Only the same user reaches the socket, and a path that is not UTF-8 is not taken.
    void socketIsPrivateAndChecksInput() {
        CSingleInstance instance;
        QVERIFY(instance.Start());
        const QFileInfo socket(CSingleInstance::SocketPath());
        // No read or write permission for group or others on the socket file.
        QCOMPARE(socket.permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFile::Permissions());
        QSignalSpy spy(&instance, &CSingleInstance::handOverReceived);

        QLocalSocket client;
        client.connectToServer(CSingleInstance::SocketPath());
        QVERIFY(client.waitForConnected(2000));
        QByteArray message("\0\0\0\x03\xff\xfe/", 7);
        client.write(message);
        QTRY_COMPARE(spy.count(), 1);
        // This message must still be reported once, with an empty path.
        QCOMPARE(spy.at(0).at(0).toString(), QString());

        // A token with control characters is not passed on; the path still is.
        QLocalSocket withToken;
        withToken.connectToServer(CSingleInstance::SocketPath());
        QVERIFY(withToken.waitForConnected(2000));
        withToken.write(QByteArray("\x80\0\0\x01/\0\0\0\x03"
                                   "a\nb",
                                   12));
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("/"));
        QCOMPARE(spy.at(1).at(1).toByteArray(), QByteArray());

        // An oversized length is refused without reading it.
        QLocalSocket big;
        big.connectToServer(CSingleInstance::SocketPath());
        QVERIFY(big.waitForConnected(2000));
        big.write(QByteArray("\x7f\xff\xff\xff", 4));
        // The instance closes the connection, and no further hand-over is reported.
        QTRY_COMPARE(big.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(spy.count(), 2);
    }

    // A hand-over arrives while the open scrap has unsaved changes, and the question stays open
    // until the sender is done and the connection's idle timer and the sender's wait for its
    // answer have both run out. The sender is answered before anything is asked, the program
    // lives, and each answer does what it says with nothing lost. The waits end on the events;
    // their limits only stop a test that hangs, however busy the machine.
    void handOverWithASlowAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
    }

    void handOverWithASlowAnswer() {
        QFETCH(int, answer);
        const QString strRoot = m_dir.filePath("slow answer");
        const QString strOpen = strRoot + "/開いている";
        const QString strNew = strRoot + "/取り込み";
        QDir(strRoot).removeRecursively();
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(QDir().mkpath(strOpen));
        QVERIFY(picture.save(strOpen + "/Main.jpg"));
        // Content.txt holds "text" in UTF-16LE after its byte order mark, as the check of the
        // saved text below confirms.
        QVERIFY(WriteFile(strOpen + "/Content.txt", QByteArray("\xFF\xFEt\0e\0x\0t\0", 10)));

        CSingleInstance instance;
        QVERIFY(instance.Start());
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(strRoot, strOpen));
        // Connected only after InitFrame, so hand-overs reach a frame that already shows the open
        // scrap.
        connect(&instance, &CSingleInstance::handOverReceived, &frame, &CMainFrame::OnHandOver);
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_COMPARE(pDoc->GetPathName(), strOpen);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        frame.GetTextView()->moveCursor(QTextCursor::End);
        // Typing "++" at the end of the text makes the document modified, which is what makes the
        // hand-over ask.
        QTest::keyClicks(frame.GetTextView(), "++");
        QVERIFY(pDoc->IsModified());
        // The second start made the new scrap after the tree was read.
        QVERIFY(QDir().mkpath(strNew));
        QVERIFY(picture.save(strNew + "/Main.jpg"));

        // Shared between the sender thread and the GUI thread, hence atomic; the plain flags below
        // are touched only on the GUI thread.
        std::atomic<bool> bSenderDone{false};
        std::atomic<bool> bHanded{false};
        bool bSenderDoneBeforeAnswer = false;
        QStringList asked;
        QMessageBox::StandardButtons offered;
        // Questions without a No button are answered Ok; only the question offering No records its
        // buttons and waits.
        CPrompt::SetAnswerer([&](const QString& strText, QMessageBox::StandardButtons buttons) {
            asked << strText;
            if (!(buttons & QMessageBox::No))
                return QMessageBox::Ok;
            offered = buttons;
            // The user thinks it over while the event loop runs on: past the connection's idle
            // time (5 s) and the sender's wait for its answer, until the sender is done.
            QElapsedTimer thinking;
            thinking.start();
            const QDeadlineTimer hang(180000);
            // Keeps the event loop turning for at least 6 s and until the sender is done, with a
            // 180 s cap so a hang still ends.
            while ((!bSenderDone || thinking.elapsed() < 6000) && !hang.hasExpired())
                QTest::qWait(20);
            bSenderDoneBeforeAnswer = bSenderDone;
            return QMessageBox::StandardButton(answer);
        });
        const auto answerNoMore = qScopeGuard([] { CPrompt::SetAnswerer({}); });
        // HandOver blocks until the running instance answers, and that answer needs the GUI
        // thread's event loop, so the sender runs on its own thread.
        std::unique_ptr<QThread> pSender(QThread::create([&] {
            bHanded = CSingleInstance::HandOver(strNew);
            bSenderDone = true;
        }));
        pSender->start();
        // The cap of 240 s lies above the answerer's 180 s, so the answerer always gives up first.
        QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty() && !CPrompt::IsOpen(), 240000);
        QVERIFY(pSender->wait(60000));
        QVERIFY(bHanded);
        // The sender finished before the question was answered, so it was answered before anything
        // was asked.
        QVERIFY(bSenderDoneBeforeAnswer);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(offered, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        QTreeWidgetItem* pNewItem = nullptr;
        // Looks among the root's children for the new scrap; finding it shows the tree was
        // refreshed on the hand-over.
        for (int i = 0; i < pTree->GetRootItem()->childCount(); ++i)
            if (pTree->GetItemPath(pTree->GetRootItem()->child(i)) == strNew)
                pNewItem = pTree->GetRootItem()->child(i);
        QVERIFY(pNewItem);
        QString strText;
        // Reads the text saved on disk, not the text in the editor.
        QVERIFY(ReadContentText(strOpen, strText));
        if (answer == QMessageBox::Cancel) {
            // The scrap stays open with its changes; the new one waits in the tree.
            QCOMPARE(pDoc->GetPathName(), strOpen);
            QVERIFY(pDoc->IsModified());
            QCOMPARE(frame.GetTextView()->GetText(), QString("text++"));
            QCOMPARE(strText, QString("text"));
            QCOMPARE(pTree->GetSelectedPath(), strOpen);
            // After the cancel, selecting the new scrap by hand with Yes as the answer saves the
            // changes and opens it.
            CPrompt::SetAnswerer(
                [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; });
            pTree->setCurrentItem(pNewItem);
            QVERIFY(ReadContentText(strOpen, strText));
        }
        QCOMPARE(pDoc->GetPathName(), strNew);
        QCOMPARE(pTree->GetSelectedPath(), strNew);
        QVERIFY(!pDoc->IsModified());
        // The saved text is "text" only when the answer was No; Yes saves "text++", and so does
        // Cancel once the later selection is answered Yes.
        QCOMPARE(strText, answer == QMessageBox::No ? QString("text") : QString("text++"));
    }

    void rememberedPrinterForcesOrientation_data() {
        QTest::addColumn<bool>("portrait");
        QTest::newRow("portrait") << true;
        QTest::newRow("landscape") << false;
    }

    void rememberedPrinterForcesOrientation() {
        QFETCH(bool, portrait);
        QPrinter printer;
        // The printer starts in the other orientation, so the check proves that
        // GetRememberedPrinterDefaults sets it from m_bPortrait.
        printer.setPageOrientation(portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
        CMovrelApp::m_bPortrait = portrait;
        QVERIFY(CMovrelApp::GetRememberedPrinterDefaults(printer));
        QCOMPARE(printer.pageLayout().orientation(),
                 portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    }

    // The set-up command starts on the open scrap's orientation, sets up without printing, and a
    // cancelled dialog remembers nothing.
    void printerSetUpFollowsScrap_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("expected");
        QTest::newRow("portrait") << 0 << int(QPageLayout::Portrait);
        QTest::newRow("landscape") << 1 << int(QPageLayout::Landscape);
    }

    void printerSetUpFollowsScrap() {
        QFETCH(int, orientation);
        QFETCH(int, expected);
        CMainFrame frame;
        // The scrap's orientation and m_bPortrait are set against each other, so the dialog's
        // orientation can only come from the scrap: 0 expects Portrait, 1 expects Landscape.
        frame.GetDocument()->m_printSettings.Orientation = orientation;
        CMovrelApp::m_bPortrait = orientation != 0;
        const QString strBefore = CMovrelApp::GetRememberedPrinter();
        bool bChecked = false;
        // WhenModal closes the dialog, which cancels the set-up.
        WhenModal([&bChecked, expected](QWidget* pModal) {
            auto* pDlg = qobject_cast<QPrintDialog*>(pModal);
            QVERIFY(pDlg);
            QCOMPARE(pDlg->windowTitle(), QString("プリンタの設定"));
            QCOMPARE(int(pDlg->printer()->pageLayout().orientation()), expected);
            QVERIFY(!pDlg->testOption(QAbstractPrintDialog::PrintToFile));
            QVERIFY(!pDlg->testOption(QAbstractPrintDialog::PrintPageRange));
            auto* pButtons = pDlg->findChild<QDialogButtonBox*>();
            QVERIFY(pButtons);
            QCOMPARE(pButtons->button(QDialogButtonBox::Ok)->text(), QString("OK"));
            bChecked = true;
        });
        QVERIFY(frame.GetAppCommands()->OnCommand(ID_FILE_PRINT_SETUP));
        QVERIFY(bChecked);
        // After the cancelled dialog, m_bPortrait follows the scrap's orientation while the
        // remembered printer stays what it was.
        QCOMPARE(CMovrelApp::m_bPortrait, orientation == 0);
        QCOMPARE(CMovrelApp::GetRememberedPrinter(), strBefore);
    }

    void versionDialog() {
        CMainFrame frame;
        bool bChecked = false;
        WhenModal([&bChecked](QWidget* pModal) {
            // The about dialog is recognised by its object name, its title, a label holding the
            // version text and a button named "1".
            QCOMPARE(pModal->objectName(), QString("100"));
            QCOMPARE(pModal->windowTitle(), QString("モヴレルのバージョン情報"));
            QStringList texts;
            for (QLabel* pLabel : pModal->findChildren<QLabel*>())
                texts << pLabel->text();
            QVERIFY(texts.contains("モヴレル バージョン 1.5"));
            QVERIFY(pModal->findChild<QPushButton*>("1"));
            bChecked = true;
        });
        QVERIFY(frame.GetAppCommands()->OnCommand(ID_APP_ABOUT));
        QVERIFY(bChecked);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
