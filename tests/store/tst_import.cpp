/*
 * Checks that a capture folder's files are moved into a scrapbook folder or discarded, with each
 * case working in its own folders under one temporary directory. init builds, per test function
 * and data tag, a capture path with a non-ASCII folder name, a scrap path and an outside folder.
 * Each test fills them with WriteFile, calls ImportCapture, DiscardCapture or CopyFileReplacing,
 * and compares the resulting trees with Listing. The cases expect true where the capture could be
 * emptied and removed, and false where anything stayed behind.
 */
#include "store/CaptureImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Parent folders are created first so tests can write straight into nested paths such as
// Images/sub; the result is true only when the file opened and every byte was written.
bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, so a content comparison fails instead of the
// test stopping.
QByteArray ReadFile(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below strFolder, relative, sorted; links are listed, not entered.
QStringList Listing(const QString& strFolder) {
    QStringList entries;
    // Hidden and System are included so dot files and the pipe appear in listings; FollowSymlinks
    // is left out, which is what keeps linked folders from being entered.
    QDirIterator it(strFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(strFolder).relativeFilePath(it.filePath());
    }
    // Sorting is case-sensitive, so IMAGES comes before Images and .hidden before both.
    entries.sort();
    return entries;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run and removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_strCapture;
    QString m_strScrap;
    QString m_strOutside;

    // The add-on's usual capture, plus an Images sub-folder and an unrelated folder.
    void MakeCapture() {
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "JPEG-main"));
        // The explicit length keeps the embedded zero bytes, which a plain literal would cut off,
        // so the move is checked byte for byte.
        QVERIFY(WriteFile(m_strCapture + "/Content.txt", QByteArray("\xFF\xFEh\0i\0", 6)));
        QVERIFY(WriteFile(m_strCapture + "/Images/a.png", "PNG-a"));
        QVERIFY(WriteFile(m_strCapture + "/Images/b.gif", "GIF-b"));
        QVERIFY(WriteFile(m_strCapture + "/Images/sub/c.png", "PNG-c"));
        // temp stands for any folder other than Images, which the tests expect import and discard
        // to leave where it is.
        QVERIFY(WriteFile(m_strCapture + "/temp/x.txt", "x"));
    }

