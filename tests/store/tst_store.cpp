/*
 * Exercises the scrapbook store's free functions through Qt Test slots. Each slot builds a
 * throwaway tree under a QTemporaryDir, then compares what the store reads, lists or writes
 * against exact expected paths or bytes. Small helpers make folders, write and read raw bytes, and
 * encode text as little-endian UTF-16, so Content.txt and Scrap.ini can be checked byte for byte.
 * Data-driven cases pair a _data slot that fills named columns with a test slot that fetches them,
 * so the test runs once per newRow. The Scrap.ini tests cover both parsing and rewriting,
 * including that the unrelated bytes of a file written elsewhere survive a save.
 */
#include "store/CIniFile.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// mkpath also creates missing parents, so "d/x" yields both d and d/x; the first folder that
// cannot be made fails the check.
void MakeDirs(const QString& strRoot, const QStringList& dirs) {
    for (const QString& d : dirs)
        QVERIFY(QDir().mkpath(strRoot + u'/' + d));
}

// Creates or truncates the file and writes the bytes; the QFile closes and flushes when it leaves
// scope, so later reads in the same test see the data.
void WriteBytes(const QString& strPath, const QByteArray& bytes) {
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file reads as an empty array, which the byte comparisons below treat as
// "no file".
QByteArray ReadBytes(const QString& strPath) {
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Emits each UTF-16 code unit low byte first, so the result is little-endian on any host and
// carries no byte order mark; a character outside the BMP comes out as its two surrogate units
// because QString iterates code units.
QByteArray Utf16(const QString& s) {
    QByteArray b;
    for (QChar c : s) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

} // namespace

// Each private slot is one Qt Test case; a slot named X_data supplies the rows for slot X.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void scrapbookRoot();
    void scrapFolderTest();
    void childNodes();
    void conflictCopies_data();
    void conflictCopies();
    void uniqueFolderPath_data();
    void uniqueFolderPath();
    void cleanName_data();
    void cleanName();
    void usableNames_data();
    void usableNames();
    void sortSettingsFromScratch();
    void sortSettingsFromOriginalPlatform();
    void sortSettingsValues_data();
    void sortSettingsValues();
    void iniUnreadableOrGoneIsNotWritten();
    void onlyChangesMadeHereAreWritten_data();
    void onlyChangesMadeHereAreWritten();
    void contentText_data();
    void contentText();
    void contentTextWriteRoundTrip();
};

// A null documents folder yields a null root, and a trailing slash is not doubled when the fixed
// subfolder name is appended.
void TestStore::scrapbookRoot() {
    QCOMPARE(GetScrapbookRoot(QString()), QString());
    QCOMPARE(GetScrapbookRoot(QStringLiteral("/home/u/Documents")),
             QStringLiteral("/home/u/Documents/モヴレル"));
    QCOMPARE(GetScrapbookRoot(QStringLiteral("/home/u/Documents/")),
             QStringLiteral("/home/u/Documents/モヴレル"));
}

// Folder a is itself named main.JPG, b holds a file MAIN.jpg, and d holds one only in a subfolder,
// so the picture name is matched in any case, as a file or a folder, and only directly inside the
// candidate.
void TestStore::scrapFolderTest() {
    QTemporaryDir tmp;
    const QString r = tmp.path();
    MakeDirs(r, {"a/main.JPG", "b", "c", "d/x"});
    WriteBytes(r + "/b/MAIN.jpg", "x");
    WriteBytes(r + "/d/x/Main.jpg", "x");
    QVERIFY(IsScrapFolder(r + "/a"));  // a folder named like the picture counts
    QVERIFY(IsScrapFolder(r + "/b"));  // any case
    QVERIFY(!IsScrapFolder(r + "/c")); // empty
    QVERIFY(!IsScrapFolder(r + "/d")); // only its own entries count
    QVERIFY(!IsScrapFolder(r + "/gone"));
}

void TestStore::childNodes() {
    QTemporaryDir tmp;
    const QString r = tmp.path();
    // images is skipped in any case while IMAGES2 is a node; f1 holds only its Images folder, so
    // it lists nothing; the partial-copy folder, file.txt and the symlink made below are all
    // missing from the expected list.
    MakeDirs(r, {"images", "IMAGES2", "f1", "f1/Images/sub", "f2", ".movrel-copy-a1B2c3"});
    WriteBytes(r + "/file.txt", "x");
    QVERIFY(QFile::link(r + "/f1", r + "/link"));
    QStringList nodes = ListChildNodes(r);
    // Sorted because only the set of paths is checked, not the listing order.
    nodes.sort();
    QCOMPARE(nodes, QStringList({r + "/IMAGES2", r + "/f1", r + "/f2"}));
    QCOMPARE(ListChildNodes(r + "/f1"), QStringList());
    QCOMPARE(ListChildNodes(r + "/gone"), QStringList());

    // A sync tool's temporaries and marker folder are no nodes, but names users give (which
    // merely look like other tools' temporaries) are; a listing made because the disk changed
    // leaves a partial copy alone.
    MakeDirs(r, {"f2/.syncthing.x.tmp", "f2/~syncthing~y.tmp", "f2/.stfolder", "f2/~$notes",
                 "f2/Chapter 3.part", "f2/.stversions", "f2/backup.tmp", "f2/.syncthing.tmp",
                 "f2/.movrel-copy-x1", "f2/Main.sync-conflict-20261215-101010-ABCDEFG"});
    // Passing false asks for a listing that leaves leftovers in place. The two sync temporaries,
    // .stfolder and the partial copy are dropped, while look-alikes such as backup.tmp,
    // .syncthing.tmp, .stversions and a conflict-named folder are kept.
    nodes = ListChildNodes(r + "/f2", false);
    nodes.sort();
    QCOMPARE(nodes,
             QStringList({r + "/f2/.stversions", r + "/f2/.syncthing.tmp", r + "/f2/Chapter 3.part",
                          r + "/f2/Main.sync-conflict-20261215-101010-ABCDEFG",
                          r + "/f2/backup.tmp", r + "/f2/~$notes"}));
    QVERIFY(QFileInfo::exists(r + "/f2/.movrel-copy-x1"));
    // The default listing removes the partial copy, as the next check confirms.
    ListChildNodes(r + "/f2");
    QVERIFY(!QFileInfo::exists(r + "/f2/.movrel-copy-x1"));
}

// Only the conflict-copy name patterns that keep Main.jpg's extension count, ignoring case. A
// conflict name ending in .png, numbered or _copy names, and a sync temporary do not count.
void TestStore::conflictCopies_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("syncthing") << "Main.sync-conflict-20261215-101010-ABCDEFG.jpg" << true;
    QTest::newRow("other case") << "main.sync-conflict-20261215-101010-ABCDEFG.JPG" << true;
    QTest::newRow("nextcloud") << "Main (conflicted copy 2026-12-15 101010).jpg" << true;
    QTest::newRow("dropbox") << "Main (Taro's conflicted copy 2026-12-15).jpg" << true;
    QTest::newRow("the file itself") << "Main.jpg" << false;
    QTest::newRow("the copy tab") << "Main_copy.jpg" << false;
    QTest::newRow("another copy") << "Main (2).jpg" << false;
    QTest::newRow("other ending") << "Main.sync-conflict-20261215-101010-ABCDEFG.png" << false;
    QTest::newRow("temporary") << ".syncthing.Main.jpg.tmp" << false;
}

