// The store at the edges of the file system: long names, special files, killed copies, bytes
// of INI files it does not understand, a write that cannot be finished.
#include "store/CIniFile.h"
#include "store/FolderOps.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Copies the string's UTF-16 code units as they lie in memory, two bytes each, with no byte order
// mark; literal arguments are converted to QString first.
QByteArray Utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// A scrap with many pictures, so that copying it takes a while.
QString MakeBigScrap(const QString& strParent, int nPictures) {
    // The scrap sits at strParent/big: Main.jpg marks it as a scrap, and nPictures 64-byte files
    // p0.jpg, p1.jpg and so on go under Images.
    const QString strScrap = strParent + "/big";
    QDir().mkpath(strScrap + "/Images");
    WriteBytes(strScrap + "/Main.jpg", "page");
    for (int i = 0; i < nPictures; ++i)
        WriteBytes(strScrap + "/Images/p" + QString::number(i) + ".jpg", QByteArray(64, 'p'));
    return strScrap;
}

// The partial copy being made in strParent, if there is one.
QString FindPartialCopy(const QString& strParent) {
    // Hidden lets dot-named folders match as well; when several match, only the first in QDir's
    // order is returned.
    const QStringList found = QDir(strParent).entryList(
        {ScrapFiles::PartialCopyPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return found.isEmpty() ? QString() : strParent + u'/' + found.first();
}

} // namespace

// Each slot checks one boundary case; a slot named X_data supplies the rows for X.
class TestStoreEdges : public QObject {
    Q_OBJECT
private slots:
    void longNamesFitFileSystem_data();
    void longNamesFitFileSystem();
    void copyTakesOnlyFoldersAndRegularFiles();
    void intoItself_data();
    void intoItself();
    void killedCopyIsClearedOnNextRead();
    void liveCopyIsNotTidiedByAnotherListing();
    void copyThatLostFilesFails();
    void iniRewriteKeepsUntouchedBytes_data();
    void iniRewriteKeepsUntouchedBytes();
    void failedWriteSaysWhyAndKeepsOldFile_data();
    void failedWriteSaysWhyAndKeepsOldFile();
};

void TestStoreEdges::longNamesFitFileSystem_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("ansiBytes"); // what the CP932 rule alone would keep
    // Every row expects the ANSI count capped at 128. The name must also stay short enough in
    // UTF-8 for the folders below to be created.
    QTest::newRow("ascii") << QString(300, u'a') << 128;
    QTest::newRow("kanji") << QString(200, QChar(0x6F22)) << 128;
    QTest::newRow("half-width kana") << QString(128, QChar(0xFF71)) << 128;
    QTest::newRow("hangul") << QString(161, QChar(0xD55C)) << 128;
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100) << 128;
    QTest::newRow("mixed") << QStringLiteral("ｱ한字a\xF0\x9F\x98\x80").repeated(40) << 128;
}

