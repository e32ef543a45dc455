// The folder tree as it shows the scrapbook: population, orders, SelectPath, rebuild, expand
// and collapse, the root toggle, the hot item, Scrap.ini written on close, and bad input.
#include "tree_fixture.h"

#include "controls/CommandIds.h"
#include "tree/CFolderItem.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/CPictureButton.h"
#include "tree/FOLDERINFO.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Each slot builds its own TreeFixture, so every case starts from a fresh temporary scrapbook and
// a newly shown pane.
class TestFolderTree : public QObject {
    Q_OBJECT
private slots:
    // Test mode makes QStandardPaths hand out test-specific locations, keeping what the run writes
    // apart from a user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void populationIsOneLevelAhead();
    void emptyScrapbook();
    void compareRecords_data();
    void compareRecords();
    void storedOrders_data();
    void storedOrders();
    void dateOrdersAndUndo();
    void sortCommandOnScrapSortsOnlyIt();
    void selectPath_data();
    void selectPath();
    void selectPathAddsFolderFoundOnDisk();
    void rebuildFollowsDiskAndKeepsSelection();
    void badInputNeverCrashes();
    void scrapIniWrittenOnClose();
    void expandAllCollapseAllAndSetting();
    void rootToggle();
    void selectionChangeOpensAndEnablesButtons();
    void hotItemIsBold();
    void paneLook();
    void markShowsOnTheLabelOnly();
};

void TestFolderTree::populationIsOneLevelAhead() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B/C"));
    fx.MakeScrap(QStringLiteral("A/s1"));
    fx.MakeFolder(QStringLiteral("A/s2/main.JPG")); // a folder of that name makes a scrap too
    fx.MakeFolder(QStringLiteral("Images/inside"));
    fx.MakeFolder(QStringLiteral("A/IMAGES"));
    fx.WriteFile(QStringLiteral("note.txt"), "x");
    CFolderTreeCtrl* pTree = fx.Open();
    QVERIFY(pTree);

    QTreeWidgetItem* pRoot = fx.Item(QString());
    QCOMPARE(pRoot->text(0), QStringLiteral("モヴレル"));
    QCOMPARE(CFolderTreeCtrl::GetItemImage(pRoot), int(CFolderTreeCtrl::IMAGE_ROOT));
    QCOMPARE(pTree->GetItemPath(pRoot), fx.Root());
    // Only A is listed: the file note.txt and the root-level Images folder are left out.
    QCOMPARE(fx.ChildTexts(pRoot), QStringList{QStringLiteral("A")});
    // Before anything is expanded: the root's children exist, their children not yet.
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    // Right after Open, A is an item with no children yet.
    QCOMPARE(pA->childCount(), 0);

    pTree->CollapseAll(); // expands the root: A's children are read, theirs not
    // A holds B, s1 and s2; A/IMAGES is skipped as well, so the Images check ignores case.
    QCOMPARE(pA->childCount(), 3);
    QTreeWidgetItem* pB = fx.Item(QStringLiteral("A/B"));
    QCOMPARE(pB->childCount(), 0);
    QCOMPARE(CFolderTreeCtrl::GetItemImage(fx.Item(QStringLiteral("A/s1"))),
             int(CFolderTreeCtrl::IMAGE_SCRAP));
    QCOMPARE(CFolderTreeCtrl::GetItemImage(fx.Item(QStringLiteral("A/s2"))),
             int(CFolderTreeCtrl::IMAGE_SCRAP));
    QCOMPARE(CFolderTreeCtrl::GetItemImage(pB), int(CFolderTreeCtrl::IMAGE_FOLDER));
    QCOMPARE(pTree->GetItemPath(pB), fx.Path(QStringLiteral("A/B")));

    pA->setExpanded(true);
    // Expanding A reads the children of A's children, so C now appears under B.
    QCOMPARE(fx.ChildTexts(pB), QStringList{QStringLiteral("C")});
}

void TestFolderTree::emptyScrapbook() {
    TreeFixture fx;
    CFolderTreeCtrl* pTree = fx.Open();
    QTreeWidgetItem* pRoot = fx.Item(QString());
    QVERIFY(pRoot);
    QCOMPARE(pRoot->childCount(), 0);
    QCOMPARE(pTree->currentItem(), pRoot);
    // With no children, an empty path falls back to the root itself, while selectPath_data shows
    // that with children it picks the first child.
    QCOMPARE(pTree->SelectPath(QString()), pRoot);
    // Expanding and collapsing an empty tree must keep the root current.
    pTree->ExpandAll();
    pTree->CollapseAll();
    QCOMPARE(pTree->currentItem(), pRoot);
}