void TestStore::conflictCopies() {
    QFETCH(QString, name);
    QFETCH(bool, conflict);
    QCOMPARE(IsConflictCopyOf(name, QStringLiteral("Main.jpg")), conflict);
}

// Each row gives the folders and plain files to create, the wanted name, and the name
// MakeUniqueFolderPath must return.
void TestStore::uniqueFolderPath_data() {
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    const QString n = QStringLiteral("新しいフォルダ");
    QTest::newRow("empty parent") << QStringList() << QStringList() << n << n;
    // Suffixes go one past the highest taken, so N with N_4 gives N_5, not the free N_2, and N
    // with N_2 gives N_3. A negative suffix such as N_-5 does not block the bare name.
    QTest::newRow("N and N_2") << QStringList{n, n + "_2"} << QStringList() << n << n + "_3";
    QTest::newRow("only N_-5") << QStringList{n + "_-5"} << QStringList() << n << n;
    QTest::newRow("N and N_4") << QStringList{n, n + "_4"} << QStringList() << n << n + "_5";
    // Existing folders match case-insensitively and by prefix. ABC blocks abc and yields abc_1,
    // abcxyz counts with no number and also yields abc_1, and abcx12 contributes its trailing 12,
    // so abc_13 is returned. A plain file, a shorter name and full-width letters differing only in
    // case do not block.
    QTest::newRow("other case") << QStringList{"ABC"} << QStringList() << "abc"
                                << "abc_1";
    QTest::newRow("plain file") << QStringList() << QStringList{"abc"} << "abc"
                                << "abc";
    QTest::newRow("prefix match") << QStringList{"abcxyz"} << QStringList() << "abc"
                                  << "abc_1";
    QTest::newRow("prefix digits") << QStringList{"abcx12"} << QStringList() << "abc"
                                   << "abc_13";
    QTest::newRow("shorter name") << QStringList{"ab"} << QStringList() << "abc"
                                  << "abc";
    QTest::newRow("full-width not folded") << QStringList{QStringLiteral("ＡＢＣ")} << QStringList()
                                           << QStringLiteral("ａｂｃ") << QStringLiteral("ａｂｃ");
}