void TestStoreEdges::longNamesFitFileSystem() {
    QFETCH(QString, title);
    QFETCH(int, ansiBytes);
    const QString name = CleanScrapName(title);
    QVERIFY(!name.isEmpty());
    QVERIFY(title.startsWith(name));
    // A lone high surrogate at the end would mean a character outside the BMP was split in half.
    QVERIFY(!name.back().isHighSurrogate()); // cut between whole characters
    QVERIFY(ToAnsiBytes(name).size() <= ansiBytes);
    // The folder, and a second one of the same name with its number, can both be made.
    QTemporaryDir tmp;
    // The second call sees the first folder and returns a numbered name, so the name plus its
    // suffix must also fit the file system.
    for (int i = 0; i < 2; ++i) {
        const QString path = MakeUniqueFolderPath(tmp.path(), name);
        QVERIFY2(QDir().mkdir(path), qPrintable(path));
    }
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void TestStoreEdges::copyTakesOnlyFoldersAndRegularFiles() {
    QTemporaryDir tmp;
    const QString from = tmp.path() + "/src";
    QVERIFY(QDir().mkpath(from + "/sub"));
    WriteBytes(from + "/Main.jpg", QByteArray(200000, 'j'));
    WriteBytes(from + "/sub/a.txt", "a");
    // Two FIFOs and a symlink sit beside the regular files; the entry lists below include System,
    // so any of them would show if copied.
    QCOMPARE(::mkfifo(QFile::encodeName(from + "/pipe").constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(from + "/sub/pipe2").constData(), 0600), 0);
    QVERIFY(QFile::link(from + "/Main.jpg", from + "/link.jpg"));
    QVERIFY(QDir().mkpath(tmp.path() + "/to"));

    // A pipe nobody writes to would block an open for reading for ever. (A move across file
    // systems makes this same copy.)
    QString newPath;
    // No folder named src exists in the target yet, so the copy keeps the source's name.
    QCOMPARE(CopyFolderInto(from, tmp.path() + "/to", &newPath), FolderOpResult::Ok);
    QCOMPARE(newPath, tmp.path() + "/to/src");
    QCOMPARE(ReadBytes(newPath + "/Main.jpg"), QByteArray(200000, 'j'));
    QCOMPARE(ReadBytes(newPath + "/sub/a.txt"), QByteArray("a"));
    QStringList entries =
        QDir(newPath).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    // Only Main.jpg and sub: both pipes and link.jpg were left out.
    QCOMPARE(entries, QStringList({"Main.jpg", "sub"}));
    QCOMPARE(
        QDir(newPath + "/sub").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"a.txt"});
    // Nothing half made beside it.
    QCOMPARE(
        QDir(tmp.path() + "/to").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"src"});
}

// Refused exactly when the target parent is the source itself or lies inside it. A into AB is
// allowed because containment goes by path component, not string prefix. Going up from A/s/t into
// A is allowed as well.
void TestStoreEdges::intoItself_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("targetParent");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("move up into its grandparent") << "A/s/t"
                                                  << "A" << true << true;
    QTest::newRow("copy up into its grandparent") << "A/s/t"
                                                  << "A" << false << true;
    QTest::newRow("move into its own child") << "A"
                                             << "A/s" << true << false;
    QTest::newRow("copy into its own child") << "A"
                                             << "A/s" << false << false;
    QTest::newRow("move into itself") << "A"
                                      << "A" << true << false;
    QTest::newRow("copy into itself") << "A"
                                      << "A" << false << false;
    QTest::newRow("move into a sibling sharing a prefix") << "A"
                                                          << "AB" << true << true;
    QTest::newRow("copy into a sibling sharing a prefix") << "A"
                                                          << "AB" << false << true;
}

void TestStoreEdges::intoItself() {
    QFETCH(QString, from);
    QFETCH(QString, targetParent);
    QFETCH(bool, move);
    QFETCH(bool, allowed);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.path() + "/A/s/t"));
    QVERIFY(QDir().mkpath(tmp.path() + "/AB"));
    WriteBytes(tmp.path() + "/A/s/t/Main.jpg", "page");
    const QString strFrom = tmp.path() + u'/' + from;
    const QString strParent = tmp.path() + u'/' + targetParent;
    const QString strName = QFileInfo(strFrom).fileName();
    QString newPath;
    const FolderOpResult result = move ? MoveFolderInto(strFrom, strParent, &newPath)
                                       : CopyFolderInto(strFrom, strParent, &newPath);
    // A refused operation keeps the source, makes no nested copy and leaves no partial-copy folder
    // in the target parent.
    if (!allowed) {
        QCOMPARE(result, FolderOpResult::IntoItself);
        QVERIFY(QFileInfo(strFrom).isDir());
        QVERIFY(!QFileInfo::exists(strParent + u'/' + strName + u'/' + strName));
        QCOMPARE(QDir(strParent)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter(ScrapFiles::PartialCopyPrefix),
                 QStringList());
        return;
    }
    QCOMPARE(result, FolderOpResult::Ok);
    QCOMPARE(newPath, strParent + u'/' + strName);
    QCOMPARE(QFileInfo(strFrom).isDir(), !move);
    // The page came along.
    const QString strPage = from == "A" ? "/s/t/Main.jpg" : "/Main.jpg";
    QCOMPARE(ReadBytes(newPath + strPage), QByteArray("page"));
}