void TestFolderTree::compareRecords_data() {
    QTest::addColumn<int>("sortType");
    QTest::addColumn<qint64>("createdA");
    QTest::addColumn<qint64>("createdB");
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<int>("customA");
    QTest::addColumn<int>("customB");
    // sign is the expected sign of CompareFolderInfos(sortType, A, B). In the low-32-bit row the
    // times keep 1 and 0xFFFFFFFF, read as -1, so the difference 1 - (-1) = 2 gives +1.
    QTest::addColumn<int>("sign");
    // Sort type 0 puts the earlier creation first, so 100 against 200 gives a negative result;
    // type 1 reverses it.
    QTest::newRow("date ascending") << 0 << qint64(100) << qint64(200) << "a"
                                    << "b" << 0 << 0 << -1;
    QTest::newRow("date descending") << 1 << qint64(100) << qint64(200) << "a"
                                     << "b" << 0 << 0 << 1;
    // A sort type outside the named ones gives the same descending date order as 1.
    QTest::newRow("other value orders like 1") << 7 << qint64(100) << qint64(200) << "a"
                                               << "b" << 0 << 0 << 1;
    // Only the low 32 bits count, as a signed difference.
    QTest::newRow("low 32 bits") << 0 << qint64(0x100000001LL) << qint64(0xFFFFFFFFLL) << "a"
                                 << "b" << 0 << 0 << 1;
    // Names compare without case: "abc" against "ABD" is decided by c before D, giving -1.
    QTest::newRow("name without case") << 2 << qint64(0) << qint64(0) << "abc"
                                       << "ABD" << 0 << 0 << -1;
    // Names that differ only in case compare equal.
    QTest::newRow("same name other case") << 2 << qint64(0) << qint64(0) << "Abc"
                                          << "aBC" << 0 << 0 << 0;
    // Names from the original platform order by their CP932 codes, not by Unicode: 亜 (889F)
    // before 一 (88EA), half-width kana (one byte) before hiragana, full-width letters before
    // kanji and without case folding.
    QTest::newRow("kanji by CP932") << 2 << qint64(0) << qint64(0) << "亜"
                                    << "一" << 0 << 0 << -1;
    QTest::newRow("hiragana after half-width kana") << 2 << qint64(0) << qint64(0) << "あ"
                                                    << "ｱ" << 0 << 0 << 1;
    QTest::newRow("full-width letter before kanji") << 2 << qint64(0) << qint64(0) << "Ａ"
                                                    << "亜" << 0 << 0 << -1;
    QTest::newRow("full-width letters keep case") << 2 << qint64(0) << qint64(0) << "ａ"
                                                  << "Ａ" << 0 << 0 << 1;
    // Custom order compares nCustomSortID upward: 5 against 2 gives a positive result, whatever
    // the names.
    QTest::newRow("custom") << 3 << qint64(0) << qint64(0) << "a"
                            << "b" << 5 << 2 << 1;
}

void TestFolderTree::compareRecords() {
    QFETCH(int, sortType);
    QFETCH(qint64, createdA);
    QFETCH(qint64, createdB);
    QFETCH(QString, nameA);
    QFETCH(QString, nameB);
    QFETCH(int, customA);
    QFETCH(int, customB);
    QFETCH(int, sign);
    FOLDERINFO a, b;
    a.nCreated = createdA;
    b.nCreated = createdB;
    // Names reach the records only through strPath, under one shared parent, so only the last part
    // differs.
    a.strPath = QStringLiteral("/x/") + nameA;
    b.strPath = QStringLiteral("/x/") + nameB;
    a.nCustomSortID = customA;
    b.nCustomSortID = customB;
    const int nResult = CompareFolderInfos(sortType, &a, &b);
    // Folds the result to -1, 0 or 1, so only its sign is checked, never its size.
    QCOMPARE((nResult > 0) - (nResult < 0), sign);
}

void TestFolderTree::storedOrders_data() {
    QTest::addColumn<int>("sortType");
    QTest::addColumn<QStringList>("expected");
    // Children: "b" (custom 1), "A" (custom 3), "c" (custom 2).
    QTest::newRow("name") << 2 << QStringList{"A", "b", "c"};
    QTest::newRow("custom") << 3 << QStringList{"b", "c", "A"};
}