void TestStore::uniqueFolderPath() {
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, files);
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    MakeDirs(tmp.path(), dirs);
    for (const QString& f : files)
        WriteBytes(tmp.path() + u'/' + f, "x");
    // The result is the full path under the parent, not just the name.
    QCOMPARE(MakeUniqueFolderPath(tmp.path(), wanted), tmp.path() + u'/' + expected);
}

// In a/b:c*? the slash becomes _ and : * ? are dropped, giving a_bc. Quotes, angle brackets and
// pipes become ~. Trailing _, ~ and spaces are stripped while leading spaces stay, so "/ _~" ends
// up empty.
void TestStore::cleanName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separators and wildcards") << "a/b:c*?"
                                              << "a_bc";
    QTest::newRow("trailing junk") << "  x__~"
                                   << "  x";
    QTest::newRow("backslash") << QStringLiteral("C:\\モヴレル\\x") << QStringLiteral("Cモヴレルx");
    QTest::newRow("quotes and pipes") << "a\"b<c>d|e"
                                      << "a~b~c~d~e";
    QTest::newRow("only junk") << "/ _~"
                               << "";
    QTest::newRow("dots stay") << ".."
                               << "..";
    // The caps count bytes. ASCII stops at 128, and 70 two-byte characters stop at 64 (128 bytes).
    // With a leading x only 63 fit, in 127 bytes, because a 64th would need 129; a character is
    // never split.
    QTest::newRow("ascii cut at 128") << QString(130, u'x') << QString(128, u'x');
    QTest::newRow("double-byte cut whole") << QString(70, QChar(0x3042)) // あ: 2 bytes each
                                           << QString(64, QChar(0x3042));
    QTest::newRow("odd byte boundary")
        << QString(u'x') + QString(70, QChar(0x3042)) << QString(u'x') + QString(63, QChar(0x3042));
    // Half-width kana: one ANSI byte, three in UTF-8; kept up to whichever limit binds first.
    QTest::newRow("half-width kana, file name bytes") << QString(100, QChar(0xFF71)) // ｱ
                                                      << QString(81, QChar(0xFF71));
    // 100 half-width kana are 100 ANSI bytes, under 128, so the UTF-8 count of three bytes each
    // cuts them at 81. Here 60 two-byte characters take 120 ANSI bytes, which leaves room for only
    // 8 kana at 128, and the ANSI limit binds first.
    QTest::newRow("kanji then half-width kana, ANSI bytes")
        << QString(60, QChar(0x6F22)) + QString(10, QChar(0xFF71))
        << QString(60, QChar(0x6F22)) + QString(8, QChar(0xFF71));
}

void TestStore::cleanName() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(CleanScrapName(typed), expected);
}

// Empty names, . and .., and names with a slash are refused, while three dots is an ordinary name.
void TestStore::usableNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dotdot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("three dots") << "..." << true;
    QTest::newRow("japanese") << QStringLiteral("新しいフォルダ") << true;
}