void TestStoreEdges::killedCopyIsClearedOnNextRead() {
    QTemporaryDir tmp;
    // Stands in for a copy killed midway: a partial-copy folder holding half a scrap.
    const QString partial = tmp.path() + u'/' + ScrapFiles::PartialCopyPrefix + "Ab12Cd";
    QVERIFY(QDir().mkpath(partial + "/half/Images"));
    WriteBytes(partial + "/half/Main.jpg", "half");
    QVERIFY(QDir().mkpath(tmp.path() + "/kept"));
    // A folder that merely begins with a dot stays.
    QVERIFY(QDir().mkpath(tmp.path() + "/.movrel"));
    // The default listing deletes that folder with everything in it and returns only the ordinary
    // folders.
    QStringList nodes = ListChildNodes(tmp.path());
    nodes.sort();
    QCOMPARE(nodes, QStringList({tmp.path() + "/.movrel", tmp.path() + "/kept"}));
    QVERIFY(!QFileInfo::exists(partial));
}

void TestStoreEdges::liveCopyIsNotTidiedByAnotherListing() {
    // Another copy of the program lists the target folder over and over while this one copies
    // into it (the other's tree refreshing, a second start's add dialog).
    QTemporaryDir tmp;
    // 1500 pictures make the copy take long enough for the listing loop to catch it half made.
    const int nPictures = 1500;
    const QString strFrom = MakeBigScrap(tmp.path(), nPictures);
    const QString strTo = tmp.path() + "/to";
    QVERIFY(QDir().mkpath(strTo));
    std::atomic<bool> bDone{false};
    FolderOpResult result = FolderOpResult::Failed;
    // result is written by the thread and read only after join, which orders the two accesses;
    // bDone is atomic because the loop polls it while the thread runs.
    std::thread copier([&] {
        result = CopyFolderInto(strFrom, strTo);
        bDone = true;
    });
    bool bSawPartial = false;
    // Listings run back to back for the whole copy, and each one is a chance to tidy away the live
    // partial folder.
    while (!bDone) {
        ListChildNodes(strTo);
        bSawPartial = bSawPartial || !FindPartialCopy(strTo).isEmpty();
    }
    copier.join();
    QCOMPARE(result, FolderOpResult::Ok);
    // Without this check the test could pass even if no listing ever met the copy.
    QVERIFY(bSawPartial); // the listings did meet the copy half made
    QCOMPARE(QDir(strTo + "/big/Images").entryList(QDir::Files).size(), nPictures);
    QCOMPARE(ReadBytes(strTo + "/big/Main.jpg"), QByteArray("page"));
    // No partial-copy folder remains once the copy succeeds.
    QVERIFY(FindPartialCopy(strTo).isEmpty());
}

void TestStoreEdges::copyThatLostFilesFails() {
    // Something that ignores the copy's lock (a user, a sync tool) takes a picture out of the
    // copy while it is made: the copy is not whole, and says so.
    QTemporaryDir tmp;
    const QString strFrom = MakeBigScrap(tmp.path(), 1500);
    const QString strTo = tmp.path() + "/to";
    QVERIFY(QDir().mkpath(strTo));
    std::atomic<bool> bDone{false};
    FolderOpResult result = FolderOpResult::Ok;
    std::thread copier([&] {
        result = CopyFolderInto(strFrom, strTo);
        bDone = true;
    });
    bool bTaken = false;
    // Once p20 exists in the partial copy, p10 is removed from it; the loop stops as soon as that
    // removal succeeds or the copy ends.
    while (!bDone && !bTaken) {
        const QString strPartial = FindPartialCopy(strTo);
        if (!strPartial.isEmpty() && QFile::exists(strPartial + "/Images/p20.jpg"))
            bTaken = QFile::remove(strPartial + "/Images/p10.jpg");
    }
    copier.join();
    QVERIFY(bTaken);
    // The copy reports failure and publishes nothing under big. Its partial folder is gone, and
    // the source still holds all 1500 pictures.
    QCOMPARE(result, FolderOpResult::Failed);
    QVERIFY(!QFileInfo::exists(strTo + "/big"));
    QVERIFY(FindPartialCopy(strTo).isEmpty());
    QCOMPARE(QDir(strFrom + "/Images").entryList(QDir::Files).size(), 1500);
}