void TestFolderTree::storedOrders() {
    QFETCH(int, sortType);
    QFETCH(QStringList, expected);
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("F/b"));
    fx.MakeFolder(QStringLiteral("F/A"));
    fx.MakeFolder(QStringLiteral("F/c"));
    // F's file sets the order of its children, and each child's file gives the custom ID that
    // order 3 uses.
    fx.WriteIni(QStringLiteral("F"), sortType, 0);
    fx.WriteIni(QStringLiteral("F/b"), 1, 1);
    fx.WriteIni(QStringLiteral("F/A"), 1, 3);
    fx.WriteIni(QStringLiteral("F/c"), 1, 2);
    CFolderTreeCtrl* pTree = fx.Open();
    // CollapseAll expands the root, which reads F's children; F itself stays unexpanded.
    pTree->CollapseAll();
    // Ordered as soon as they are read, before F is expanded.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("F"))), expected);
}

void TestFolderTree::dateOrdersAndUndo() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("old"));
    // Waits for a new second between folders, so their creation times differ and the date orders
    // are fixed.
    TreeFixture::NextSecond();
    fx.MakeFolder(QStringLiteral("mid"));
    TreeFixture::NextSecond();
    fx.MakeFolder(QStringLiteral("new"));
    CFolderTreeCtrl* pTree = fx.Open();
    QTreeWidgetItem* pRoot = fx.Item(QString());
    // The root's default order: newest first.
    QCOMPARE(fx.ChildTexts(pRoot), (QStringList{"new", "mid", "old"}));

    // Commands act on the current item, here the root and its children.
    pTree->setCurrentItem(pRoot);
    CCmdUI ui(ID_TREE_UNDO_ORDER);
    // OnUpdate returns true when it handles the command; undo starts disabled because no order has
    // been changed yet.
    QVERIFY(pTree->OnUpdate(ID_TREE_UNDO_ORDER, ui));
    QVERIFY(!ui.m_bEnabled);
    pTree->OnCommand(ID_TREE_SORT_DATE_ASC);
    QCOMPARE(fx.ChildTexts(pRoot), (QStringList{"old", "mid", "new"}));
    CCmdUI radio(ID_TREE_SORT_DATE_ASC);
    pTree->OnUpdate(ID_TREE_SORT_DATE_ASC, radio);
    // The chosen order shows as checked in its menu entry.
    QCOMPARE(radio.m_nCheck, 1);
    pTree->OnCommand(ID_TREE_SORT_NAME);
    // Name order is plain alphabetical: mid, new, old.
    QCOMPARE(fx.ChildTexts(pRoot), (QStringList{"mid", "new", "old"}));

    // One level of undo: back to the order before the last change.
    pTree->OnCommand(ID_TREE_UNDO_ORDER);
    QCOMPARE(fx.ChildTexts(pRoot), (QStringList{"old", "mid", "new"}));
    // After the single undo there is nothing left: the command is disabled again and no undo item
    // remains.
    pTree->OnUpdate(ID_TREE_UNDO_ORDER, ui);
    QVERIFY(!ui.m_bEnabled);
    QCOMPARE(pTree->GetUndoItem(), nullptr);
}

void TestFolderTree::sortCommandOnScrapSortsOnlyIt() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("s"));
    // Opening with a path selects that scrap, so the sort command targets it rather than the root.
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("s")));
    QTreeWidgetItem* pScrap = fx.Item(QStringLiteral("s"));
    QCOMPARE(pTree->currentItem(), pScrap);
    pTree->OnCommand(ID_TREE_SORT_NAME);
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(pScrap)->nSortType, 2);
    // The root keeps its default newest-first order, type 1.
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(fx.Item(QString()))->nSortType, 1);
    fx.Close();
    // Close writes the scrap's new file whole, SortType=2 and CustomSortID=1, with CRLF line ends
    // as IniBytes builds them.
    QCOMPARE(fx.ReadFile(QStringLiteral("s/Scrap.ini")), TreeFixture::IniBytes(2, 1));
}