void TestStore::usableNames() {
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(IsUsableFolderName(name), usable);
    // Whatever the typed name, a usable cleaned name stays inside the parent.
    QString cleaned = CleanScrapName(name);
    // Checked only when cleaning leaves a usable name, since some names, such as .., clean to
    // themselves and remain unusable.
    if (IsUsableFolderName(cleaned))
        QVERIFY(!cleaned.contains(u'/'));
}

void TestStore::sortSettingsFromScratch() {
    QTemporaryDir tmp;
    // With no Scrap.ini the defaults are sort type 1 and custom sort ID 0, and bWrittenAsIs stays
    // false.
    const SortSettings none = LoadSortSettings(tmp.path());
    QCOMPARE(none.nSortType, 1);
    QCOMPARE(none.nCustomSortID, 0);
    // Saving where no file exists creates it with one section per key, CRLF line ends and no blank
    // lines.
    QVERIFY(SaveSortSettings(tmp.path(), 1, 0));
    QCOMPARE(ReadBytes(tmp.path() + "/Scrap.ini"),
             QByteArray("[SortType]\r\nSortType=1\r\n[CustomSortID]\r\nCustomSortID=0\r\n"));
    QVERIFY(SaveSortSettings(tmp.path(), 3, 12));
    QCOMPARE(ReadBytes(tmp.path() + "/Scrap.ini"),
             QByteArray("[SortType]\r\nSortType=3\r\n[CustomSortID]\r\nCustomSortID=12\r\n"));
    const SortSettings read = LoadSortSettings(tmp.path());
    QCOMPARE(read.nSortType, 3);
    QCOMPARE(read.nCustomSortID, 12);
    // Set because the file read back is exactly what the save produced.
    QVERIFY(read.bWrittenAsIs);
    QVERIFY(!none.bWrittenAsIs);
    // A null folder has nowhere to write, so the save reports failure.
    QVERIFY(!SaveSortSettings(QString(), 1, 0));
}

void TestStore::sortSettingsFromOriginalPlatform() {
    QTemporaryDir tmp;
    // Other sections, odd case, blanks, a comment, a Shift-JIS line and no final line end.
    const QByteArray original = "[Other]\r\nfoo=bar\r\n\r\n[sorttype]\r\n  SORTTYPE = 7 \r\n"
                                "; note\r\n[Name]\r\ntitle=\x83\x82\x83\x94\x83\x8C\x83\x8B\r\n"
                                "[CustomSortID]\r\nCustomSortID=4";
    WriteBytes(tmp.path() + "/Scrap.ini", original);
    // Section and key names match in any case, and spaces around key and value are trimmed, so
    // SORTTYPE = 7 under [sorttype] reads as 7. A missing final line end does not hide
    // CustomSortID=4.
    SortSettings s = LoadSortSettings(tmp.path());
    QCOMPARE(s.nSortType, 7);
    QCOMPARE(s.nCustomSortID, 4);
    // False because the file holds more than the two sections this code writes.
    QVERIFY(!s.bWrittenAsIs);
    // Lookup of section and key ignores case here too, and the Shift-JIS value comes back as the
    // expected text.
    QCOMPARE(CIniFile::GetString(tmp.path() + "/Scrap.ini", "name", "TITLE"),
             QStringLiteral("モヴレル"));
    // Writing the same values back leaves the file as it stands.
    QVERIFY(SaveSortSettings(tmp.path(), 7, 4));
    // The bytes compare equal: other sections, the comment, the blank line and the odd spacing all
    // survive.
    QCOMPARE(ReadBytes(tmp.path() + "/Scrap.ini"), original);
    // One key changed: only its line changes.
    QVERIFY(SaveSortSettings(tmp.path(), 7, 5));
    QByteArray expected = original;
    // The last line had no line end; rewriting it adds CRLF, and nothing else moves.
    expected.replace("CustomSortID=4", "CustomSortID=5\r\n");
    QCOMPARE(ReadBytes(tmp.path() + "/Scrap.ini"), expected);
    // A missing key goes to the end of its section.
    QVERIFY(CIniFile::WriteInt(tmp.path() + "/Scrap.ini", "Other", "n", 2));
    // The new key lands right after the section's last key, before the blank line that closes
    // [Other].
    expected.replace("foo=bar\r\n", "foo=bar\r\nn=2\r\n");
    QCOMPARE(ReadBytes(tmp.path() + "/Scrap.ini"), expected);
}

