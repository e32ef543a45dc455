// movrel-host, the browser extension's native messaging host: the real executable fed framed
// messages on its standard input, and its parts in process where a case needs a pipe held open.
#include "capture/CCaptureWriter.h"
#include "doc/CMovrelDoc.h"
#include "host/CNativeChannel.h"
#include "store/ScrapStore.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

// Prefixes the JSON with its byte count as a 32-bit integer in the machine's own byte order; for
// {"type":"end"} that count is 14, and the 14 JSON bytes follow.
QByteArray Frame(const QByteArray& json) {
    const quint32 nLength = quint32(json.size());
    return QByteArray(reinterpret_cast<const char*>(&nLength), sizeof nLength) + json;
}

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Encodes a one-colour picture of the given size in the named Qt image format, kept in memory.
QByteArray Picture(const char* pszFormat, QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, pszFormat);
    return bytes;
}

// The opening message; its title holds a slash and a parent-folder step and its text a line break,
// and the defaults make a 200 x 300 page.
QByteArray Begin(int nWidth = 200, int nHeight = 300,
                 const QString& strUrl = "http://example.com/a?b=1") {
    return Frame(Json({{"type", "begin"},
                       {"url", strUrl},
                       {"title", "会員ページ/../x"},
                       {"text", "一行目\n二行目"},
                       {"width", nWidth},
                       {"height", nHeight}}));
}

// Carries the slice's top row on the page and the encoded picture as base64 text.
QByteArray Slice(int nTop, const QByteArray& bytes) {
    return Frame(
        Json({{"type", "slice"}, {"top", nTop}, {"data", QString::fromLatin1(bytes.toBase64())}}));
}

QByteArray PictureMessage(const QString& strUrl, const QByteArray& bytes) {
    return Frame(Json(
        {{"type", "picture"}, {"url", strUrl}, {"data", QString::fromLatin1(bytes.toBase64())}}));
}

const QByteArray kEnd = Frame(R"({"type":"end"})");

// Sums the red, green and blue differences and accepts anything below 40, which leaves room for
// JPEG loss: (220, 0, 0) against (210, 5, 3) sums to 18.
bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 40;
}