void TestFolderTree::selectPath_data() {
    QTest::addColumn<QString>("path");     // "@" stands for the root path
    QTest::addColumn<QString>("expected"); // relative path of the selected item; "-" none
    // An empty path does not select the root but its first child, A.
    QTest::newRow("empty selects the first child") << ""
                                                   << "A";
    // The root itself is never returned, and the selection stays as it was.
    QTest::newRow("root itself") << "@"
                                 << "-";
    QTest::newRow("root with slash") << "@/"
                                     << "-";
    QTest::newRow("nested") << "@/A/B"
                            << "A/B";
    QTest::newRow("trailing slash") << "@/A/B/"
                                    << "A/B";
    // Components match without case, so a/b finds A/B.
    QTest::newRow("without case") << "@/a/b"
                                  << "A/B";
    // One missing component fails the whole walk.
    QTest::newRow("missing component") << "@/A/none/B"
                                       << "-";
    QTest::newRow("outside the root") << "/elsewhere/A"
                                      << "-";
    // Starts with the root's text but names a sibling folder, so it lies outside the root.
    QTest::newRow("sibling of the root") << "@x/A"
                                         << "-";
    // Neither a file nor an Images folder becomes an item, so both fail like missing paths.
    QTest::newRow("a file is no node") << "@/A/file.txt"
                                       << "-";
    QTest::newRow("images folder is no node") << "@/A/Images"
                                              << "-";
}

void TestFolderTree::selectPath() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B"));
    fx.MakeFolder(QStringLiteral("A/Images"));
    fx.WriteFile(QStringLiteral("A/file.txt"), "x");
    CFolderTreeCtrl* pTree = fx.Open();
    // The root is made current first, so the failing rows can check that the selection did not
    // move.
    pTree->setCurrentItem(fx.Item(QString()));
    // Turns "@" into the absolute root path, keeping the rows free of the temporary directory's
    // name.
    path.replace(QStringLiteral("@"), fx.Root());
    QTreeWidgetItem* pFound = pTree->SelectPath(path);
    if (expected == QStringLiteral("-")) {
        QCOMPARE(pFound, nullptr);
        QCOMPARE(pTree->currentItem(), fx.Item(QString())); // selection unchanged
    } else {
        QVERIFY(pFound);
        QCOMPARE(pTree->GetItemPath(pFound), fx.Path(expected));
        QCOMPARE(pTree->currentItem(), pFound);
    }
}

void TestFolderTree::selectPathAddsFolderFoundOnDisk() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/x"));
    // y is made a second later than x, so A's default order puts y first.
    TreeFixture::NextSecond();
    fx.MakeFolder(QStringLiteral("A/y"));
    CFolderTreeCtrl* pTree = fx.Open();
    // Expanding the root reads A's children.
    pTree->CollapseAll();
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("A"))), (QStringList{"y", "x"}));
    // Made by someone else after the tree was built (a scrap handed over by a second start).
    fx.MakeScrap(QStringLiteral("A/aaa"));
    fx.MakeFolder(QStringLiteral("A/aaa/sub"));
    // SelectPath finds aaa on disk though the tree has no item for it, then adds and selects it.
    QTreeWidgetItem* pNew = pTree->SelectPath(fx.Path(QStringLiteral("A/aaa")));
    QVERIFY(pNew);
    // Being the newest, aaa goes first under A's newest-first order.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("A"))), (QStringList{"aaa", "y", "x"}));
    QCOMPARE(CFolderTreeCtrl::GetItemImage(pNew), int(CFolderTreeCtrl::IMAGE_SCRAP));
    // The added item has its own children read at once, so sub shows without expanding aaa.
    QCOMPARE(fx.ChildTexts(pNew), QStringList{"sub"});
    // The walk renumbers the children it passes before it adds the new one.
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(fx.Item(QStringLiteral("A/y")))->nCustomSortID, 1);
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(fx.Item(QStringLiteral("A/x")))->nCustomSortID, 2);
}

void TestFolderTree::rebuildFollowsDiskAndKeepsSelection() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B"));
    fx.MakeFolder(QStringLiteral("C"));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("A/B")));
    // Opening with A/B selects it.
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("A/B")));
    QDir(fx.Path(QStringLiteral("C"))).removeRecursively();
    fx.MakeFolder(QStringLiteral("D"));
    // F5 rebuilds the tree from the disk: C is gone, D appears and A/B stays selected.
    QTest::keyClick(pTree, Qt::Key_F5);
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("A/B")));
    QVERIFY(fx.Item(QStringLiteral("D")));
    QVERIFY(!fx.Item(QStringLiteral("C")));
    // The rebuild leaves no marks behind.
    QVERIFY(pTree->GetMarks().isEmpty());
    // A given path wins over the selection.
    pTree->Rebuild(fx.Path(QStringLiteral("D")));
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("D")));
}