void TestStoreEdges::iniRewriteKeepsUntouchedBytes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // Each row gives the bytes before, a section and key of the same name, the value to write, and
    // the exact bytes expected after.
    const QByteArray latin1Comment = "; caf\xE9 \xFF\x80\r\n";
    const QByteArray utf8Comment = "; \xE3\x83\xA1\xE3\x83\xA2\r\n"; // メモ in UTF-8
    // Bytes that are not valid text in the encoding being read are copied through untouched.
    QTest::newRow("latin-1 and stray bytes")
        << latin1Comment + "[SortType]\r\nSortType=1\r\n"
        << "SortType"
        << "3" << latin1Comment + "[SortType]\r\nSortType=3\r\n";
    // A key whose section is missing is appended as a new section at the end of the file.
    QTest::newRow("utf-8 comment, key added")
        << utf8Comment + "[SortType]\r\nSortType=1\r\n"
        << "CustomSortID"
        << "7" << utf8Comment + "[SortType]\r\nSortType=1\r\n[CustomSortID]\r\nCustomSortID=7\r\n";
    // Line ends follow the file's own style, so bare LF stays LF around the changed line.
    QTest::newRow("cp932 kept, bare LF kept")
        << QByteArray("; \x83\x81\x83\x82\n[SortType]\nSortType=2\n") << "SortType"
        << "4" << QByteArray("; \x83\x81\x83\x82\n[SortType]\nSortType=4\n");
    const QByteArray bom("\xFF\xFE", 2);
    // A file starting with the FF FE mark is written back in UTF-16. A stray odd byte at the end
    // survives, an unpaired surrogate is kept, and a last line without a line end gets CRLF once
    // rewritten.
    QTest::newRow("utf-16 odd trailing byte")
        << bom + Utf16("[SortType]\r\nSortType=1\r\n") + QByteArray("\x41", 1) << "SortType"
        << "5" << bom + Utf16("[SortType]\r\nSortType=5\r\n") + QByteArray("\x41", 1);
    QTest::newRow("utf-16 unpaired surrogate kept")
        << bom + Utf16(QString(QChar(0xD800)) + "\r\n[SortType]\r\nSortType=1") << "SortType"
        << "6" << bom + Utf16(QString(QChar(0xD800)) + "\r\n[SortType]\r\nSortType=6\r\n");
}

void TestStoreEdges::iniRewriteKeepsUntouchedBytes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/Scrap.ini";
    WriteBytes(file, before);
    QVERIFY(CIniFile::WriteString(file, section, section, value));
    QCOMPARE(ReadBytes(file), after);
    // Reading back through GetString returns the value just written, whatever the file's encoding.
    QCOMPARE(CIniFile::GetString(file, section, section), value);
}

void TestStoreEdges::failedWriteSaysWhyAndKeepsOldFile_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("1 MB") << (1 << 20);
    // Below the size a buffered writer keeps until its commit.
    QTest::newRow("8000 bytes") << 8000;
}

void TestStoreEdges::failedWriteSaysWhyAndKeepsOldFile() {
    QFETCH(int, size);
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/Content.txt";
    WriteBytes(file, "old");
    // A file-size limit fails the write the way a full disk does, without needing one.
    struct rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Both rows write more than 4096 bytes, so each write must hit the limit.
    small.rlim_cur = 4096;
    // Ignoring SIGXFSZ makes an over-limit write return an error instead of ending the process;
    // the handler is changed before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    // Limit and handler are restored right after the call, before any check, so a failing check
    // cannot leave the small limit in place.
    const bool bWritten = WriteFileAtomically(file, QByteArray(size, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!bWritten);
    // The error text must be the message for a file that is too large.
    QCOMPARE(error, QStringLiteral("ファイルが大きすぎます。"));
    QCOMPARE(ReadBytes(file), QByteArray("old"));
    // Only the old file remains: the failed write left no temporary file behind, hidden ones
    // included.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Content.txt"});
}

// Console-only test runner; the moc include is needed because TestStoreEdges is declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestStoreEdges)
#include "tst_store_edges.moc"