// Lists every entry below strFolder, hidden ones included, as sorted relative paths such as
// "Images/photo.png", so the iterator's order does not matter.
QStringList Entries(const QString& strFolder) {
    QStringList entries;
    QDirIterator it(strFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(strFolder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp; // the host's temporary folder
    QTemporaryDir m_fake; // a stand-in for モヴレル that writes down its arguments
    QString m_strArgs;

    // nExit stays -1 when the host did not start or did not finish in time; answer stays empty
    // unless the output was exactly one complete frame.
    struct Outcome {
        int nExit = -1;
        QJsonObject answer;
        QStringList handedOver; // the arguments モヴレル was started with
    };

    Outcome RunHost(const QByteArray& input) {
        // Removes the last run's argument file, so stale arguments cannot pass for new ones.
        QFile::remove(m_strArgs);
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The capture folders are made under TMPDIR, so they land in m_temp, where cleanup and the
        // checks look.
        env.insert("TMPDIR", m_temp.path());
        env.insert("MOVREL_PROGRAM", m_fake.path() + "/movrel");
        host.setProcessEnvironment(env);
        // The one argument has the form of an extension origin.
        host.start(qEnvironmentVariable("MOVREL_HOST"), {"chrome-extension://x/"});
        Outcome outcome;
        if (!host.waitForStarted(10000))
            return outcome;
        host.write(input);
        // Gives the host end of input after the last frame; the cases that stop early rely on it.
        host.closeWriteChannel();
        if (!host.waitForFinished(60000))
            return outcome;
        outcome.nExit = host.exitCode();
        const QByteArray out = host.readAllStandardOutput();
        quint32 nLength = 0;
        if (out.size() >= 4) {
            memcpy(&nLength, out.constData(), 4);
            if (out.size() == qsizetype(4 + nLength))
                outcome.answer = QJsonDocument::fromJson(out.mid(4)).object();
        }
        // The program is started detached; its arguments come a moment later.
        QElapsedTimer waited;
        waited.start();
        // Waits for the argument file only after a clean exit, so a refusal does not cost 10 s;
        // the script renames its file into place, so once the file exists it is complete.
        while (outcome.nExit == 0 && !QFileInfo::exists(m_strArgs) && waited.elapsed() < 10000)
            QTest::qWait(20);
        QFile args(m_strArgs);
        if (args.open(QIODevice::ReadOnly))
            outcome.handedOver = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return outcome;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("MOVREL_HOST")).isExecutable(), "MOVREL_HOST");
        QVERIFY(m_temp.isValid() && m_fake.isValid());
        m_strArgs = m_fake.path() + "/args";
        QFile script(m_fake.path() + "/movrel");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes each argument on its own line into args.part, then renames that file to args.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                .arg(m_strArgs)
                .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }

    // Only folders are removed after each case, so a plain file left in m_temp would still fail
    // refused's empty-folder check.
    void cleanup() {
        for (const QString& strName :
             QDir(m_temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(m_temp.path() + u'/' + strName).removeRecursively();
    }

    // A page in two slices (the second taken at twice the scale, as on a HiDPI screen) and its
    // pictures becomes a capture folder handed to モヴレル.
    void capture() {
        QByteArray input = Begin();
        input += Slice(0, Picture("PNG", {200, 150}, qRgb(220, 0, 0)));
        // Twice the page's scale: this 400 x 300 picture must be scaled down into rows 150 to 299
        // at a width of 200.
        input += Slice(150, Picture("JPEG", {400, 300}, qRgb(0, 0, 220)));
        // A PNG behind a .jpg address; the listing below expects it as Images/photo.png, named by
        // its content.
        input += PictureMessage("http://example.com/p/photo.jpg",
                                Picture("PNG", {8, 8}, qRgb(0, 200, 0)));
        // Not a picture, at an address that climbs out of the folder: it is not kept, and the
        // message reports it while ok stays true.
        input +=
            PictureMessage("http://example.com/p/../../evil.gif", "<html>not a picture</html>");
        input += kEnd;
        const Outcome outcome = RunHost(input);
        QCOMPARE(outcome.nExit, 0);
        QVERIFY(outcome.answer.value("ok").toBool());
        QVERIFY2(outcome.answer.value("message").toString().contains("1 個を保存できませんでした"),
                 qPrintable(outcome.answer.value("message").toString()));
        QCOMPARE(outcome.handedOver.value(0), QStringLiteral("/FromIE"));
        const QString strFolder = outcome.handedOver.value(1);
        QVERIFY2(strFolder.startsWith(m_temp.path() + "/movrel-capture-"), qPrintable(strFolder));
        QVERIFY(strFolder.contains(QStringLiteral("/モヴレル/")));
        QCOMPARE(Entries(strFolder),
                 (QStringList{"Content.txt", "Images", "Images/photo.png", "Main.jpg"}));
        const QImage page(strFolder + "/Main.jpg");
        QCOMPARE(page.size(), QSize(200, 300));
        // (100, 70) lies in the first slice and (100, 230) in the second, so each half came from
        // its own slice.
        QVERIFY(Near(page.pixel(100, 70), qRgb(220, 0, 0)));
        QVERIFY(Near(page.pixel(100, 230), qRgb(0, 0, 220)));
        QString strText;
        QVERIFY(ReadContentText(strFolder, strText));
        QCOMPARE(CMovrelDoc::PageAddress(strText), QStringLiteral("http://example.com/a?b=1"));
        // The "\n" sent in the text is written as "\r\n".
        QVERIFY(strText.contains("一行目\r\n二行目"));
    }

    // Every refusal answers with a message, ends the host, leaves nothing behind and starts
    // nothing.
    void refused_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        const QByteArray slice = Slice(0, Picture("PNG", {200, 300}, qRgb(1, 2, 3)));
        QTest::newRow("nothing") << QByteArray() << "途中で終わった";
        // Two of the four length bytes, then end of input.
        QTest::newRow("half a length") << QByteArray("\x10\x00", 2) << "途中で終わった";
        // The 4-byte length and 6 of the 16 JSON bytes of a begin message.
        QTest::newRow("half a message")
            << Frame(Json({{"type", "begin"}})).left(10) << "途中で終わった";
        QTest::newRow("closed before the end") << Begin() + slice << "途中で終わった";
        // On a little-endian machine this length reads 0xFFFFFFF0 with only {} after it, yet the
        // expected fragment is the size one, not the ended-early one.
        QTest::newRow("length over 64 MiB") << QByteArray("\xf0\xff\xff\xff{}", 6) << "大きすぎる";
        QTest::newRow("empty message") << Frame("") << "形式";
        QTest::newRow("not JSON") << Frame("{\"type\":") << "形式";
        QTest::newRow("not an object") << Frame("[1,2]") << "形式";
        QTest::newRow("unknown type") << Frame(R"({"type":"shell","cmd":"rm -rf ~"})") << "形式";
        QTest::newRow("slice first") << slice << "形式";
        QTest::newRow("end without a slice") << Begin() + kEnd << "形式";
        QTest::newRow("two begins") << Begin() + Begin() << "形式";
        QTest::newRow("too wide") << Begin(5000) + slice + kEnd << "形式";
        QTest::newRow("no height") << Begin(200, 0) + slice + kEnd << "形式";
        QTest::newRow("javascript address")
            << Begin(200, 300, "javascript:alert(1)") + slice + kEnd << "形式";
        // A top of 300 on a 300-row page starts past its last row.
        QTest::newRow("slice below the page")
            << Begin() + Slice(300, Picture("PNG", {200, 10}, 0)) << "形式";
        QTest::newRow("slice not a picture") << Begin() + Slice(0, "GIF89a nonsense") << "形式";
        QTest::newRow("slice not base64")
            << Begin() + Frame(R"({"type":"slice","top":0,"data":"!!!!"})") << "形式";
        // Five times the page's 200-pixel width, where the capture case accepts twice that width.
        QTest::newRow("slice far too wide")
            << Begin() + Slice(0, Picture("PNG", {1000, 10}, 0)) << "形式";
        QTest::newRow("fractional top")
            << Begin() + Frame(R"({"type":"slice","top":0.5,"data":""})") << "形式";
    }
    // Every refusal exits with 1, answers ok false with the row's fragment, hands nothing over and
    // leaves m_temp empty, so the host removed any folder it had begun.
    void refused() {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const Outcome outcome = RunHost(input);
        QCOMPARE(outcome.nExit, 1);
        // toBool(true) counts a missing ok as true, so an answer without ok fails this check.
        QCOMPARE(outcome.answer.value("ok").toBool(true), false);
        QVERIFY2(outcome.answer.value("message").toString().contains(message),
                 qPrintable(outcome.answer.value("message").toString()));
        QCOMPARE(outcome.handedOver, QStringList());
        QCOMPARE(
            QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // A browser that stops in the middle of a message does not keep the host waiting for ever.
    void silenceEnds() {
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        // The 4 length bytes and 2 of the 14 JSON bytes.
        const QByteArray half = Frame(R"({"type":"end"})").left(6);
        QCOMPARE(::write(fds[1], half.constData(), half.size()), ssize_t(half.size()));
        // The write end stays open, so no end of input ever arrives; Read must give up with
        // TimedOut instead of blocking.
        CNativeChannel channel(fds[0], -1, 200);
        QByteArray message;
        QCOMPARE(channel.Read(message), CNativeChannel::Result::TimedOut);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // The writer's caps: a picture over its size is not kept, the rest still are.
    void pictureCaps() {
        // The writer makes its folder under TMPDIR; it points at m_temp here and is restored at
        // the end.
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        CCaptureWriter writer;
        QString strError;
        QVERIFY(writer.Begin("大きい", QUrl("http://example.com/"), strError));
        QByteArray huge = Picture("PNG", {4, 4}, 0);
        // The start of a valid PNG padded to one byte over MAX_PICTURE_BYTES, so only its size can
        // refuse it.
        huge.resize(CCaptureWriter::MAX_PICTURE_BYTES + 1);
        QVERIFY(!writer.AddPicture(QUrl("http://example.com/huge.png"), huge));
        QVERIFY(writer.AddPicture(QUrl("http://example.com/small.png"), Picture("PNG", {4, 4}, 0)));
        QCOMPARE(writer.Failed(), 1);
        QCOMPARE(Entries(writer.Folder() + "/Images"), QStringList{"small.png"});
        // Abort removes the capture folder, which leaves m_temp empty again.
        writer.Abort();
        QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
        qputenv("TMPDIR", tmpdir);
    }
};

QTEST_MAIN(TestHost)
#include "tst_host.moc"