void TestFolderTree::badInputNeverCrashes() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B/C"));
    fx.MakeFolder(QStringLiteral("J/K"));
    // J's Scrap.ini is 70 bytes of broken sections and values, starting with a zero byte that the
    // explicit size keeps; A's is 5000 opening brackets.
    fx.WriteFile(QStringLiteral("J/Scrap.ini"),
                 QByteArray("\x00\xFF[SortType\r\nSortType=abc\r\n=\r\n[[]]\n\n[CustomSortID]"
                            "CustomSortID=99999999999999\r\n",
                            70));
    fx.WriteFile(QStringLiteral("A/Scrap.ini"), QByteArray(5000, '['));
    // Opening must cope with both files.
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    // The folder vanishes while the tree shows it: expanding, selecting and sorting go on.
    QDir(fx.Path(QStringLiteral("A"))).removeRecursively();
    // The item for A outlives its folder until the next rebuild.
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    QVERIFY(pA);
    pA->setExpanded(true);
    pTree->setCurrentItem(pA);
    pTree->OnCommand(ID_TREE_SORT_NAME);
    pTree->ExpandAll();
    // A path below the vanished folder finds nothing.
    QCOMPARE(pTree->SelectPath(fx.Path(QStringLiteral("A/B/C/gone"))), nullptr);
    // F5 brings it back in line.
    QTest::keyClick(pTree, Qt::Key_F5);
    // After F5 the vanished A is dropped, and J, with its broken file, remains.
    QVERIFY(!fx.Item(QStringLiteral("A")));
    QVERIFY(fx.Item(QStringLiteral("J")));
    fx.Close();
    QVERIFY(!fx.Exists(QStringLiteral("A"))); // a record of a vanished folder creates nothing
}

void TestFolderTree::scrapIniWrittenOnClose() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("F/x"));
    fx.MakeFolder(QStringLiteral("G"));
    // F gets SortType 7, a value outside the named orders, with custom ID 4.
    fx.WriteIni(QStringLiteral("F"), 7, 4);
    // Other lines of an existing file stay as they are.
    fx.WriteFile(QStringLiteral("F/x/Scrap.ini"),
                 "; kept\r\n[Other]\r\nKey=1\r\n[SortType]\r\nSortType=2\r\n");
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    pTree->setCurrentItem(fx.Item(QStringLiteral("F/x")));
    // OnCommand reports the sort command as handled.
    QVERIFY(pTree->OnCommand(ID_TREE_SORT_DATE_ASC));
    // Nothing is written while the items live.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/x/Scrap.ini")),
             QByteArray("; kept\r\n[Other]\r\nKey=1\r\n[SortType]\r\nSortType=2\r\n"));
    fx.Close();
    // Only what was changed here is written; folders left as they were get no file.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/x/Scrap.ini")),
             QByteArray("; kept\r\n[Other]\r\nKey=1\r\n[SortType]\r\nSortType=0\r\n"));
    // F's file is left byte for byte as written, 7 included, because F was not changed.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/Scrap.ini")), TreeFixture::IniBytes(7, 4));
    // Neither the untouched root nor G gains a Scrap.ini.
    QVERIFY(!fx.Exists(QStringLiteral("Scrap.ini")));
    QVERIFY(!fx.Exists(QStringLiteral("G/Scrap.ini")));
}

