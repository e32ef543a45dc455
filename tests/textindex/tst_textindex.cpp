#include "TestFiles.h"
#include "store/CaptureImport.h"
#include "store/FolderOps.h"
#include "store/ScrapStore.h"
#include "store/TextSearch.h"
#include "textindex/CHitCollector.h"
#include "textindex/CPostingLists.h"
#include "textindex/CTextIndex.h"
#include "textindex/CTextIndexService.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Utf16Le(const QString& strText, bool bBom = true) {
    QByteArray bytes = bBom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : strText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// What another program does to the scrapbook while the index watches it.
enum class Outside {
    Rewrite,
    ReplaceByRename,
    RemoveText,
    NewDeepFolder,
    EditInNewFolder,
    DeleteFolder,
    RenameFolder,
    Overflow,
    AtLimit,
    LinkedText,
    HardLinkedText,
};

} // namespace

Q_DECLARE_METATYPE(Outside)

class TestTextIndex : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_strRoot;
    QString m_strDb;

    void WriteContent(const QString& strRel, const QByteArray& bytes) {
        const QString strFolder = strRel.isEmpty() ? m_strRoot : m_strRoot + u'/' + strRel;
        QDir().mkpath(strFolder);
        WriteBytes(strFolder + QStringLiteral("/Content.txt"), bytes);
    }
    void WriteText(const QString& strRel, const QString& strText) {
        WriteContent(strRel, Utf16Le(strText));
    }
    // The folders (relative) whose text matches, by reading every file.
    QStringList Matching(const QString& strPattern, bool bMatchCase) const {
        QStringList matching;
        const CTextMatcher matcher(strPattern, bMatchCase);
        QStringList folders{m_strRoot};
        for (int i = 0; i < folders.size(); ++i) {
            for (const QString& strChild : ListChildNodes(folders.at(i)))
                folders.append(strChild);
            if (matcher.TestContentFile(folders.at(i)) == 1)
                matching.append(folders.at(i) == m_strRoot
                                    ? QString()
                                    : folders.at(i).mid(m_strRoot.size() + 1));
        }
        return matching;
    }
    QStringList Candidates(CTextIndex& index, const QString& strPattern) {
        QStringList rels;
        const CTextIndex::Status status = index.Candidates(strPattern, rels);
        if (status != CTextIndex::Status::Ok)
            return {QStringLiteral("<status %1>").arg(int(status))};
        return Sorted(rels);
    }
    // Every matching folder is a candidate.
    void VerifyCovers(CTextIndex& index, const QString& strPattern, bool bMatchCase) {
        const QStringList candidates = Candidates(index, strPattern);
        for (const QString& strRel : Matching(strPattern, bMatchCase))
            QVERIFY2(candidates.contains(strRel),
                     qPrintable(QStringLiteral("%1 missing for %2").arg(strRel, strPattern)));
    }
    // Every folder of the scrapbook changed an hour ago.
    void AgeFolders() {
        QStringList folders{m_strRoot};
        for (int i = 0; i < folders.size(); ++i)
            for (const QString& strChild :
                 QDir(folders.at(i)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders.append(folders.at(i) + u'/' + strChild);
        const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const QString& strFolder : folders)
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(strFolder).constData(), times, 0), 0);
    }
    bool BuildIndex() { return CTextIndex::Build(m_strDb, m_strRoot, {}, nullptr, nullptr); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_strRoot = m_dir->filePath(QStringLiteral("root"));
        m_strDb = m_dir->filePath(QStringLiteral("cache/index.sqlite"));
        QDir().mkpath(m_strRoot);
    }

    // Every string a text holds, of any length, finds it among the candidates; strings
    // nowhere in the texts find (nearly) nothing.
    void candidatesCoverMatches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matchCase");
        QTest::newRow("one kanji") << "猫" << true;
        QTest::newRow("two kanji") << "東京" << true;
        QTest::newRow("long Japanese") << "東京都の人口は約千四百万人" << true;
        QTest::newRow("ascii folded") << "QUICK brown" << false;
        QTest::newRow("ascii case kept") << "Quick" << true;
        QTest::newRow("one letter folded") << "X" << false;
        QTest::newRow("astral character") << "𠮷" << true;
        QTest::newRow("astral in a word") << "a𠮷b" << true;
        QTest::newRow("at the very end") << "終わり" << true;
        QTest::newRow("last two characters") << "り。" << true;
        QTest::newRow("across a line break") << "行\r\n次" << true;
        QTest::newRow("half of a pair") << QString(QChar(0xD842)) << true;
    }
    void candidatesCoverMatches() {
        QFETCH(QString, pattern);
        QFETCH(bool, matchCase);
        WriteText(QString(), QStringLiteral("根のテキスト"));
        WriteText(QStringLiteral("a/1"), QStringLiteral("The Quick brown fox. 猫がいる。終わり"));
        WriteText(QStringLiteral("a/2"),
                  QStringLiteral("東京都の人口は約千四百万人です。行\r\n次"));
        WriteText(QStringLiteral("a/2/sub"), QStringLiteral("x a𠮷b 𠮷 東京"));
        WriteText(QStringLiteral("b"), QStringLiteral("the QUICK BROWN fox, xx"));
        WriteText(QStringLiteral("c"), QStringLiteral("関係のない文章だけがここにある。"));
        QVERIFY(BuildIndex());
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        QCOMPARE(index.DocumentCount(), 6);
        VerifyCovers(index, pattern, matchCase);
        // Half of a pair is no character the index knows: every folder is a candidate.
        if (pattern.size() > 1 || !pattern.at(0).isSurrogate())
            QVERIFY(!Candidates(index, pattern).contains(QStringLiteral("c")));
        else
            QCOMPARE(Candidates(index, pattern).size(), 6);
        QCOMPARE(Candidates(index, QStringLiteral("見当たらない語句")), QStringList());
    }

    // Random pieces of random texts: the index never hides a match.
    void randomPieces() {
        QRandomGenerator random(5);
        const QString alphabet =
            QStringLiteral("あいうえおかきくけこ東京都市人口千万日本語漢字abcABCxyzＡＢ 。\r\n");
        QStringList texts;
        for (int d = 0; d < 60; ++d) {
            QString strText;
            const int n = 20 + int(random.bounded(200));
            for (int i = 0; i < n; ++i)
                strText += alphabet.at(int(random.bounded(alphabet.size())));
            texts.append(strText);
            WriteText(QStringLiteral("f%1/s%2").arg(d % 7).arg(d), strText);
        }
        QVERIFY(BuildIndex());
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        for (int k = 0; k < 200; ++k) {
            const QString& strText = texts.at(int(random.bounded(texts.size())));
            const int nLen = 1 + int(random.bounded(6));
            const int nPos = int(random.bounded(strText.size() - nLen));
            QString strPattern = strText.mid(nPos, nLen);
            const bool bMatchCase = random.bounded(2) == 0;
            if (!bMatchCase && random.bounded(2) == 0)
                strPattern = strPattern.toUpper();
            VerifyCovers(index, strPattern, bMatchCase);
        }
    }

    // Changes made by another process (or behind the program's back) are found by the check.
    void syncFollowsTheDisk() {
        WriteText(QStringLiteral("a/1"), QStringLiteral("最初の文章"));
        WriteText(QStringLiteral("a/2"), QStringLiteral("二番目の文章"));
        WriteText(QStringLiteral("b/3"), QStringLiteral("三番目の文章"));
        QVERIFY(BuildIndex());
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        // Folders unchanged for an hour: the check keeps their listings and lists again only
        // what changed since.
        AgeFolders();
        QCOMPARE(index.Sync(), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, QStringLiteral("最初")), QStringList{"a/1"});

        // Edited in place with the same size: the time tells.
        QTest::qWait(20);
        WriteText(QStringLiteral("a/1"), QStringLiteral("最後の文章"));
        WriteText(QStringLiteral("c/new"), QStringLiteral("新しい最初"));
        WriteText(QStringLiteral("a/1/below"), QStringLiteral("下の最初"));
        QVERIFY(QDir().rename(m_strRoot + "/b", m_strRoot + "/moved"));
        QVERIFY(QDir(m_strRoot + "/a/2").removeRecursively());
        QCOMPARE(index.Sync(), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, QStringLiteral("最初")), (QStringList{"a/1/below", "c/new"}));
        QCOMPARE(Candidates(index, QStringLiteral("最後")), QStringList{"a/1"});
        QCOMPARE(Candidates(index, QStringLiteral("三番目")), QStringList{"moved/3"});
        QCOMPARE(Candidates(index, QStringLiteral("二番目")), QStringList());

        // What the check wrote is there for the next opening.
        index.Close();
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        QCOMPARE(index.Sync(), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, QStringLiteral("最初")), (QStringList{"a/1/below", "c/new"}));
        QCOMPARE(index.DocumentCount(), 4);
    }

    // The program's own saves, renames, moves and deletes bring the index up to date at once.
    void serviceFollowsTheProgram() {
        WriteText(QStringLiteral("a/1"), QStringLiteral("りんご"));
        WriteText(QStringLiteral("b/2"), QStringLiteral("みかん"));
        CTextIndexService service;
        QSignalSpy finished(&service, &CTextIndexService::buildFinished);
        service.SetRoot(m_strRoot, m_strDb);
        // While it builds, the caller reads every file itself.
        QVERIFY(!service.Candidates(QStringLiteral("りんご")).has_value());
        QVERIFY(service.IsBuilding());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        auto rel = [this](std::optional<QStringList> paths) {
            QStringList rels;
            for (const QString& strPath : paths.value_or(QStringList{"<none>"}))
                rels.append(strPath == m_strRoot ? QString() : strPath.mid(m_strRoot.size() + 1));
            return Sorted(rels);
        };
        QCOMPARE(rel(service.Candidates(QStringLiteral("りんご"))), QStringList{"a/1"});

        // What the program does reaches the file in the background, before any search checks
        // the disk.
        auto stored = [this, &service](const QString& strPattern) {
            service.WaitForIdle();
            CTextIndex index;
            if (index.Open(m_strDb, m_strRoot) != CTextIndex::Status::Ok)
                return QStringList{QStringLiteral("<cannot open>")};
            return Candidates(index, strPattern);
        };
        QVERIFY(WriteContentText(m_strRoot + "/b/2", QStringLiteral("りんごとみかん")));
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"a/1", "b/2"}));
        QCOMPARE(RenameFolder(m_strRoot + "/a", m_strRoot + "/z"), FolderOpResult::Ok);
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"b/2", "z/1"}));
        QDir().mkpath(m_strRoot + "/c");
        QCOMPARE(MoveFolderInto(m_strRoot + "/b", m_strRoot + "/c"), FolderOpResult::Ok);
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"c/b/2", "z/1"}));
        QCOMPARE(CopyFolderInto(m_strRoot + "/z", m_strRoot + "/c"), FolderOpResult::Ok);
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"c/b/2", "c/z/1", "z/1"}));
        QVERIFY(DeleteFolderForGood(m_strRoot + "/z"));
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"c/b/2", "c/z/1"}));
        const QString strCapture = m_dir->filePath(QStringLiteral("capture"));
        QDir().mkpath(strCapture);
        WriteBytes(strCapture + "/Content.txt", Utf16Le(QStringLiteral("取り込んだりんご")));
        QDir().mkpath(m_strRoot + "/c/new");
        QVERIFY(ImportCapture(strCapture, m_strRoot + "/c/new"));
        QCOMPARE(stored(QStringLiteral("りんご")), (QStringList{"c/b/2", "c/new", "c/z/1"}));
        QCOMPARE(rel(service.Candidates(QStringLiteral("りんご"))),
                 (QStringList{"c/b/2", "c/new", "c/z/1"}));
    }

    // A root changed while its build runs: the old build stops without a word about the new
    // root, the new one runs to its end and the service answers from it; a search asked for
    // and given up never answers.
    void serviceNewRootDuringBuild() {
        for (int i = 0; i < 3000; ++i)
            WriteText(QStringLiteral("s%1").arg(i), QStringLiteral("古い根の頁%1").arg(i));
        const QString strOther = m_dir->filePath(QStringLiteral("other"));
        QDir().mkpath(strOther + "/n");
        WriteBytes(strOther + "/n/Content.txt", Utf16Le(QStringLiteral("新しい根")));
        const QString strOtherDb = m_dir->filePath(QStringLiteral("cache/other.sqlite"));

        CTextIndexService service;
        QSignalSpy finished(&service, &CTextIndexService::buildFinished);
        QSignalSpy progress(&service, &CTextIndexService::buildProgress);
        service.SetRoot(m_strRoot, m_strDb);
        QTRY_VERIFY(service.IsBuilding());
        QTRY_VERIFY(!progress.isEmpty());
        service.SetRoot(strOther, strOtherDb);
        // The stopped build is told as ended, once, at once.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QTRY_VERIFY(service.IsBuilding());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1).at(0).toBool(), true);
        QVERIFY(!service.IsBuilding());
        QCOMPARE(service.Candidates(QStringLiteral("新しい")), QStringList{strOther + "/n"});

        bool bAnswered = false;
        CTaskToken token = service.RequestCandidates(
            QStringLiteral("新しい"),
            [&bAnswered](CTextIndexService::Answer) { bAnswered = true; });
        token.Cancel();
        bool bSecond = false;
        CTextIndexService::Answer second;
        service.RequestCandidates(QStringLiteral("新しい"), [&](CTextIndexService::Answer answer) {
            second = answer;
            bSecond = true;
        });
        QTRY_VERIFY(bSecond);
        QVERIFY(!bAnswered);
        QCOMPARE(second, CTextIndexService::Answer(QStringList{strOther + "/n"}));
    }

    // The lists a build collects come back exactly, with gaps of one to four bytes, each list
    // on its own beside the others; ids far apart, batches filled up and keys of several runs
    // are put back in order.
    void postingListsKeepEveryId_data() {
        QTest::addColumn<uint32_t>("nKeys");
        QTest::addColumn<uint32_t>("nFirstKey");
        // A key is in a document (key % 7) times in nSparse; one step in nFarEvery jumps
        // millions of ids (0: none).
        QTest::addColumn<uint32_t>("nSparse");
        QTest::addColumn<int>("nFarEvery");
        QTest::newRow("few keys, far ids") << 64u << 0u << 64u << 16;
        QTest::newRow("many keys, full batches") << 3000u << 5000u << 8u << 0;
    }
    void postingListsKeepEveryId() {
        QFETCH(uint32_t, nKeys);
        QFETCH(uint32_t, nFirstKey);
        QFETCH(uint32_t, nSparse);
        QFETCH(int, nFarEvery);
        CPostingLists lists(nKeys, nFirstKey);
        std::vector<std::vector<uint32_t>> expected(nKeys);
        QRandomGenerator random(5);
        uint32_t nId = 0;
        std::vector<uint32_t> keys;
        for (int nDoc = 0; nDoc < 20000; ++nDoc) {
            // Mostly small steps, now and then a far one.
            nId += nFarEvery && random.bounded(nFarEvery) == 0 ? 1 + random.bounded(2500000)
                                                               : 1 + random.bounded(4);
            keys.clear();
            for (uint32_t nKey = 0; nKey < nKeys; ++nKey) {
                // The first key in every document, the last in none, the others now and then.
                if (nKey == 0 || (nKey < nKeys - 1 && random.bounded(nSparse) < nKey % 7))
                    keys.push_back(nFirstKey + nKey);
            }
            std::shuffle(keys.begin(), keys.end(), std::mt19937(nDoc));
            lists.Add(keys.data(), keys.size(), nId);
            for (uint32_t nKey : keys)
                expected[nKey - nFirstKey].push_back(nId);
        }
        lists.Finish();
        for (uint32_t nKey = 0; nKey < nKeys; ++nKey) {
            std::vector<char> out(3, 'x'); // appended after what is there
            lists.AppendList(nFirstKey + nKey, out);
            QVERIFY(std::equal(out.begin(), out.begin() + 3, "xxx"));
            std::vector<uint32_t> ids;
            uint32_t nLast = 0;
            for (size_t i = 3; i < out.size();) {
                uint32_t nGap = 0;
                for (int nShift = 0;; nShift += 7) {
                    const auto b = static_cast<unsigned char>(out[i++]);
                    nGap |= uint32_t(b & 0x7F) << nShift;
                    if (!(b & 0x80))
                        break;
                }
                nLast += nGap;
                ids.push_back(nLast);
            }
            QVERIFY2(ids == expected[nKey], qPrintable(QStringLiteral("key %1").arg(nKey)));
        }
        QVERIFY(expected[0].size() == 20000 && expected[nKeys - 1].empty());
    }

    // Once every folder is watched, a search looks only at what was reported changed: what
    // another program does there is found all the same, and where the watches cannot vouch
    // for a change (a queue overflow, the system's limit, a linked file) the search checks
    // everything.
    void otherProgramsChanges_data() {
        QTest::addColumn<Outside>("change");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("rels");
        QTest::addColumn<bool>("watched"); // the watch still answers afterwards
        QTest::newRow("rewritten in place")
            << Outside::Rewrite << "すいか" << QStringList{"a/1"} << true;
        QTest::newRow("old text gone") << Outside::Rewrite << "りんご" << QStringList() << true;
        QTest::newRow("replaced by a rename")
            << Outside::ReplaceByRename << "すいか" << QStringList{"a/1"} << true;
        QTest::newRow("text removed") << Outside::RemoveText << "りんご" << QStringList() << true;
        QTest::newRow("new folders")
            << Outside::NewDeepFolder << "すいか" << QStringList{"c/d/e"} << true;
        QTest::newRow("edit in a new folder")
            << Outside::EditInNewFolder << "すいか" << QStringList{"c/d"} << true;
        QTest::newRow("folder deleted")
            << Outside::DeleteFolder << "みかん" << QStringList() << true;
        QTest::newRow("folder renamed")
            << Outside::RenameFolder << "ぶどう" << QStringList{"z/3"} << true;
        QTest::newRow("queue overflow")
            << Outside::Overflow << "すいか" << QStringList{"a/1"} << true;
        QTest::newRow("watch limit") << Outside::AtLimit << "すいか" << QStringList{"a/1"} << false;
        QTest::newRow("linked text")
            << Outside::LinkedText << "すいか" << QStringList{"a/1"} << true;
        QTest::newRow("hard-linked text")
            << Outside::HardLinkedText << "すいか" << QStringList{"a/1"} << true;
    }
    void otherProgramsChanges() {
        QFETCH(Outside, change);
        QFETCH(QString, pattern);
        QFETCH(QStringList, rels);
        QFETCH(bool, watched);
        const QString strOutside = m_dir->filePath(QStringLiteral("outside.txt"));
        WriteText(QStringLiteral("a/2"), QStringLiteral("みかん"));
        WriteText(QStringLiteral("b/3"), QStringLiteral("ぶどう"));
        if (change == Outside::LinkedText || change == Outside::HardLinkedText) {
            QDir().mkpath(m_strRoot + "/a/1");
            WriteBytes(strOutside, Utf16Le(QStringLiteral("りんご")));
            const QByteArray from = QFile::encodeName(strOutside);
            const QByteArray to = QFile::encodeName(m_strRoot + "/a/1/Content.txt");
            QCOMPARE(change == Outside::LinkedText ? ::symlink(from.constData(), to.constData())
                                                   : ::link(from.constData(), to.constData()),
                     0);
        } else {
            WriteText(QStringLiteral("a/1"), QStringLiteral("りんご"));
        }
        QVERIFY(BuildIndex());
        CTextIndexService service;
        if (change == Outside::AtLimit)
            service.Watch().SetMaxWatches(3);
        service.SetRoot(m_strRoot, m_strDb);
        auto rel = [this](std::optional<QStringList> paths) {
            QStringList found;
            for (const QString& strPath : paths.value_or(QStringList{"<none>"}))
                found.append(strPath.mid(m_strRoot.size() + 1));
            return Sorted(found);
        };
        // The first search checks everything and watches every folder.
        QCOMPARE(rel(service.Candidates(QStringLiteral("りんご"))), QStringList{"a/1"});
        QCOMPARE(service.Watch().IsComplete(), change != Outside::AtLimit);
        QCOMPARE(rel(service.Candidates(QStringLiteral("りんご"))), QStringList{"a/1"});

        const QString strText = m_strRoot + "/a/1/Content.txt";
        switch (change) {
        case Outside::Rewrite:
        case Outside::AtLimit:
            WriteBytes(strText, Utf16Le(QStringLiteral("すいか")));
            break;
        case Outside::ReplaceByRename:
            WriteBytes(strText + ".new", Utf16Le(QStringLiteral("すいか")));
            QCOMPARE(::rename(QFile::encodeName(strText + ".new").constData(),
                              QFile::encodeName(strText).constData()),
                     0);
            break;
        case Outside::RemoveText:
            QVERIFY(QFile::remove(strText));
            break;
        case Outside::NewDeepFolder:
            WriteText(QStringLiteral("c/d/e"), QStringLiteral("すいか"));
            break;
        case Outside::EditInNewFolder:
            // Its folder is watched by the search that found it.
            WriteText(QStringLiteral("c/d"), QStringLiteral("ぶどう"));
            QCOMPARE(rel(service.Candidates(QStringLiteral("ぶどう"))),
                     (QStringList{"b/3", "c/d"}));
            WriteText(QStringLiteral("c/d"), QStringLiteral("すいか"));
            break;
        case Outside::DeleteFolder:
            QVERIFY(QDir(m_strRoot + "/a/2").removeRecursively());
            break;
        case Outside::RenameFolder:
            QVERIFY(QDir().rename(m_strRoot + "/b", m_strRoot + "/z"));
            break;
        case Outside::Overflow:
            // More reports than the system queues: the search checks everything.
            for (int i = 0; i < 20000; ++i)
                QFile(m_strRoot + QStringLiteral("/a/2/f%1").arg(i)).open(QIODevice::WriteOnly);
            WriteBytes(strText, Utf16Le(QStringLiteral("すいか")));
            break;
        case Outside::LinkedText:
        case Outside::HardLinkedText:
            // Written through the other name: nothing is reported from the scrapbook.
            WriteBytes(strOutside, Utf16Le(QStringLiteral("すいか")));
            break;
        }
        QCOMPARE(rel(service.Candidates(pattern)), rels);
        QCOMPARE(service.Watch().IsComplete(), watched);
        // A later change is found too.
        if (QFileInfo::exists(m_strRoot + "/a/2/Content.txt")) {
            WriteText(QStringLiteral("a/2"), QStringLiteral("もも"));
            QCOMPARE(rel(service.Candidates(QStringLiteral("もも"))), QStringList{"a/2"});
        }
    }

    // Texts as the document reads them: an odd last byte is dropped, a NUL ends the text,
    // no byte-order mark is needed, and a pipe in the place of the file is not waited for.
    void oddFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("candidate");
        QTest::newRow("odd length") << Utf16Le(QStringLiteral("最後の語")) + "\x41"
                                    << "最後の語" << true;
        QTest::newRow("no mark") << Utf16Le(QStringLiteral("印なし"), false) << "印なし" << true;
        QTest::newRow("after a NUL") << Utf16Le(QStringLiteral("前")) + QByteArray(2, 0) +
                                            Utf16Le(QStringLiteral("後ろの語"), false)
                                     << "後ろの語" << false;
        QTest::newRow("empty") << QByteArray() << "語" << false;
    }
    void oddFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pattern);
        QFETCH(bool, candidate);
        WriteContent(QStringLiteral("s"), bytes);
        QVERIFY(BuildIndex());
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, pattern).contains(QStringLiteral("s")), candidate);
        VerifyCovers(index, pattern, true);
    }

    // A page of 100 MB is indexed like any other.
    void hugeText() {
        QString strText(50 * 1024 * 1024, QChar(u'あ'));
        strText.replace(strText.size() - 4, 4, QStringLiteral("最後の語"));
        WriteContent(QStringLiteral("huge"), Utf16Le(strText));
        strText.clear();
        WriteText(QStringLiteral("small"), QStringLiteral("小さい"));
        QVERIFY(BuildIndex());
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, QStringLiteral("最後の語")), QStringList{"huge"});
        QCOMPARE(Candidates(index, QStringLiteral("い")), QStringList{"small"});
    }

    // Damage anywhere in the file: the index says so (and the caller reads the files) or
    // still names every match; it never hides one.
    void damagedFile_data() {
        QTest::addColumn<int>("where"); // per mille of the file
        QTest::addColumn<int>("length");
        for (int n : {0, 10, 100, 300, 500, 700, 900, 990})
            QTest::addRow("at %d per mille", n) << n << 64;
        QTest::newRow("truncated") << -1 << 0;
        QTest::newRow("not a database") << -2 << 0;
    }
    void damagedFile() {
        QFETCH(int, where);
        QFETCH(int, length);
        for (int i = 0; i < 40; ++i)
            WriteText(QStringLiteral("f/s%1").arg(i),
                      QStringLiteral("文章%1番、共通の語を含む。").arg(i));
        QVERIFY(BuildIndex());
        QByteArray bytes = ReadBytes(m_strDb);
        QVERIFY(bytes.size() > 4096);
        if (where == -1)
            bytes.truncate(bytes.size() / 2);
        else if (where == -2)
            bytes = QByteArray(bytes.size(), 'x');
        else
            for (int i = 0; i < length; ++i)
                bytes[qsizetype(bytes.size()) * where / 1000 + i] ^= char(0x5A);
        WriteBytes(m_strDb, bytes);
        CTextIndex index;
        CTextIndex::Status status = index.Open(m_strDb, m_strRoot);
        if (status == CTextIndex::Status::Ok)
            status = index.Sync();
        QStringList rels;
        if (status == CTextIndex::Status::Ok)
            status = index.Candidates(QStringLiteral("共通の語"), rels);
        if (status == CTextIndex::Status::Ok)
            QCOMPARE(rels.size(), 40);
        else
            QVERIFY(status == CTextIndex::Status::Broken ||
                    status == CTextIndex::Status::OtherVersion);
    }

    // The service rebuilds a damaged file, or one of another format version, and answers from
    // the new one; never a hit missing meanwhile. The other version's lists are well formed
    // but mean other things: here they are those of an earlier text of the same size and time.
    void serviceRebuildsDamage_data() {
        QTest::addColumn<bool>("otherVersion");
        QTest::newRow("not a database") << false;
        QTest::newRow("other format version") << true;
    }
    void serviceRebuildsDamage() {
        QFETCH(bool, otherVersion);
        const QString strText = m_strRoot + QStringLiteral("/x/Content.txt");
        const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        QDir().mkpath(QFileInfo(m_strDb).absolutePath());
        if (otherVersion) {
            WriteText(QStringLiteral("x"), QStringLiteral("前の文章ですね"));
            QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(strText).constData(), times, 0), 0);
            AgeFolders();
            QVERIFY(BuildIndex());
        }
        WriteText(QStringLiteral("x"), QStringLiteral("壊れても大丈夫"));
        QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(strText).constData(), times, 0), 0);
        AgeFolders();
        if (otherVersion) {
            sqlite3* pDb = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(m_strDb).constData(), &pDb), SQLITE_OK);
            sqlite3_stmt* pStmt = nullptr;
            QCOMPARE(sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pStmt, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(pStmt), SQLITE_ROW);
            const QByteArray sql =
                "PRAGMA user_version=" + QByteArray::number(sqlite3_column_int(pStmt, 0) + 1);
            sqlite3_finalize(pStmt);
            QCOMPARE(sqlite3_exec(pDb, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(pDb);
        } else {
            WriteBytes(m_strDb, QByteArray(8192, 'x'));
        }
        CTextIndexService service;
        QSignalSpy finished(&service, &CTextIndexService::buildFinished);
        service.SetRoot(m_strRoot, m_strDb);
        const std::optional<QStringList> meanwhile = service.Candidates(QStringLiteral("大丈夫"));
        QVERIFY(!meanwhile || meanwhile->contains(m_strRoot + "/x"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(service.Candidates(QStringLiteral("大丈夫")), QStringList{m_strRoot + "/x"});
    }

    // A file locked by another process: no answer (the caller reads the files), no rebuild
    // over it.
    void lockedFile() {
        WriteText(QStringLiteral("x"), QStringLiteral("鍵のかかった"));
        QVERIFY(BuildIndex());
        sqlite3* pOther = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_strDb).constData(), &pOther), SQLITE_OK);
        QCOMPARE(sqlite3_exec(pOther, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            CTextIndexService service;
            service.SetRoot(m_strRoot, m_strDb);
            QVERIFY(!service.Candidates(QStringLiteral("鍵")).has_value());
            QVERIFY(!service.IsBuilding());
        }
        sqlite3_exec(pOther, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(pOther);
        CTextIndexService service;
        service.SetRoot(m_strRoot, m_strDb);
        QCOMPARE(service.Candidates(QStringLiteral("鍵")), QStringList{m_strRoot + "/x"});
    }

    // The hit list's rows: every occurrence, the line around it (cut at breaks and to a
    // readable length, never inside a pair), where it stands in that line.
    void hitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("two on a line, one on the next")
            << "前の行\r\nabc語def語\r\n語"
            << "語" << QStringList{"abc語def語", "abc語def語", "語"} << QList<int>{3, 7, 0};
        QTest::newRow("case folded")
            << "x ABC y abc"
            << "abc" << QStringList{"x ABC y abc", "x ABC y abc"} << QList<int>{2, 8};
        const QString strLong = QString(100, u'あ') + QStringLiteral("語") + QString(100, u'い');
        QTest::newRow("long line cut")
            << strLong << "語"
            << QStringList{QString(CHitCollector::kContext, u'あ') + QStringLiteral("語") +
                           QString(CHitCollector::kContext, u'い')}
            << QList<int>{CHitCollector::kContext};
        QString strPairs;
        for (int i = 0; i < 40; ++i)
            strPairs += QStringLiteral("𠮷");
        QTest::newRow("cut beside pairs")
            << strPairs + QStringLiteral("x語x") + strPairs << "語"
            << QStringList{strPairs.right(58) + QStringLiteral("x語x") + strPairs.left(58)}
            << QList<int>{59};
        QTest::newRow("break inside the hit") << "a\r\nb"
                                              << "a\r\nb" << QStringList{"a  b"} << QList<int>{0};
    }
    void hitLines() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, starts);
        QVector<SearchHit> hits;
        CHitCollector::CollectHits(text, CTextMatcher(pattern, false), 7, hits, 1000);
        QCOMPARE(hits.size(), lines.size());
        for (int i = 0; i < hits.size(); ++i) {
            QCOMPARE(hits.at(i).nFolder, 7);
            QCOMPARE(hits.at(i).nOrdinal, i);
            QCOMPARE(hits.at(i).strLine, lines.at(i));
            QCOMPARE(hits.at(i).nLineStart, starts.at(i));
            QCOMPARE(hits.at(i).nLineLength, pattern.size());
        }
    }

    // A build stopped while the folders are still being found and read leaves the old index
    // as it was and nothing half-made; one left to run reports its progress against the
    // whole count and finds folders at every depth.
    void stoppedBuild() {
        WriteText(QStringLiteral("old"), QStringLiteral("古い索引"));
        QVERIFY(BuildIndex());
        const QByteArray before = ReadBytes(m_strDb);
        for (int i = 0; i < 700; ++i)
            WriteText(QStringLiteral("f%1/s%2/t").arg(i % 7).arg(i), QStringLiteral("頁%1").arg(i));
        std::atomic<bool> bStop{true};
        QString strError;
        QVERIFY(!CTextIndex::Build(m_strDb, m_strRoot, {}, &bStop, &strError));
        QCOMPARE(strError, QStringLiteral("stopped"));
        QCOMPARE(ReadBytes(m_strDb), before);
        QCOMPARE(QDir(QFileInfo(m_strDb).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(m_strDb).fileName()});

        std::vector<std::pair<int, int>> steps;
        QVERIFY(CTextIndex::Build(
            m_strDb, m_strRoot,
            [&steps](int nDone, int nTotal) { steps.emplace_back(nDone, nTotal); }, nullptr,
            nullptr));
        QVERIFY(steps.size() >= 2);
        QCOMPARE(steps.back(), std::make_pair(701, 701));
        for (const auto& step : steps)
            QVERIFY(step.second == 0 ? step.first == 0
                                     : step.first <= step.second && step.second == 701);
        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        QCOMPARE(Candidates(index, QStringLiteral("頁699")), (QStringList{"f6/s699/t"}));
        QCOMPARE(Candidates(index, QStringLiteral("古い")), (QStringList{"old"}));
    }

    // Folders the build cannot read: names that are not valid in the file name encoding (two
    // of which decode alike), a folder below such a name, and folders removed by another
    // program while the build reads ahead. Enough folders come first that the readers reuse
    // what they read before. The build ends well, the readable scraps are found through the
    // index, and the others are left to the walk (always candidates, never a crash).
    void unreadableFolders_data() {
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<bool>("vanishing");
        QTest::newRow("names not valid") << true << false;
        QTest::newRow("removed while read") << false << true;
        QTest::newRow("both") << true << true;
    }
    void unreadableFolders() {
        QFETCH(bool, undecodable);
        QFETCH(bool, vanishing);
        const QString strWord = QStringLiteral("共通の語");
        QStringList readable;
        for (int i = 0; i < 2500; ++i) {
            const QString strRel = QStringLiteral("s%1").arg(i, 4, 10, QChar(u'0'));
            WriteText(strRel, strWord + QStringLiteral(" 頁%1 の本文").arg(i));
            readable.append(strRel);
        }
        QStringList removed;
        if (vanishing) {
            for (int i = 0; i < 2500; i += 5)
                removed.append(readable.at(i));
        }
        QStringList odd;
        if (undecodable) {
            const QByteArray root = QFile::encodeName(m_strRoot);
            for (int i = 0; i < 30; ++i) {
                // Pairs whose names differ only in bytes that decode alike.
                const QByteArray name =
                    "bad" + QByteArray::number(i / 2) + (i % 2 ? "\xff\xfe" : "\xfe\xff") + "name";
                QCOMPARE(::mkdir((root + '/' + name).constData(), 0755), 0);
                const QByteArray file = root + '/' + name + "/Content.txt";
                const QByteArray bytes = Utf16Le(strWord);
                const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                QVERIFY(fd >= 0);
                QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())),
                         ssize_t(bytes.size()));
                ::close(fd);
                odd.append(QFile::decodeName(name));
            }
        }

        bool bRemoved = false;
        QString strError;
        const bool bBuilt = CTextIndex::Build(
            m_strDb, m_strRoot,
            [&](int nDone, int) {
                if (bRemoved || nDone == 0)
                    return;
                bRemoved = true;
                for (const QString& strRel : std::as_const(removed))
                    QDir(m_strRoot + u'/' + strRel).removeRecursively();
            },
            nullptr, &strError);
        QVERIFY2(bBuilt, qPrintable(strError));
        QVERIFY(bRemoved);

        CTextIndex index;
        QCOMPARE(index.Open(m_strDb, m_strRoot), CTextIndex::Status::Ok);
        // The check that follows a build tries the unread again and keeps the index.
        QCOMPARE(index.Sync(QString()), CTextIndex::Status::Ok);
        const QStringList candidates = Candidates(index, strWord);
        for (const QString& strRel : std::as_const(readable))
            if (!removed.contains(strRel))
                QVERIFY2(candidates.contains(strRel), qPrintable(strRel));
        for (const QString& strRel : std::as_const(odd))
            QVERIFY2(candidates.contains(strRel), qPrintable(strRel));
        // The unread are candidates of every search; of the read, only the one that holds it.
        QStringList one = Candidates(index, QStringLiteral("頁2499"));
        one.removeIf([&odd](const QString& strRel) { return odd.contains(strRel); });
        QCOMPARE(one, QStringList{"s2499"});
        VerifyCovers(index, strWord, true);
    }

    // A disk that fills while the index is written: the build fails, nothing half-made is
    // left, the old index stays whole and the scrapbook is untouched.
    void fullDisk() {
        for (int i = 0; i < 30; ++i)
            WriteText(QStringLiteral("s%1").arg(i), QStringLiteral("ページ%1の本文").arg(i));
        QVERIFY(BuildIndex());
        const QByteArray before = ReadBytes(m_strDb);
        QString strText;
        for (int i = 0; i < 200000; ++i)
            strText += QChar(0x4E00 + (i * 7919) % 20000);
        WriteText(QStringLiteral("big"), strText);
        const QByteArray content = ReadBytes(m_strRoot + "/big/Content.txt");

        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 256 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString strError;
        const bool bBuilt = CTextIndex::Build(m_strDb, m_strRoot, {}, nullptr, &strError);
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!bBuilt);
        QVERIFY(!strError.isEmpty());
        QCOMPARE(ReadBytes(m_strDb), before);
        QCOMPARE(QDir(QFileInfo(m_strDb).absolutePath()).entryList(QDir::Files),
                 QStringList{QFileInfo(m_strDb).fileName()});
        QCOMPARE(ReadBytes(m_strRoot + "/big/Content.txt"), content);
    }
};

QTEST_GUILESS_MAIN(TestTextIndex)
#include "tst_textindex.moc"