void TestStore::sortSettingsValues_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("sortType");
    // Values are read as a leading integer. Empty keeps the default 1, letters give 0, and 2x
    // gives 2. A sign is honoured, surrounding quotes are dropped, and only the first nine
    // characters count, so 123456789012 gives 123456789.
    QTest::newRow("empty value") << QByteArray("") << 1;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("leading digits") << QByteArray("2x") << 2;
    QTest::newRow("nine characters count") << QByteArray("123456789012") << 123456789;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("quoted") << QByteArray("\"2\"") << 2;
}

void TestStore::sortSettingsValues() {
    QFETCH(QByteArray, value);
    QFETCH(int, sortType);
    QTemporaryDir tmp;
    WriteBytes(tmp.path() + "/Scrap.ini", "[SortType]\r\nSortType=" + value + "\r\n");
    QCOMPARE(LoadSortSettings(tmp.path()).nSortType, sortType);
    // The file has no CustomSortID section, so that value stays at its default of 0.
    QCOMPARE(LoadSortSettings(tmp.path()).nCustomSortID, 0);
}

void TestStore::iniUnreadableOrGoneIsNotWritten() {
    QTemporaryDir tmp;
    // The folder does not exist: the save fails without creating it.
    QVERIFY(!SaveSortSettings(tmp.path() + "/gone", 2, 0));
    QVERIFY(!QFileInfo::exists(tmp.path() + "/gone"));
    // Junk is read as defaults and never crashes.
    static const char junk[] = "\x00\xff[[[=\n\r=\n[SortType\nSortType";
    WriteBytes(tmp.path() + "/Scrap.ini", QByteArray(junk, sizeof(junk) - 1));
    SortSettings s = LoadSortSettings(tmp.path());
    QCOMPARE(s.nSortType, 1);
    QCOMPARE(s.nCustomSortID, 0);
}

// Per key, a value is written only when it differs between read and wanted. If the disk no longer
// holds the value that was read, the disk value is kept.
void TestStore::onlyChangesMadeHereAreWritten_data() {
    QTest::addColumn<QByteArray>("disk"); // empty: no Scrap.ini
    QTest::addColumn<QPoint>("read");     // sort type, custom sort ID as read here
    QTest::addColumn<QPoint>("wanted");   // as they are here now
    QTest::addColumn<QByteArray>("after");
    // Builds the exact bytes a fresh save writes for the two values.
    const auto ini = [](int nType, int nId) {
        return "[SortType]\r\nSortType=" + QByteArray::number(nType) +
               "\r\n[CustomSortID]\r\nCustomSortID=" + QByteArray::number(nId) + "\r\n";
    };
    // With nothing changed here, no file is created, and a file written elsewhere since is left as
    // it is.
    QTest::newRow("nothing changed, no file")
        << QByteArray() << QPoint(1, 0) << QPoint(1, 0) << QByteArray();
    QTest::newRow("nothing changed, written elsewhere since")
        << ini(3, 5) << QPoint(1, 0) << QPoint(1, 0) << ini(3, 5);
    QTest::newRow("changed here, no file")
        << QByteArray() << QPoint(1, 0) << QPoint(3, 2) << ini(3, 2);
    QTest::newRow("changed here, file as read")
        << ini(1, 0) << QPoint(1, 0) << QPoint(3, 0) << ini(3, 0);
    QTest::newRow("same key changed elsewhere since")
        << ini(2, 0) << QPoint(1, 0) << QPoint(3, 0) << ini(2, 0);
    QTest::newRow("other key changed elsewhere since")
        << ini(1, 7) << QPoint(1, 0) << QPoint(3, 0) << ini(3, 7);
    // Sort type changed here from 1 to 3 and the disk still holds 1, so 3 is written. Custom ID
    // changed here too, but the disk moved from the read 4 to 9, so 9 stays.
    QTest::newRow("both keys, one changed elsewhere since")
        << ini(1, 9) << QPoint(1, 4) << QPoint(3, 5) << ini(3, 9);
    // The unrelated section is kept and the missing CustomSortID section is appended at the end.
    QTest::newRow("other program's file, its other lines kept")
        << QByteArray("[Other]\r\nx=1\r\n[SortType]\r\nSortType=1\r\n") << QPoint(1, 0)
        << QPoint(3, 6)
        << QByteArray("[Other]\r\nx=1\r\n[SortType]\r\nSortType=3\r\n"
                      "[CustomSortID]\r\nCustomSortID=6\r\n");
}