void TestFolderTree::expandAllCollapseAllAndSetting() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B/C/D"));
    fx.MakeFolder(QStringLiteral("E/F"));
    {
        // The settings object lives in its own block, so the stored value is written out before
        // Open reads it.
        QSettings settings(QStringLiteral("コヴレーン"), QStringLiteral("モヴレル"));
        settings.setValue(QStringLiteral("SETTING/TREECTRL/IsExpandAll"), 0);
    }
    CFolderTreeCtrl* pTree = fx.Open();
    // The pane starts from the stored value, 0.
    QCOMPARE(pTree->IsExpandAll(), 0);
    pTree->OnCommand(ID_TREE_MENU_EXPAND_ALL);
    // Expand all sets the setting to 1 and expands every level, creating D under C.
    QCOMPARE(pTree->IsExpandAll(), 1);
    // Every folder that has children is expanded, down to C.
    for (const char* strRel : {"", "A", "A/B", "A/B/C", "E"})
        QVERIFY2(fx.Item(QString::fromUtf8(strRel))->isExpanded(), strRel);
    QVERIFY(fx.Item(QStringLiteral("A/B/C/D")));

    pTree->setCurrentItem(fx.Item(QString()));
    // Collapse all, with the root current, keeps the root open and closes every level under it.
    pTree->OnCommand(ID_TREE_MENU_COLLAPSE_ALL);
    QCOMPARE(pTree->IsExpandAll(), 0);
    QVERIFY(fx.Item(QString())->isExpanded());
    for (const char* strRel : {"A", "A/B", "A/B/C", "E"})
        QVERIFY2(!fx.Item(QString::fromUtf8(strRel))->isExpanded(), strRel);
    // Expanding again before Close makes 1 the value found in the settings afterwards.
    pTree->OnCommand(ID_TREE_MENU_EXPAND_ALL);
    fx.Close();
    QSettings settings(QStringLiteral("コヴレーン"), QStringLiteral("モヴレル"));
    QCOMPARE(settings.value(QStringLiteral("SETTING/TREECTRL/IsExpandAll")).toInt(), 1);
}

void TestFolderTree::rootToggle() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/B"));
    fx.MakeFolder(QStringLiteral("C/D"));
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QWidget* pViewport = pTree->viewport();
    // A point on the root's label, taken once and reused for both clicks.
    const QPoint ptRoot = fx.LabelPoint(fx.Item(QString()));
    // The first click after expand all collapses the root's children.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, ptRoot);
    // The toggle reads 0 after collapsing, and the root stays open and current.
    QCOMPARE(pTree->GetRootToggle(), 0);
    QVERIFY(!fx.Item(QStringLiteral("A"))->isExpanded());
    QVERIFY(!fx.Item(QStringLiteral("C"))->isExpanded());
    QVERIFY(fx.Item(QString())->isExpanded());
    QCOMPARE(pTree->currentItem(), fx.Item(QString()));
    // A second click on the same point reopens A and C and sets the toggle back to 1.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, ptRoot);
    QCOMPARE(pTree->GetRootToggle(), 1);
    QVERIFY(fx.Item(QStringLiteral("A"))->isExpanded());
    QVERIFY(fx.Item(QStringLiteral("C"))->isExpanded());
    // Right of the label is no hit on the root.
    QTest::mouseClick(pViewport, Qt::LeftButton, {}, QPoint(pViewport->width() - 5, ptRoot.y()));
    // The toggle stays 1 after that click.
    QCOMPARE(pTree->GetRootToggle(), 1);
}

void TestFolderTree::selectionChangeOpensAndEnablesButtons() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("s"));
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    // The spy starts after CollapseAll, so only the selections made below are counted.
    QSignalSpy opened(pTree, &CFolderTreeCtrl::selectionOpened);
    CLeftView* pView = fx.View();
    pTree->setCurrentItem(fx.Item(QString()));
    QCOMPARE(opened.count(), 1);
    // With the root selected, Delete and Rename are disabled.
    QVERIFY(!pView->GetDeleteButton()->isEnabled());
    QVERIFY(!pView->GetRenameButton()->isEnabled());
    // Clicking the scrap's label selects and opens it and enables both buttons.
    QTest::mouseClick(pTree->viewport(), Qt::LeftButton, {},
                      fx.LabelPoint(fx.Item(QStringLiteral("s"))));
    QCOMPARE(opened.count(), 2);
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("s")));
    QVERIFY(pView->GetDeleteButton()->isEnabled());
    QVERIFY(pView->GetRenameButton()->isEnabled());
    // Keys move the caret, which opens the item too.
    QTest::keyClick(pTree, Qt::Key_Up);
    QCOMPARE(opened.count(), 3);
    // Up from the scrap lands on the root, the only item above it.
    QCOMPARE(pTree->currentItem(), fx.Item(QString()));
}

