// The full-text search's walk over the folder tree: order, opening of folders, what is tested,
// the hit and the not-found message.
#include "controls/CPrompt.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree_fixture.h"

#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>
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

struct Call {
    QString strItem;
    bool bWrap;
    bool operator==(const Call& other) const {
        return strItem == other.strItem && bWrap == other.bWrap;
    }
};

} // namespace

namespace QTest {
template <> char* toString(const Call& call) {
    return qstrdup(qPrintable(call.strItem + (call.bWrap ? QStringLiteral(" wrap") : QString())));
}
} // namespace QTest

class TestTreeSearch : public QObject {
    Q_OBJECT

    // Names sort by name in every folder (sort type 2):
    //   a/ a1* a2 b/ b1* c/ c1*     b1*   c (Content.txt unreadable)   d (folder with a text*)
    // * holds the word 語.
    void Build(TreeFixture& fx) {
        for (const QString& strFolder : {QString(), QStringLiteral("a"), QStringLiteral("a/b"),
                                         QStringLiteral("a/b/c"), QStringLiteral("d")}) {
            fx.MakeFolder(strFolder);
            fx.WriteIni(strFolder, 2, 0);
        }
        for (const QString& strScrap :
             {QStringLiteral("a/a1"), QStringLiteral("a/a2"), QStringLiteral("a/b/b1"),
              QStringLiteral("a/b/c/c1"), QStringLiteral("b1"), QStringLiteral("c")})
            fx.MakeScrap(strScrap);
        fx.WriteFile(QStringLiteral("a/a1/Content.txt"), Content(QStringLiteral("一つの語")));
        fx.WriteFile(QStringLiteral("a/a2/Content.txt"), Content(QStringLiteral("ない")));
        fx.WriteFile(QStringLiteral("a/b/b1/Content.txt"), Content(QStringLiteral("語と語")));
        fx.WriteFile(QStringLiteral("a/b/c/c1/Content.txt"), Content(QStringLiteral("語")));
        fx.WriteFile(QStringLiteral("b1/Content.txt"), Content(QStringLiteral("x語")));
        QFile::remove(fx.Path(QStringLiteral("c/Content.txt")));
        QFile::link(fx.Path(QStringLiteral("c/gone.txt")),
                    fx.Path(QStringLiteral("c/Content.txt")));
        fx.WriteFile(QStringLiteral("d/Content.txt"), Content(QStringLiteral("語")));
    }

    // Runs a search whose every hit is refused (-1), so the walk runs to the end; returns the
    // hits offered, in order.
    QList<Call> Walk(TreeFixture& fx, CFolderTreeCtrl* pTree, bool bDown) {
        QList<Call> calls;
        pTree->SetFindHitHandler([&](const QString& strText, bool, bool bHitDown, bool bWrap) {
            if (strText != QStringLiteral("語") || bHitDown != bDown)
                return 0; // makes the test fail below: a hit ends the walk
            calls.append({pTree->GetSelectedPath().mid(fx.Root().size() + 1), bWrap});
            return -1;
        });
        CPrompt::ClearLog();
        const int nResult = pTree->FindText(QStringLiteral("語"), true, bDown);
        if (nResult != 0)
            calls.append({QStringLiteral("a hit was reported"), false});
        return calls;
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }

    void forwardIsPreOrderAndOpensFolders() {
        TreeFixture fx;
        Build(fx);
        CFolderTreeCtrl* pTree = fx.Open();
        QVERIFY(pTree);
        pTree->CollapseAll();
        QVERIFY(!fx.Item(QStringLiteral("a/b/c/c1"))); // not read yet
        pTree->setCurrentItem(pTree->GetRootItem());
        const QList<Call> calls = Walk(fx, pTree, true);
        const QList<Call> expected = {{QStringLiteral("a/a1"), false},
                                      {QStringLiteral("a/b/b1"), false},
                                      {QStringLiteral("a/b/c/c1"), false},
                                      {QStringLiteral("b1"), false},
                                      {QStringLiteral("d"), false}};
        QCOMPARE(calls, expected);
        QCOMPARE(CPrompt::Log(), QStringList{QStringLiteral("'語' が見つかりません。")});
        for (const QString& strFolder :
             {QString(), QStringLiteral("a"), QStringLiteral("a/b"), QStringLiteral("a/b/c")})
            QVERIFY2(fx.Item(strFolder)->isExpanded(), qPrintable(strFolder));
        QVERIFY(pTree->updatesEnabled());
        // The walk does not measure the column at every folder, but it fits the opened
        // (deeper, so wider) rows afterwards.
        QCOMPARE(pTree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QTRY_COMPARE(pTree->columnWidth(0),
                     static_cast<QAbstractItemView*>(pTree)->sizeHintForColumn(0));
    }

    void backwardIsTheExactReverse() {
        TreeFixture fx;
        Build(fx);
        CFolderTreeCtrl* pTree = fx.Open();
        QVERIFY(pTree);
        pTree->CollapseAll();
        pTree->setCurrentItem(fx.Item(QStringLiteral("d")));
        // The start item is tested first and without wrap; every other scrap is entered from
        // below, so its text is searched from the end.
        const QList<Call> calls = Walk(fx, pTree, false);
        const QList<Call> expected = {{QStringLiteral("d"), false},
                                      {QStringLiteral("b1"), true},
                                      {QStringLiteral("a/b/c/c1"), true},
                                      {QStringLiteral("a/b/b1"), true},
                                      {QStringLiteral("a/a1"), true}};
        QCOMPARE(calls, expected);
        QCOMPARE(CPrompt::Log(), QStringList{QStringLiteral("'語' が見つかりません。")});
        QVERIFY(fx.Item(QStringLiteral("a/b/c"))->isExpanded());
    }

    // The item list is walked the same way whether or not the items were on show before.
    void walkFromTheMiddle() {
        TreeFixture fx;
        Build(fx);
        CFolderTreeCtrl* pTree = fx.Open();
        QVERIFY(pTree);
        pTree->ExpandAll();
        pTree->setCurrentItem(fx.Item(QStringLiteral("a/b/b1")));
        QList<Call> calls = Walk(fx, pTree, true);
        QCOMPARE(calls, (QList<Call>{{QStringLiteral("a/b/b1"), false},
                                     {QStringLiteral("a/b/c/c1"), false},
                                     {QStringLiteral("b1"), false},
                                     {QStringLiteral("d"), false}}));
        pTree->setCurrentItem(fx.Item(QStringLiteral("a/b/c/c1")));
        calls = Walk(fx, pTree, false);
        QCOMPARE(calls, (QList<Call>{{QStringLiteral("a/b/c/c1"), false},
                                     {QStringLiteral("a/b/b1"), true},
                                     {QStringLiteral("a/a1"), true}}));
    }

    void hitStopsTheWalk() {
        TreeFixture fx;
        Build(fx);
        CFolderTreeCtrl* pTree = fx.Open();
        QVERIFY(pTree);
        pTree->CollapseAll();
        pTree->setCurrentItem(pTree->GetRootItem());
        QStringList offered;
        bool bDrawn = false;
        pTree->SetFindHitHandler([&](const QString&, bool, bool, bool) {
            offered << pTree->GetSelectedPath();
            bDrawn = bDrawn || pTree->updatesEnabled();
            return offered.size() == 2 ? 3 : -1;
        });
        CPrompt::ClearLog();
        QCOMPARE(pTree->FindText(QStringLiteral("語"), false, true), 1);
        QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("a/b/b1")));
        QVERIFY(!bDrawn); // drawing stays off during the walk
        QVERIFY(pTree->updatesEnabled());
        QVERIFY(CPrompt::Log().isEmpty());
        // Folders past the hit stay as they were.
        QVERIFY(!fx.Item(QStringLiteral("a/b/c"))->isExpanded());
        // An empty text does nothing at all.
        QCOMPARE(pTree->FindText(QString(), false, true), 0);
        QCOMPARE(offered.size(), 2);
        QVERIFY(CPrompt::Log().isEmpty());
    }

    // Without match case only A-Z fold; the hit handler gets the search as it was asked.
    void caseRuleReachesTheFiles() {
        TreeFixture fx;
        fx.WriteIni(QString(), 2, 0);
        fx.MakeScrap(QStringLiteral("s1"));
        fx.WriteFile(QStringLiteral("s1/Content.txt"), Content(QStringLiteral("ＡＢＣ and ABC")));
        CFolderTreeCtrl* pTree = fx.Open();
        QVERIFY(pTree);
        pTree->setCurrentItem(pTree->GetRootItem());
        int nOffers = 0;
        pTree->SetFindHitHandler([&](const QString&, bool, bool, bool) { return nOffers++, 0; });
        QCOMPARE(pTree->FindText(QStringLiteral("abc"), false, true), 1);
        pTree->setCurrentItem(pTree->GetRootItem());
        QCOMPARE(pTree->FindText(QStringLiteral("abc"), true, true), 0);
        QCOMPARE(pTree->FindText(QStringLiteral("ａｂｃ"), false, true), 0);
        QCOMPARE(nOffers, 1);
    }
};

QTEST_MAIN(TestTreeSearch)
#include "tst_tree_search.moc"