void TestStore::onlyChangesMadeHereAreWritten() {
    QFETCH(QByteArray, disk);
    QFETCH(QPoint, read);
    QFETCH(QPoint, wanted);
    QFETCH(QByteArray, after);
    QTemporaryDir tmp;
    const QString strIni = tmp.path() + "/Scrap.ini";
    if (!disk.isEmpty())
        WriteBytes(strIni, disk);
    // Returns the file's inode number, or 0 when the file is missing; comparing it before and
    // after shows whether the file was replaced.
    const auto inode = [&strIni]() {
        struct stat st {};
        return ::stat(QFile::encodeName(strIni).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t nBefore = inode();
    // QPoint is used only as a pair: x is the sort type and y the custom sort ID.
    SortSettings r;
    r.nSortType = read.x();
    r.nCustomSortID = read.y();
    SortSettings w;
    w.nSortType = wanted.x();
    w.nCustomSortID = wanted.y();
    QVERIFY(SaveChangedSortSettings(tmp.path(), r, w));
    QCOMPARE(ReadBytes(strIni), after);
    // Also checks that no empty file is left behind when no save was needed.
    QCOMPARE(QFileInfo::exists(strIni), !after.isEmpty());
    // A file whose contents stay is not written at all.
    if (!disk.isEmpty() && after == disk)
        QCOMPARE(inode(), nBefore);
}

void TestStore::contentText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The FF FE mark is optional, a lone trailing byte is dropped, text ends at the first NUL code
    // unit, and surrogate pairs come through whole.
    QTest::newRow("zero bytes") << QByteArray() << QString();
    QTest::newRow("mark only") << QByteArray("\xFF\xFE") << QString();
    QTest::newRow("with mark") << QByteArray("\xFF\xFE") + Utf16(QStringLiteral("あa"))
                               << QStringLiteral("あa");
    QTest::newRow("without mark") << Utf16(QStringLiteral("xy")) << QStringLiteral("xy");
    QTest::newRow("odd trailing byte") << Utf16(QStringLiteral("xy")) + "z" << QStringLiteral("xy");
    QTest::newRow("cut at NUL") << Utf16(QStringLiteral("ab")) + QByteArray(2, '\0') +
                                       Utf16(QStringLiteral("cd"))
                                << QStringLiteral("ab");
    QTest::newRow("outside the ANSI page")
        << Utf16(QString::fromUtf8("€😀한")) << QString::fromUtf8("€😀한");
}

void TestStore::contentText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir tmp;
    WriteBytes(tmp.path() + "/Content.txt", bytes);
    QString read = QStringLiteral("stale");
    // An existing file, even an empty one, reads successfully and replaces the stale value instead
    // of leaving it.
    QVERIFY(ReadContentText(tmp.path(), read));
    QCOMPARE(read, text);
}

void TestStore::contentTextWriteRoundTrip() {
    QTemporaryDir tmp;
    QString read;
    // No Content.txt exists yet, so the read fails.
    QVERIFY(!ReadContentText(tmp.path(), read));
    const QString text = QString::fromUtf8("本文\r\n★★★★http://example.com/★★★★\r\n😀");
    QVERIFY(WriteContentText(tmp.path(), text));
    // The file holds the FF FE mark followed by the text in little-endian UTF-16, with its CRLF
    // kept as is.
    QCOMPARE(ReadBytes(tmp.path() + "/Content.txt"), QByteArray("\xFF\xFE") + Utf16(text));
    QVERIFY(ReadContentText(tmp.path(), read));
    QCOMPARE(read, text);
    // Writing into a folder that does not exist fails.
    QVERIFY(!WriteContentText(tmp.path() + "/gone", text));
}

// Runs the cases under a console-only application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