void TestFolderTree::hotItemIsBold() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A"));
    fx.MakeFolder(QStringLiteral("B"));
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    QTreeWidgetItem* pB = fx.Item(QStringLiteral("B"));
    // Moving over A's label makes it the hot item; QTRY_COMPARE waits for the hover events to
    // arrive.
    QTest::mouseMove(pTree->viewport(), fx.LabelPoint(pA));
    QTRY_COMPARE(pTree->GetHotItem(), pA);
    QVERIFY(pA->font(0).bold());
    QTest::mouseMove(pTree->viewport(), fx.LabelPoint(pB));
    QTRY_COMPARE(pTree->GetHotItem(), pB);
    // Only the current hot item is bold, so A loses its bold as B gains it.
    QVERIFY(!pA->font(0).bold());
    QVERIFY(pB->font(0).bold());
    // A point near the bottom of the viewport, below the three rows, has no item, so the hot item
    // is cleared.
    QTest::mouseMove(pTree->viewport(), QPoint(20, pTree->viewport()->height() - 3));
    QTRY_COMPARE(pTree->GetHotItem(), nullptr);
}

void TestFolderTree::paneLook() {
    TreeFixture fx;
    fx.Open();
    CLeftView* pView = fx.View();
    // The three buttons sit in a row at fixed places, each 29 pixels high and 3 from the top.
    QCOMPARE(pView->GetNewFolderButton()->geometry(), QRect(3, 3, 89, 29));
    QCOMPARE(pView->GetDeleteButton()->geometry(), QRect(97, 3, 67, 29));
    QCOMPARE(pView->GetRenameButton()->geometry(), QRect(169, 3, 78, 29));
    // The tree is inset 5 pixels at each side and starts 40 pixels down, under the buttons.
    QCOMPARE(fx.Tree()->geometry(), QRect(5, 40, pView->width() - 10, pView->height() - 40));
    const QImage image = pView->grab().toImage();
    const int nW = image.width(), nH = image.height();
    // Expected colors of the band, its frame and the white area inside it.
    const QRgb gray = qRgb(128, 128, 128), frame = qRgb(164, 164, 164), white = qRgb(255, 255, 255);
    struct {
        int x, y;
        QRgb rgb;
    } const probes[] = {
        {1, 1, gray},         {95, 20, gray},          {nW - 1, 35, gray},      // the band
        {0, 36, frame},       {nW - 1, nH - 1, frame}, {2, nH - 1, frame},      // its frame
        {2, 38, white},       {4, 100, white},         {nW - 3, nH - 2, white}, // white inside
        {5, 40 + 200, white}, {nW - 6, 40, white}, // the tree: no frame
    };
    // On failure the message gives the probe's place and the actual pixel in hexadecimal, padded
    // to 8 digits.
    for (const auto& probe : probes)
        QVERIFY2(image.pixel(probe.x, probe.y) == probe.rgb,
                 qPrintable(QStringLiteral("(%1,%2) is %3")
                                .arg(probe.x)
                                .arg(probe.y)
                                .arg(image.pixel(probe.x, probe.y), 8, 16)));
}

void TestFolderTree::markShowsOnTheLabelOnly() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("F/a"));
    // The long sibling widens the column, leaving room right of the short label where a whole-row
    // mark would show.
    fx.MakeFolder(QStringLiteral("F/a long name that widens the column"));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("F/a")));
    QTreeWidgetItem* pItem = pTree->currentItem();
    QCOMPARE(pTree->GetItemPath(pItem), fx.Path(QStringLiteral("F/a")));
    QVERIFY(pItem->isSelected());
    // Lets pending paint work finish before the viewport is grabbed.
    QApplication::processEvents();
    const QImage image = pTree->viewport()->grab().toImage();
    const QRect rc = pTree->visualItemRect(pItem);
    const QRgb active = pTree->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb inactive = pTree->palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
    const QRgb base = pTree->palette().color(QPalette::Base).rgb();
    const int nY = rc.top() + 2; // above the text's glyphs
    const int nLabelLeft = rc.left() + pTree->iconSize().width() + 8;
    const QRgb label = image.pixel(nLabelLeft, nY);
    // Either highlight color passes, since which one is used depends on whether the window is
    // active.
    QVERIFY(label == active || label == inactive);
    QCOMPARE(image.pixel(rc.left() - 2, nY), base);  // the indent
    QCOMPARE(image.pixel(rc.left() + 2, nY), base);  // the picture's margin
    QCOMPARE(image.pixel(rc.right() - 4, nY), base); // right of the short label
}

// Creates the application and runs every private slot as a test, with each _data slot feeding the
// rows of its test.
QTEST_MAIN(TestFolderTree)
#include "tst_folder_tree.moc"
