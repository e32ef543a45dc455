/*
 * Checks the full-text matcher three ways: on a prepared string, stepping forward and back through
 * occurrences, and on a scrap folder's Content.txt file. It also checks the read-ahead that tests
 * many folders on worker threads. Each matching row runs both in memory and through a file written
 * as UTF-16LE with a byte-order mark, so the two paths must agree. All tests share one temporary
 * directory, and each test names its folders with its own prefix letter plus the data tag.
 * TestContentFile is expected to give 1 on a match, 0 on none and -1 when the file cannot be read.
 */
#include "store/CContentReadAhead.h"
#include "store/ScrapStore.h"
#include "store/TextSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes each UTF-16 code unit as low byte then high byte, with no byte-order mark; a surrogate
// pair goes out as its two units in order, so "a𠮷b" becomes 8 bytes.
QByteArray Utf16Le(const QString& strText) {
    QByteArray bytes;
    for (QChar c : strText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes a subfolder holding Content.txt with exactly the given bytes and returns the folder's
    // path; if the open fails the folder is left without the file.
    QString Folder(const QString& strName, const QByteArray& content) {
        const QString strFolder = m_dir.filePath(strName);
        QDir().mkpath(strFolder);
        QFile file(strFolder + QStringLiteral("/Content.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return strFolder;
    }

private slots:
    // Each row gives the text, the pattern, whether case must match, and the index of the first
    // match or -1; every text holds at most one match, so the same index is expected searching
    // forward and backward.
    void matching_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("first");

        QTest::newRow("ascii, case ignored") << "xxABCxx"
                                             << "abc" << false << 2;
        QTest::newRow("ascii, case kept") << "xxABCxx"
                                          << "abc" << true << -1;
        // Folding covers A-Z exactly: Z still folds, and the characters right after it ([ and {) do
        // not.
        QTest::newRow("case ignored, last letter") << "xyz"
                                                   << "XYZ" << false << 0;
        QTest::newRow("case ignored, bracket after Z") << "a[b"
                                                       << "[" << false << 1;
        QTest::newRow("case ignored, bracket not folded") << "x{"
                                                          << "X[" << false << -1;
        // Full-width and accented letters lie outside A-Z, so ignoring case still leaves them
        // unequal.
        QTest::newRow("full-width letters are not folded") << "ａｂｃ"
                                                           << "ＡＢＣ" << false << -1;
        QTest::newRow("accented letters are not folded") << "É"
                                                         << "é" << false << -1;
        // Indexes count UTF-16 code units: 今日は is three units, so the word starts at 3.
        QTest::newRow("Japanese word") << "今日は日本語の検索"
                                       << "日本語" << true << 3;
        // Files are not folded for such a word; capitals around it change nothing.
        QTest::newRow("no Latin letter, case ignored") << "ABC日本語1-2XYZ"
                                                       << "語1-2" << false << 5;
        // In the ANSI code page the two characters' middle bytes spell ＜.
        QTest::newRow("across two double-byte characters") << "メア"
                                                           << "＜" << false << -1;
        // Outside CP932 both would become '?' and match each other.
        QTest::newRow("not in CP932, other character") << "한국어"
                                                       << "글" << false << -1;
        QTest::newRow("not in CP932, same character") << "한국어"
                                                      << "국" << false << 1;
        // An astral character takes two code units, found at 1 after "a"; the next two rows check
        // that either half alone finds nothing inside the pair.
        QTest::newRow("astral character") << "a𠮷b"
                                          << "𠮷" << true << 1;
        QTest::newRow("low half of a pair") << "a𠮷b" << QString(QChar(0xDFB7)) << true << -1;
        QTest::newRow("high half of a pair") << "a𠮷b" << QString(QChar(0xD842)) << true << -1;
        // An empty pattern never matches, and an empty text gives no match either.
        QTest::newRow("empty pattern") << "abc"
                                       << "" << true << -1;
        QTest::newRow("empty text") << ""
                                    << "a" << true << -1;
    }
    void matching() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matchCase);
        QFETCH(int, first);
        // The matcher searches the view that Prepare returns rather than the raw text; buffer is
        // handed in with it and stays in scope while that view is used.
        const CTextMatcher matcher(pattern, matchCase);
        std::vector<char16_t> buffer;
        const QStringView prepared = matcher.Prepare(text, buffer);
        QCOMPARE(matcher.IndexIn(prepared, 0), first);
        // Searching backward from the text's size must land on the same single match as searching
        // forward from 0.
        QCOMPARE(matcher.LastIndexIn(prepared, text.size()), first);
        // The same through a file, as the full-text search reads it.
        const QString strFolder =
            Folder(QStringLiteral("m%1").arg(QTest::currentDataTag()).replace(u' ', u'_'),
                   QByteArray("\xFF\xFE", 2) + Utf16Le(text));
        // The data tag's spaces become underscores in the folder name; the file starts with the FF
        // FE mark, and a match counts as 1, no match as 0.
        QCOMPARE(matcher.TestContentFile(strFolder), first >= 0 ? 1 : 0);
    }

    // In "aaaa" the pattern "aa" occurs at 0, 1 and 2. IndexIn from 1 finds 1, and from 3 only one
    // character remains, so -1. LastIndexIn from 1 finds 1, and a start of 9, past the end, is
    // expected to reach back to the last match at 2.
    void steppingThroughOccurrences() {
        const CTextMatcher matcher(QStringLiteral("aa"), true);
        const QString strText = QStringLiteral("aaaa");
        QCOMPARE(matcher.IndexIn(strText, 1), 1);
        QCOMPARE(matcher.IndexIn(strText, 3), -1);
        QCOMPARE(matcher.LastIndexIn(strText, 1), 1);
        QCOMPARE(matcher.LastIndexIn(strText, 9), 2);
        QCOMPARE(matcher.LastIndexIn(strText, -1), -1); // not counted from the end
    }

    // Rows fix how Content.txt bytes are decoded: text without the mark still reads as UTF-16LE, a
    // lone trailing byte does not stop the match, and text after a NUL unit is not searched.
    void contentFileDecoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        const QByteArray mark("\xFF\xFE", 2);
        QTest::newRow("with mark") << mark + Utf16Le(QStringLiteral("xx検索")) << 1;
        QTest::newRow("without mark") << Utf16Le(QStringLiteral("検索xx")) << 1;
        QTest::newRow("odd trailing byte") << mark + Utf16Le(QStringLiteral("検索")) + "\x01" << 1;
        // Two zero bytes form a UTF-16 NUL unit that ends the text, so 検索 written after it is not
        // found.
        QTest::newRow("after a NUL") << mark + Utf16Le(QStringLiteral("a")) + QByteArray(2, '\0') +
                                            Utf16Le(QStringLiteral("検索"))
                                     << 0;
        // A file holding only the mark, or no bytes at all, reads as empty text: 0, not -1.
        QTest::newRow("mark only") << mark << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }
    // The matcher and ReadContentText must agree on where a file's text ends.
    void contentFileDecoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        const QString strFolder =
            Folder(QStringLiteral("d%1").arg(QTest::currentDataTag()).replace(u' ', u'_'), bytes);
        QCOMPARE(CTextMatcher(QStringLiteral("検索"), false).TestContentFile(strFolder), result);
        // The document reads the same text.
        QString strText;
        // ReadContentText succeeds for every row, even empty files, and its text holds the word
        // exactly when the matcher gave 1.
        QVERIFY(ReadContentText(strFolder, strText));
        QCOMPARE(strText.contains(QStringLiteral("検索")), result == 1);
    }

    // -1 marks a Content.txt that cannot be read: first one that does not exist, then a directory
    // under that name.
    void unreadableContentFile() {
        const CTextMatcher matcher(QStringLiteral("a"), false);
        const QString strMissing = m_dir.filePath(QStringLiteral("none"));
        QDir().mkpath(strMissing);
        QCOMPARE(matcher.TestContentFile(strMissing), -1);
        // A folder where the file should be cannot be read as one.
        const QString strDir = m_dir.filePath(QStringLiteral("dir"));
        QDir().mkpath(strDir + QStringLiteral("/Content.txt"));
        QCOMPARE(matcher.TestContentFile(strDir), -1);
    }

    // The answers come in the caller's order, the same as testing one by one, however the
    // workers run ahead.
    void readAheadKeepsOrder() {
        // Builds 60 folders. Every seventh from 3 (3, 10, 17, ...) ends with 語 after 200 x's and
        // expects 1. Every eleventh from 5 (5, 16, 27, ...) is swapped for a folder never made and
        // expects -1. That override also hits 38, whose written file would match. The rest expect
        // 0.
        QStringList folders;
        QList<int> expected;
        for (int i = 0; i < 60; ++i) {
            QByteArray bytes = QByteArray("\xFF\xFE", 2) + Utf16Le(QString(200, u'x'));
            int nResult = 0;
            if (i % 7 == 3) {
                bytes += Utf16Le(QStringLiteral("語"));
                nResult = 1;
            }
            QString strFolder = Folder(QStringLiteral("r%1").arg(i), bytes);
            if (i % 11 == 5) {
                strFolder = m_dir.filePath(QStringLiteral("r-missing-%1").arg(i));
                nResult = -1;
            }
            folders << strFolder;
            expected << nResult;
        }
        const CTextMatcher matcher(QStringLiteral("語"), true);
        // The same answers are expected from one worker and from three.
        for (int nThreads : {1, 3}) {
            CContentReadAhead readAhead(matcher, folders, nThreads);
            QList<int> results;
            // Results are asked in index order, and each must be that folder's own answer
            // whichever worker finished first.
            for (int i = 0; i < readAhead.Count(); ++i)
                results << readAhead.Result(i);
            QCOMPARE(results, expected);
        }
        // Stopping early leaves nothing running behind.
        {
            // Only answers up to index 3, the first folder holding 語, are taken before the object
            // is destroyed at the closing brace.
            CContentReadAhead early(matcher, folders, 2);
            QCOMPARE(early.Result(3), 1);
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
