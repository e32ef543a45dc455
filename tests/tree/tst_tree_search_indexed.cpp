// The full-text search through the text index: the same hits in the same order as the walk
// over every item, and the index kept up with the disk.
#include "controls/CPrompt.h"
#include "store/FolderOps.h"
#include "store/ScrapStore.h"
#include "textindex/CTextIndexService.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

QByteArray Content(const QString& strText) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : strText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

class TestTreeSearchIndexed : public QObject {
    Q_OBJECT

    QTemporaryDir m_cache;
    int m_nIndex = 0;

    // Sorted by name (sort type 2) in every folder:
    //   root* / b1* / c (Content.txt a dangling link) / d* (a folder) / z/ a1* a2 b/ b1* c/ c1*
    // * holds the word 語 (a1 twice on two lines).
    void Build(TreeFixture& fx) {
        for (const QString& strFolder : {QStringLiteral("z"), QStringLiteral("z/b"),
                                         QStringLiteral("z/b/c"), QStringLiteral("d")}) {
            fx.MakeFolder(strFolder);
            fx.WriteIni(strFolder, 2, 0);
        }
        for (const QString& strScrap :
             {QStringLiteral("z/a1"), QStringLiteral("z/a2"), QStringLiteral("z/b/b1"),
              QStringLiteral("z/b/c/c1"), QStringLiteral("b1"), QStringLiteral("c")})
            fx.MakeScrap(strScrap);
        fx.WriteIni(QString(), 2, 0);
        fx.WriteFile(QStringLiteral("Content.txt"), Content(QStringLiteral("根の語")));
        fx.WriteFile(QStringLiteral("z/a1/Content.txt"), Content(QStringLiteral("一つの語\r\n語")));
        fx.WriteFile(QStringLiteral("z/a2/Content.txt"), Content(QStringLiteral("ない")));
        fx.WriteFile(QStringLiteral("z/b/b1/Content.txt"), Content(QStringLiteral("語と語")));
        fx.WriteFile(QStringLiteral("z/b/c/c1/Content.txt"), Content(QStringLiteral("語")));
        fx.WriteFile(QStringLiteral("b1/Content.txt"), Content(QStringLiteral("x語")));
        QFile::remove(fx.Path(QStringLiteral("c/Content.txt")));
        QFile::link(fx.Path(QStringLiteral("c/gone.txt")),
                    fx.Path(QStringLiteral("c/Content.txt")));
        fx.WriteFile(QStringLiteral("d/Content.txt"), Content(QStringLiteral("語")));
    }

    // A search whose every hit is refused, so that it runs to the end: the items offered.
    static QStringList Walk(TreeFixture& fx, CFolderTreeCtrl* pTree, const QString& strText,
                            bool bDown) {
        QStringList offered;
        pTree->SetFindHitHandler([&](const QString&, bool, bool, bool bWrap) {
            offered.append(pTree->GetSelectedPath().mid(fx.Root().size()) +
                           (bWrap ? QStringLiteral(" wrap") : QString()));
            return -1;
        });
        if (pTree->FindText(strText, true, bDown) != 0)
            offered.append(QStringLiteral("a hit was reported"));
        return offered;
    }

    std::unique_ptr<CTextIndexService> ReadyIndex(TreeFixture& fx) {
        auto pIndex = std::make_unique<CTextIndexService>();
        QSignalSpy finished(pIndex.get(), &CTextIndexService::buildFinished);
        // Outside the scrapbook, where the program keeps it too.
        pIndex->SetRoot(fx.Root(),
                        m_cache.filePath(QStringLiteral("index-%1.sqlite").arg(++m_nIndex)));
        if (!finished.wait(20000) || !finished.at(0).at(0).toBool())
            return nullptr;
        return pIndex;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }

    // From every item, in both directions, with the tree collapsed or not: the index offers
    // the items the walk offers, in the same order, with the same wrap.
    void sameOrderAsTheWalk_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("expanded");
        for (const QString& strStart :
             {QString(), QStringLiteral("z"), QStringLiteral("z/a1"), QStringLiteral("z/b/b1"),
              QStringLiteral("z/b/c/c1"), QStringLiteral("b1"), QStringLiteral("c"),
              QStringLiteral("d")})
            for (bool bDown : {true, false})
                for (bool bExpanded : {false, true})
                    QTest::addRow("'%s' %s %s", qPrintable(strStart), bDown ? "down" : "up",
                                  bExpanded ? "expanded" : "collapsed")
                        << strStart << bDown << bExpanded;
    }
    void sameOrderAsTheWalk() {
        QFETCH(QString, start);
        QFETCH(bool, down);
        QFETCH(bool, expanded);
        TreeFixture fx;
        Build(fx);
        std::unique_ptr<CTextIndexService> pIndex = ReadyIndex(fx);
        QVERIFY(pIndex);
        QStringList results[2];
        for (int nIndexed = 0; nIndexed < 2; ++nIndexed) {
            CFolderTreeCtrl* pTree = fx.Open();
            QVERIFY(pTree);
            if (expanded)
                pTree->ExpandAll();
            else
                pTree->CollapseAll();
            if (start.isEmpty())
                pTree->setCurrentItem(pTree->GetRootItem());
            else
                QVERIFY(pTree->SelectPath(fx.Path(start)));
            pTree->SetTextIndex(nIndexed ? pIndex.get() : nullptr);
            CPrompt::ClearLog();
            results[nIndexed] = Walk(fx, pTree, QStringLiteral("語"), down);
            QCOMPARE(CPrompt::Log(), QStringList{QStringLiteral("'語' が見つかりません。")});
            QVERIFY(pTree->updatesEnabled());
            fx.Close();
        }
        QCOMPARE(results[1], results[0]);
    }

    // A hit selects the scrap as the walk does and keeps the folders past it closed.
    void hitSelectsTheScrap() {
        TreeFixture fx;
        Build(fx);
        std::unique_ptr<CTextIndexService> pIndex = ReadyIndex(fx);
        QVERIFY(pIndex);
        CFolderTreeCtrl* pTree = fx.Open();
        pTree->CollapseAll();
        pTree->SetTextIndex(pIndex.get());
        pTree->setCurrentItem(fx.Item(QStringLiteral("z/a2")));
        pTree->SetFindHitHandler([](const QString&, bool, bool, bool) { return 0; });
        QCOMPARE(pTree->FindText(QStringLiteral("語と"), true, true), 1);
        QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("z/b/b1")));
        QVERIFY(!fx.Item(QStringLiteral("z/b/c"))->isExpanded());
        QVERIFY(pTree->visualItemRect(pTree->currentItem()).isValid());
    }

    // Texts changed by the program or by another process are found, or no longer found, at
    // the next search.
    void changesAreFound() {
        TreeFixture fx;
        Build(fx);
        std::unique_ptr<CTextIndexService> pIndex = ReadyIndex(fx);
        QVERIFY(pIndex);
        CFolderTreeCtrl* pTree = fx.Open();
        pTree->SetTextIndex(pIndex.get());
        auto find = [&](const QString& strText) {
            pTree->setCurrentItem(pTree->GetRootItem());
            return Walk(fx, pTree, strText, true);
        };
        QCOMPARE(find(QStringLiteral("新しい")), QStringList());
        // Another process edits, adds and removes.
        fx.WriteFile(QStringLiteral("z/a2/Content.txt"), Content(QStringLiteral("新しい文")));
        fx.MakeScrap(QStringLiteral("z/a3"));
        fx.WriteFile(QStringLiteral("z/a3/Content.txt"), Content(QStringLiteral("また新しい")));
        QVERIFY(QDir(fx.Path(QStringLiteral("d"))).removeRecursively());
        pTree->Rebuild(fx.Root());
        QCOMPARE(find(QStringLiteral("新しい")), (QStringList{"/z/a2", "/z/a3"}));
        QCOMPARE(find(QStringLiteral("語")).contains(QStringLiteral("/d")), false);
        // The program saves and renames.
        QVERIFY(WriteContentText(fx.Path(QStringLiteral("z/a2")), QStringLiteral("古い文")));
        QCOMPARE(RenameFolder(fx.Path(QStringLiteral("z/a3")), fx.Path(QStringLiteral("z/a4"))),
                 FolderOpResult::Ok);
        pTree->Rebuild(fx.Root());
        QCOMPARE(find(QStringLiteral("新しい")), QStringList{"/z/a4"});
        QCOMPARE(find(QStringLiteral("古い")), QStringList{"/z/a2"});
    }

    // The index's keys ignore case, so it names scraps holding the word in another case too:
    // a match-case search passes over them as the walk does.
    void matchCasePassesOverOtherCase() {
        TreeFixture fx;
        fx.WriteIni(QString(), 2, 0);
        for (const char* pName : {"p", "q", "r"})
            fx.MakeScrap(QString::fromLatin1(pName));
        fx.WriteFile(QStringLiteral("p/Content.txt"), Content(QStringLiteral("Word")));
        fx.WriteFile(QStringLiteral("q/Content.txt"), Content(QStringLiteral("a word")));
        fx.WriteFile(QStringLiteral("r/Content.txt"), Content(QStringLiteral("WORD")));
        std::unique_ptr<CTextIndexService> pIndex = ReadyIndex(fx);
        QVERIFY(pIndex);
        CFolderTreeCtrl* pTree = fx.Open();
        for (CTextIndexService* pUsed : {static_cast<CTextIndexService*>(nullptr), pIndex.get()}) {
            pTree->SetTextIndex(pUsed);
            pTree->setCurrentItem(pTree->GetRootItem());
            QCOMPARE(Walk(fx, pTree, QStringLiteral("word"), true), QStringList{"/q"});
            pTree->setCurrentItem(pTree->GetRootItem());
            pTree->SetFindHitHandler([](const QString&, bool, bool, bool) { return 0; });
            QCOMPARE(pTree->FindText(QStringLiteral("WORD"), true, true), 1);
            QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("r")));
        }
    }

    // The list of every hit: walk order from the root, one row per occurrence.
    void searchOrderFolders() {
        TreeFixture fx;
        Build(fx);
        std::unique_ptr<CTextIndexService> pIndex = ReadyIndex(fx);
        QVERIFY(pIndex);
        CFolderTreeCtrl* pTree = fx.Open();
        pTree->CollapseAll();
        const QStringList every = pTree->SearchOrderFolders(QStringLiteral("語"));
        pTree->SetTextIndex(pIndex.get());
        const QStringList candidates = pTree->SearchOrderFolders(QStringLiteral("語"));
        QStringList expected;
        for (const char* pRel : {"", "/b1", "/d", "/z/a1", "/z/b/b1", "/z/b/c/c1"})
            expected.append(fx.Root() + QString::fromUtf8(pRel));
        QCOMPARE(candidates, expected);
        // Without the index every item is listed, in the same order.
        QStringList inOrder;
        for (const QString& strPath : every)
            if (expected.contains(strPath))
                inOrder.append(strPath);
        QCOMPARE(inOrder, expected);
        QCOMPARE(every.size(), 11);
    }
};

QTEST_MAIN(TestTreeSearchIndexed)
#include "tst_tree_search_indexed.moc"