private slots:
    void initTestCase() {
        // Test mode makes any standard location used during the run a test folder rather than the
        // user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void init() {
        // Each test function and data row gets its own folder tree, so leftovers from one case
        // cannot affect the next.
        const QString strCase = m_dir.filePath(QTest::currentTestFunction()) + "_" +
                                QString::fromLatin1(QTest::currentDataTag());
        // The non-ASCII folder name checks that such paths survive the file operations.
        m_strCapture = strCase + "/capture/モヴレル/Some page";
        m_strScrap = strCase + "/scrapbook/Some page";
        m_strOutside = strCase + "/outside";
        QVERIFY(QDir().mkpath(m_strCapture));
        QVERIFY(QDir().mkpath(m_strScrap));
        QVERIFY(QDir().mkpath(m_strOutside));
    }

    void importMovesFilesAndLeavesFolders() {
        MakeCapture();
        // False because Images/sub and temp remain, so the capture folder itself cannot be
        // removed.
        QVERIFY(!ImportCapture(m_strCapture, m_strScrap));

        QCOMPARE(Listing(m_strScrap), (QStringList{"Content.txt", "Images", "Images/a.png",
                                                   "Images/b.gif", "Main.jpg"}));
        QCOMPARE(ReadFile(m_strScrap + "/Main.jpg"), QByteArray("JPEG-main"));
        QCOMPARE(ReadFile(m_strScrap + "/Content.txt"), QByteArray("\xFF\xFEh\0i\0", 6));
        QCOMPARE(ReadFile(m_strScrap + "/Images/b.gif"), QByteArray("GIF-b"));
        // Images keeps its sub-folder, the other folder stays: neither folder is removed.
        QCOMPARE(Listing(m_strCapture),
                 (QStringList{"Images", "Images/sub", "Images/sub/c.png", "temp", "temp/x.txt"}));
    }

    void importRemovesEmptiedCapture() {
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "JPEG"));
        // The scrap listing expects Images, so a lowercase folder arrives under that spelling.
        QVERIFY(WriteFile(m_strCapture + "/images/a.png", "PNG")); // any case of "Images"
        QVERIFY(WriteFile(m_strCapture + "/.hidden", "dot"));
        QVERIFY(ImportCapture(m_strCapture, m_strScrap));
        QVERIFY(!QFileInfo::exists(m_strCapture));
        QCOMPARE(Listing(m_strScrap),
                 (QStringList{".hidden", "Images", "Images/a.png", "Main.jpg"}));
    }

    void importReplacesFileOfSameName() {
        QVERIFY(WriteFile(m_strScrap + "/Main.jpg", "old"));
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "new"));
        QVERIFY(ImportCapture(m_strCapture, m_strScrap));
        QCOMPARE(ReadFile(m_strScrap + "/Main.jpg"), QByteArray("new"));
        QCOMPARE(Listing(m_strScrap), QStringList{"Main.jpg"});
    }

    // A file whose copy fails stays in the capture, and what sits in the scrap is not lost.
    void fileThatCannotBeCopiedStays() {
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "JPEG"));
        QVERIFY(WriteFile(m_strCapture + "/Content.txt", "text"));
        // A folder named Content.txt in the scrap makes that one copy fail while Main.jpg still
        // goes through.
        QVERIFY(WriteFile(m_strScrap + "/Content.txt/keep.txt", "keep")); // a folder in the way
        QVERIFY(!ImportCapture(m_strCapture, m_strScrap));
        QCOMPARE(ReadFile(m_strCapture + "/Content.txt"), QByteArray("text"));
        QCOMPARE(ReadFile(m_strScrap + "/Content.txt/keep.txt"), QByteArray("keep"));
        QCOMPARE(ReadFile(m_strScrap + "/Main.jpg"), QByteArray("JPEG"));
        QVERIFY(!QFileInfo::exists(m_strCapture + "/Main.jpg"));
        // No temporary copy is left behind.
        QCOMPARE(Listing(m_strScrap),
                 (QStringList{"Content.txt", "Content.txt/keep.txt", "Main.jpg"}));
    }

    // A pipe is never opened (it would block), a missing capture is no crash.
    void oddEntriesAreLeftAlone() {
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "JPEG"));
        const QByteArray fifo = QFile::encodeName(m_strCapture + "/pipe");
        // mkfifo returns 0 on success; the resulting pipe must be skipped and left in the capture.
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(!ImportCapture(m_strCapture, m_strScrap));
        QCOMPARE(Listing(m_strCapture), QStringList{"pipe"});
        QCOMPARE(Listing(m_strScrap), QStringList{"Main.jpg"});

        // A missing capture must give false from both calls.
        QVERIFY(!ImportCapture(m_strCapture + "/missing", m_strScrap));
        QVERIFY(!DiscardCapture(m_strCapture + "/missing"));
    }

    void linksAreNeitherFollowedNorCopied() {
        QVERIFY(WriteFile(m_strOutside + "/secret.txt", "secret"));
        QVERIFY(WriteFile(m_strOutside + "/pictures/p.png", "mine"));
        QVERIFY(WriteFile(m_strCapture + "/Main.jpg", "JPEG"));
        QVERIFY(WriteFile(m_strCapture + "/Images/a.png", "PNG"));
        // These links point outside the capture; neither they nor their targets may end up in the
        // scrap.
        QVERIFY(QFile::link(m_strOutside + "/secret.txt", m_strCapture + "/Content.txt"));
        QVERIFY(QFile::link(m_strOutside + "/secret.txt", m_strCapture + "/Images/s.png"));
        // Differs from Images only in case and points at an outside folder, whose file must stay
        // there.
        QVERIFY(QFile::link(m_strOutside + "/pictures", m_strCapture + "/IMAGES"));

        QVERIFY(!ImportCapture(m_strCapture, m_strScrap));
        QCOMPARE(Listing(m_strScrap), (QStringList{"Images", "Images/a.png", "Main.jpg"}));
        QCOMPARE(Listing(m_strCapture),
                 (QStringList{"Content.txt", "IMAGES", "Images", "Images/s.png"}));
        QCOMPARE(Listing(m_strOutside), (QStringList{"pictures", "pictures/p.png", "secret.txt"}));

        // Discarding removes the links themselves; what they point to is untouched.
        QVERIFY(DiscardCapture(m_strCapture));
        QVERIFY(!QFileInfo::exists(m_strCapture));
        QCOMPARE(Listing(m_strOutside), (QStringList{"pictures", "pictures/p.png", "secret.txt"}));
    }

    void discardDeletesFilesAndKeepsOtherFolders() {
        MakeCapture();
        // Files are deleted, but the remaining folders keep the capture and make the result false.
        QVERIFY(!DiscardCapture(m_strCapture));
        QCOMPARE(Listing(m_strCapture),
                 (QStringList{"Images", "Images/sub", "Images/sub/c.png", "temp", "temp/x.txt"}));
        QCOMPARE(Listing(m_strScrap), QStringList());

        // Without other folders the capture is gone altogether.
        QVERIFY(QDir(m_strCapture + "/Images/sub").removeRecursively());
        QVERIFY(QDir(m_strCapture + "/temp").removeRecursively());
        QVERIFY(WriteFile(m_strCapture + "/Images/d.png", "PNG"));
        QVERIFY(DiscardCapture(m_strCapture));
        QVERIFY(!QFileInfo::exists(m_strCapture));
    }

    void failedCopyKeepsTarget() {
        QVERIFY(WriteFile(m_strScrap + "/Main.jpg", "old"));
        // A missing source and an unreachable target must both fail, leaving the existing target
        // unchanged and nothing extra beside it.
        QVERIFY(!CopyFileReplacing(m_strCapture + "/missing.jpg", m_strScrap + "/Main.jpg"));
        QVERIFY(!CopyFileReplacing(m_strScrap + "/Main.jpg", m_strOutside + "/no/such/x.jpg"));
        QCOMPARE(ReadFile(m_strScrap + "/Main.jpg"), QByteArray("old"));
        QCOMPARE(Listing(m_strScrap), QStringList{"Main.jpg"});
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
