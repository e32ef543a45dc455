// Editing the scrapbook from the folder tree, driven through the real widget: marks, new folder,
// rename (and its refusals), delete to the trash or for good, move up and down, the context
// menu's rules, and drag and drop into a folder and among siblings.
#include "tree_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/FOLDERINFO.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace {

QMessageBox::StandardButton g_answer = QMessageBox::Yes;

// Asks the tree's own update handler whether a command would be enabled in the current state, the
// way a menu or button would: it fills a CCmdUI for the ID and reads back m_bEnabled.
bool Enabled(CFolderTreeCtrl* pTree, int nID) {
    CCmdUI ui(nID);
    pTree->OnUpdate(nID, ui);
    return ui.m_bEnabled;
}

// Clicks at the item's label point in the viewport, so the click lands on the text rather than on
// the indentation or the expand arrow; mods carries Ctrl or Shift for the marking rules.
void Click(TreeFixture& fx, QTreeWidgetItem* pItem, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(fx.Tree()->viewport(), Qt::LeftButton, mods, fx.LabelPoint(pItem));
}

// Types a name into the open label edit box and commits it.
void TypeLabel(CFolderTreeCtrl* pTree, const QString& strText) {
    // The edit box is looked up as a child of the viewport. If none is open, QVERIFY returns from
    // this helper only, but the failure is still recorded for the running test.
    auto* pEdit = pTree->viewport()->findChild<QLineEdit*>();
    QVERIFY(pEdit);
    pEdit->setText(strText);
    QTest::keyClick(pEdit, Qt::Key_Return);
    // The commit and the rename are queued behind the key.
    QTRY_VERIFY(!pTree->IsEditingLabel());
    // One more round of events, so that anything the rename itself posts has run before the caller
    // looks at the disk or the item.
    QApplication::processEvents();
}

// Drags from one item to another with the mouse and drops there.
void Drag(TreeFixture& fx, QTreeWidgetItem* pFrom, QTreeWidgetItem* pTo,
          Qt::KeyboardModifiers dropMods = {}) {
    // Press, then a move past the start distance to begin the tree's drag, then a move onto the
    // target so that the hover code picks the drop target and cursor, then a release with dropMods
    // (Ctrl for a copy).
    QWidget* pViewport = fx.Tree()->viewport();
    const QPoint ptFrom = fx.LabelPoint(pFrom);
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    // Two pixels past QApplication::startDragDistance, so the move is surely beyond the threshold
    // wherever the threshold is set.
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, QApplication::startDragDistance() + 2));
    const QPoint ptTo = fx.LabelPoint(pTo);
    QTest::mouseMove(pViewport, ptTo);
    QTest::mouseRelease(pViewport, Qt::LeftButton, dropMods, ptTo);
}

} // namespace

// Qt Test runs initTestCase once, then init before each private slot in declaration order; each
// *_data slot feeds rows to the slot of the same name without the suffix. Every test builds its
// own TreeFixture, so no folders carry over from one test to the next.
class TestFolderTreeEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Test mode sends QStandardPaths to test locations; deleteToTrashOrForGood looks for its
        // trashed folders under the test-mode GenericDataLocation.
        QStandardPaths::setTestModeEnabled(true);
        // Every question CPrompt would ask is answered with g_answer and no window appears; the
        // tests then read CPrompt::Log to see which questions were asked.
        CPrompt::SetAnswerer([](const QString&, QMessageBox::StandardButtons) { return g_answer; });
    }
    void init() {
        // Reset before each test, so a test that answers No, or that leaves entries in the log,
        // does not affect the next one.
        g_answer = QMessageBox::Yes;
        CPrompt::ClearLog();
    }

    void marksByMouseAndKeys();
    void newFolder();
    void renameRenamesAndRepaths();
    void renameRefusals_data();
    void renameRefusals();
    void rootCannotBeRenamedOrDeleted();
    void deleteToTrashOrForGood();
    void deleteFolderWithItsMarkedChild();
    void moveUpDown();
    void contextMenuRules();
    void dropIntoFolderMoves();
    void dropWithCtrlCopies();
    void dropIntoUnreadFolder_data();
    void dropIntoUnreadFolder();
    void dropRefusals_data();
    void dropRefusals();
    void dropOnVanishedTargetNamesIt_data();
    void dropOnVanishedTargetNamesIt();
    void reorderByDrag();
    void dragCancels_data();
    void dragCancels();
    void dragRestingOnFolderExpandsIt();
    void dragNearTopEdgeScrolls();
    void dragPictureIsPaintedInTheTree();
};

void TestFolderTreeEdit::marksByMouseAndKeys() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/a1/deep"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.MakeFolder(QStringLiteral("C"));
    fx.MakeFolder(QStringLiteral("D"));
    fx.WriteIni(QString(), 2, 0); // root's children by name: A, B, C, D
    // Open with no path: root's children are A to D, and A holds a1 which holds deep.
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    QTreeWidgetItem* pB = fx.Item(QStringLiteral("B"));
    QTreeWidgetItem* pC = fx.Item(QStringLiteral("C"));
    QTreeWidgetItem* pD = fx.Item(QStringLiteral("D"));

    // A plain click makes one mark and moves the caret there.
    Click(fx, pB);
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pB});
    QCOMPARE(pTree->currentItem(), pB);
    Click(fx, pD, Qt::ControlModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{pB, pD}));
    QVERIFY(pD->isSelected());
    // Ctrl-clicks toggle the clicked item in and out of the marks; B is unmarked again by the next
    // one.
    QCOMPARE(pTree->currentItem(), pB); // Ctrl leaves the caret
    Click(fx, pB, Qt::ControlModifier);
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pD});
    // An item of another folder does not join.
    pA->setExpanded(true);
    // a1's parent is A, not the root, so it may not join D's marks and the list stays as it was.
    Click(fx, fx.Item(QStringLiteral("A/a1")), Qt::ControlModifier);
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pD});

    // Shift extends from the caret over every visible row in between.
    Click(fx, pB);
    Click(fx, pD, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{pB, pC, pD}));
    // A plain key clears the marks.
    QTest::keyClick(pTree, Qt::Key_Down);
    QVERIFY(pTree->GetMarks().isEmpty());
    // After Down the caret has left B; B may stay selected only if it is still the caret's item.
    QVERIFY(!pB->isSelected() || pTree->currentItem() == pB);

    // Shift+Down from an expanded folder marks its child; the walk then stops at the next
    // sibling of the folder, which does not share the child's parent.
    Click(fx, pA);
    QTest::keyClick(pTree, Qt::Key_Down);
    QTest::keyClick(pTree, Qt::Key_Up); // keys clear the marks; the caret is on A
    QCOMPARE(pTree->currentItem(), pA);
    QVERIFY(pTree->GetMarks().isEmpty());
    QTest::keyClick(pTree, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{pA, fx.Item(QStringLiteral("A/a1"))}));
    // a1 is collapsed, so the next visible row is B, whose parent is the root and not A; the walk
    // stops there and the marks are unchanged.
    QTest::keyClick(pTree, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{pA, fx.Item(QStringLiteral("A/a1"))}));
    // From a marked sibling the walk marks everything visible in between, children included.
    Click(fx, pB);
    // The marks come back in tree order (A, a1, B), not in the order of the clicks.
    Click(fx, pA, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{pA, fx.Item(QStringLiteral("A/a1")), pB}));
    // Shift+Left is a plain Left: no extension, the marks go.
    QTest::keyClick(pTree, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(pTree->GetMarks().isEmpty());
}

void TestFolderTreeEdit::newFolder() {
    TreeFixture fx;
    // The default name and its _1 form are already taken, so the button has to choose the _2 form.
    fx.MakeFolder(QStringLiteral("F/新しいフォルダ"));
    fx.MakeFolder(QStringLiteral("F/新しいフォルダ_1"));
    fx.MakeScrap(QStringLiteral("F/s"));
    // Opening at F makes F the selection the button acts on, so the new folder becomes F's child.
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("F")));
    pTree->CollapseAll();
    // Through the pane's button, as a user would.
    QTest::mouseClick(fx.View()->findChild<QWidget*>(QStringLiteral("NewFolderButton")),
                      Qt::LeftButton);
    QVERIFY(fx.Exists(QStringLiteral("F/新しいフォルダ_2")));
    QTreeWidgetItem* pNew = pTree->currentItem();
    QCOMPARE(pTree->GetItemPath(pNew), fx.Path(QStringLiteral("F/新しいフォルダ_2")));
    QCOMPARE(pNew->parent(), fx.Item(QStringLiteral("F")));
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pNew});
    QVERIFY(pTree->IsEditingLabel()); // straight into renaming
    // The typed name renames the fresh folder on disk and on its item.
    TypeLabel(pTree, QStringLiteral("記事"));
    QVERIFY(fx.Exists(QStringLiteral("F/記事")));
    QCOMPARE(pNew->text(0), QStringLiteral("記事"));

    // With a scrap selected the folder goes to the root, last.
    pTree->SelectPath(fx.Path(QStringLiteral("F/s")));
    // The command behaves like the button; with a scrap (F/s) selected, the new folder goes under
    // the root and comes last among its children.
    pTree->OnCommand(ID_TREE_NEW_FOLDER);
    QVERIFY(fx.Exists(QStringLiteral("新しいフォルダ")));
    QTreeWidgetItem* pRoot = fx.Item(QString());
    QCOMPARE(pTree->currentItem(), pRoot->child(pRoot->childCount() - 1));
    // Escape cancels the edit, and the folder keeps its default name.
    QTest::keyClick(pTree->viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
    QCOMPARE(pTree->currentItem()->text(0), QStringLiteral("新しいフォルダ"));
}

void TestFolderTreeEdit::renameRenamesAndRepaths() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("F/G/s"));
    // A scrap two levels down, so the rename has to move a whole subtree.
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("F/G/s")));
    pTree->ExpandAll();
    pTree->SelectPath(fx.Path(QStringLiteral("F")));
    // F2 opens the label editor on the caret's item, here F.
    QTest::keyClick(pTree, Qt::Key_F2);
    TypeLabel(pTree, QStringLiteral("F2"));
    QVERIFY(fx.Exists(QStringLiteral("F2/G/s/Main.jpg")));
    QVERIFY(!fx.Exists(QStringLiteral("F")));
    QCOMPARE(fx.Item(QStringLiteral("F2"))->text(0), QStringLiteral("F2"));
    // Every item below points into the renamed folder.
    QCOMPARE(pTree->GetItemPath(fx.Item(QStringLiteral("F2/G/s"))),
             fx.Path(QStringLiteral("F2/G/s")));
    // A rename that succeeds asks nothing.
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestFolderTreeEdit::renameRefusals_data() {
    QTest::addColumn<QString>("name");
    // Each row is a name the rename must refuse with exactly one prompt: invalid names, a name
    // that is already taken and a reserved name.
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("slash") << "x/y";
    QTest::newRow("existing sibling") << "other";
    QTest::newRow("images folder") << "images";
}

void TestFolderTreeEdit::renameRefusals() {
    QFETCH(QString, name);
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("F/sub"));
    fx.MakeFolder(QStringLiteral("other/keep"));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("F")));
    // The command edits F, which is selected because the tree was opened at it.
    pTree->OnCommand(ID_TREE_RENAME);
    TypeLabel(pTree, name);
    QCOMPARE(CPrompt::Log().size(), 1);
    QVERIFY(fx.Exists(QStringLiteral("F/sub")));
    QVERIFY(fx.Exists(QStringLiteral("other/keep")));
    // Exactly F and other remain at the root, so no refused name left a folder behind.
    QCOMPARE(QDir(fx.Root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    // The label falls back to the old name and the selection stays on F.
    QCOMPARE(fx.Item(QStringLiteral("F"))->text(0), QStringLiteral("F"));
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("F")));
}

void TestFolderTreeEdit::rootCannotBeRenamedOrDeleted() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A"));
    CFolderTreeCtrl* pTree = fx.Open();
    // The root is the caret's item: both the commands and the keys must refuse it.
    pTree->setCurrentItem(fx.Item(QString()));
    QVERIFY(!Enabled(pTree, ID_TREE_RENAME));
    QVERIFY(!Enabled(pTree, ID_TREE_DELETE));
    QTest::keyClick(pTree, Qt::Key_F2);
    QVERIFY(!pTree->IsEditingLabel());
    // Left on the root is swallowed.
    QTest::keyClick(pTree, Qt::Key_Left);
    QCOMPARE(pTree->currentItem(), fx.Item(QString()));
}

void TestFolderTreeEdit::deleteToTrashOrForGood() {
    // Names of our own, so that what lands in the (test-mode) trash can be found and removed.
    const QString strTag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString strB = QStringLiteral("B-") + strTag;
    const QString strD = QStringLiteral("D-") + strTag;
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(strB);
    fx.MakeFolder(QStringLiteral("C"));
    fx.MakeFolder(strD);
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();

    // No: nothing happens.
    Click(fx, fx.Item(strB));
    g_answer = QMessageBox::No;
    QTest::keyClick(pTree, Qt::Key_Delete);
    QVERIFY(fx.Exists(strB));
    QVERIFY(fx.Item(strB));
    // value(0) gives an empty string when the log is empty, so a missing prompt fails the check
    // rather than going out of range.
    QVERIFY(CPrompt::Log().value(0).contains(QStringLiteral("ごみ箱")));

    // Two marks: both folders go to the trash.
    g_answer = QMessageBox::Yes;
    Click(fx, fx.Item(strB));
    // Ctrl-click keeps B and adds D; C, between them, is not marked and stays.
    Click(fx, fx.Item(strD), Qt::ControlModifier);
    QTest::keyClick(pTree, Qt::Key_Delete);
    QVERIFY(!fx.Exists(strB));
    QVERIFY(!fx.Exists(strD));
    QVERIFY(!fx.Item(strB));
    // The root item survives the deletion, and no marks are left on removed items.
    QVERIFY(fx.Item(QString()));
    QVERIFY(pTree->GetMarks().isEmpty());
    // Trashed folders are looked for in the files/ and info/ parts of the Trash folder under the
    // test-mode data location.
    const QString strTrash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Trash");
    const QStringList trashed =
        QDir(strTrash + QStringLiteral("/files"))
            .entryList({QStringLiteral("*") + strTag + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    // The tag in the filter matches only this run's B and D, so the count is 2 even if the trash
    // holds older entries.
    QCOMPARE(trashed.size(), 2);
    for (const QString& strName : trashed) {
        // Both halves of each trash entry are removed, so runs do not pile up in the trash.
        QDir(strTrash + QStringLiteral("/files/") + strName).removeRecursively();
        QFile::remove(strTrash + QStringLiteral("/info/") + strName + QStringLiteral(".trashinfo"));
    }

    // Shift: for good, after its own question.
    CPrompt::ClearLog();
    Click(fx, fx.Item(QStringLiteral("A")));
    // Shift+Delete asks a different question from the trash one and removes A with its scrap.
    QTest::keyClick(pTree, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(CPrompt::Log().value(0).contains(QStringLiteral("完全に削除")));
    QVERIFY(!fx.Exists(QStringLiteral("A")));
    // B and D went to the trash and A is gone, so C is the only child left.
    QCOMPARE(fx.ChildTexts(fx.Item(QString())), QStringList{"C"});

    // After moving with the keys (which clears the marks) Delete takes the caret's item.
    pTree->setCurrentItem(fx.Item(QString()));
    QTest::keyClick(pTree, Qt::Key_Down);
    QCOMPARE(pTree->currentItem(), fx.Item(QStringLiteral("C")));
    QVERIFY(pTree->GetMarks().isEmpty());
    // No marks are left, so the Delete acts on C, the caret's item.
    QTest::keyClick(pTree, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!fx.Exists(QStringLiteral("C")));
    QCOMPARE(fx.Item(QString())->childCount(), 0);
}

void TestFolderTreeEdit::deleteFolderWithItsMarkedChild() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A/a1/deep"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    // Click, Down, Up and Shift+Down, as in marksByMouseAndKeys: A and its child a1 become the
    // marks.
    Click(fx, pA);
    QTest::keyClick(pTree, Qt::Key_Down);
    QTest::keyClick(pTree, Qt::Key_Up);
    QTest::keyClick(pTree, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks().size(), 2); // the folder and its child
    // Deleting the parent also removes the marked child inside it; the prompt counts two items.
    QTest::keyClick(pTree, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!fx.Exists(QStringLiteral("A")));
    QCOMPARE(fx.ChildTexts(fx.Item(QString())), QStringList{"B"});
    // The caret moves to B, the sibling left after A.
    QCOMPARE(pTree->currentItem(), fx.Item(QStringLiteral("B")));
    QVERIFY(CPrompt::Log().value(0).contains(QStringLiteral("2 個")));

    // With the root among the marks only the other marked folder goes.
    Click(fx, fx.Item(QStringLiteral("B")));
    // Up from B lands on the root, and keys clear the marks.
    QTest::keyClick(pTree, Qt::Key_Up); // the caret on the root, the marks cleared
    QTest::keyClick(pTree, Qt::Key_Down);
    // From B, Shift+Up extends the marks to the root.
    QTest::keyClick(pTree, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(pTree->GetMarks(), (QList<QTreeWidgetItem*>{fx.Item(QString()), fx.Item("B")}));
    QTest::keyClick(pTree, Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(!fx.Exists(QStringLiteral("B")));
    // The root is skipped: its folder stays on disk, and only B is deleted.
    QVERIFY(QFileInfo::exists(fx.Root()));
    QCOMPARE(fx.Item(QString())->childCount(), 0);
    QCOMPARE(pTree->currentItem(), fx.Item(QString()));
}

void TestFolderTreeEdit::moveUpDown() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("F/a"));
    fx.MakeFolder(QStringLiteral("F/b/b1"));
    fx.MakeFolder(QStringLiteral("F/c"));
    // F's children start in name order: a, b, c.
    fx.WriteIni(QStringLiteral("F"), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("F/a")));
    QTreeWidgetItem* pF = fx.Item(QStringLiteral("F"));
    // a is first, so only the down move is enabled.
    QVERIFY(!Enabled(pTree, ID_TREE_MOVE_UP));
    QVERIFY(Enabled(pTree, ID_TREE_MOVE_DOWN));
    // Alt+Down swaps a with the next sibling; the selection stays on the moved folder.
    QTest::keyClick(pTree, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"b", "a", "c"}));
    QCOMPARE(pTree->GetSelectedPath(), fx.Path(QStringLiteral("F/a")));
    QTest::keyClick(pTree, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"b", "c", "a"}));
    // a is now last, so down is disabled.
    QVERIFY(!Enabled(pTree, ID_TREE_MOVE_DOWN));
    pTree->SelectPath(fx.Path(QStringLiteral("F/c")));
    // Alt+Up moves c to the front: c, b, a.
    QTest::keyClick(pTree, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"c", "b", "a"}));
    // Moving switches F to custom order, nSortType 3.
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(pF)->nSortType, 3);
    // The re-inserted folder shows its sub-folders again, read from disk.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("F/b"))), QStringList{"b1"});
    fx.Close();
    // After closing, F's file holds 3, and each child's file has its new position as the second
    // value: c 1, b 2, a 3.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/Scrap.ini")), TreeFixture::IniBytes(3, 1));
    QCOMPARE(fx.ReadFile(QStringLiteral("F/c/Scrap.ini")), TreeFixture::IniBytes(1, 1));
    QCOMPARE(fx.ReadFile(QStringLiteral("F/b/Scrap.ini")), TreeFixture::IniBytes(1, 2));
    QCOMPARE(fx.ReadFile(QStringLiteral("F/a/Scrap.ini")), TreeFixture::IniBytes(1, 3));
    // A reopened tree shows the custom order.
    fx.Open();
    pTree = fx.Tree();
    pTree->CollapseAll();
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("F"))), (QStringList{"c", "b", "a"}));
}

void TestFolderTreeEdit::contextMenuRules() {
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("A"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    // A right click selects and marks the item and opens menu 144 there.
    QStringList texts;
    QMap<QString, bool> enabled;
    QTimer::singleShot(0, [&]() {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a popup the lists stay empty, and the count check below fails.
        if (!pMenu)
            return;
        for (QAction* pAction : pMenu->actions()) {
            texts.append(pAction->text());
            enabled[pAction->text()] = pAction->isEnabled();
        }
        pMenu->close();
    });
    QTest::mouseClick(pTree->viewport(), Qt::RightButton, {},
                      fx.LabelPoint(fx.Item(QStringLiteral("B"))));
    QCOMPARE(pTree->currentItem(), fx.Item(QStringLiteral("B")));
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{fx.Item(QStringLiteral("B"))});
    QCOMPARE(texts.size(), 14); // ten items, the sort sub-menu, three separators
    QVERIFY(texts.contains(QStringLiteral("テキストの全文検索")));
    // B is the last of two siblings, so Up is enabled and Down is not.
    QVERIFY(enabled.value(QStringLiteral("上へ\tAlt+↑")));
    QVERIFY(!enabled.value(QStringLiteral("下へ\tAlt+↓")));
    QVERIFY(!enabled.value(QStringLiteral("元に戻す")));
    QVERIFY(enabled.value(QStringLiteral("削除\tDel")));
    QVERIFY(enabled.value(QStringLiteral("名前変更\tF2")));
}

void TestFolderTreeEdit::dropIntoFolderMoves() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("A/s/inner"));
    // s gets settings of its own (2 and 9) to show that they travel with it.
    fx.WriteIni(QStringLiteral("A/s"), 2, 9);
    fx.MakeFolder(QStringLiteral("B/x"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    // A plain drag moves the folder on disk, with no question asked.
    Drag(fx, fx.Item(QStringLiteral("A/s")), fx.Item(QStringLiteral("B")));
    QVERIFY(!pTree->IsDragging());
    QVERIFY(CPrompt::Log().isEmpty());
    QVERIFY(!fx.Exists(QStringLiteral("A/s")));
    QVERIFY(fx.Exists(QStringLiteral("B/s/Main.jpg")));
    QTreeWidgetItem* pMoved = fx.Item(QStringLiteral("B/s"));
    QVERIFY(pMoved);
    // The moved folder is added last under B, after x.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("B"))), (QStringList{"x", "s"})); // last
    QCOMPARE(fx.ChildTexts(pMoved), QStringList{"inner"});
    QCOMPARE(fx.Item(QStringLiteral("A"))->childCount(), 0);
    QCOMPARE(pTree->currentItem(), pMoved);
    // The moved item becomes the caret's item and the only mark.
    QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pMoved});
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(pMoved)->nSortType, 2); // its settings went along
    fx.Close();
    // B has switched to custom order (3). s keeps its sort type 2, and its second value changes
    // from 9 to 2, its place under B after x.
    QCOMPARE(fx.ReadFile(QStringLiteral("B/Scrap.ini")), TreeFixture::IniBytes(3, 2));
    QCOMPARE(fx.ReadFile(QStringLiteral("B/s/Scrap.ini")), TreeFixture::IniBytes(2, 2));
}

void TestFolderTreeEdit::dropWithCtrlCopies() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QWidget* pViewport = pTree->viewport();
    const QPoint ptFrom = fx.LabelPoint(fx.Item(QStringLiteral("A/s")));
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    // A move of 10 pixels starts the drag here, as IsDragging confirms.
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, 10));
    QVERIFY(pTree->IsDragging());
    QVERIFY(!pTree->GetDragPixmap().isNull());
    const QPoint ptTo = fx.LabelPoint(fx.Item(QStringLiteral("B")));
    QTest::mouseMove(pViewport, ptTo);
    // Over a folder of another parent, the plain drag shows the move cursor.
    QCOMPARE(pTree->GetDragCursor(), CFolderTreeCtrl::CURSOR_MOVE);
    // Pressing Ctrl during the drag switches the cursor to copy, without moving the mouse.
    QTest::keyPress(pTree, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(pTree->GetDragCursor(), CFolderTreeCtrl::CURSOR_COPY);
    // The release also carries Ctrl, so the drop copies.
    QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::ControlModifier, ptTo);
    QTest::keyRelease(pTree, Qt::Key_Control);
    QVERIFY(fx.Exists(QStringLiteral("A/s/Main.jpg")));
    QVERIFY(fx.Exists(QStringLiteral("B/s/Main.jpg")));
    QVERIFY(fx.Item(QStringLiteral("A/s")));
    QVERIFY(fx.Item(QStringLiteral("B/s")));
    // The two are independent: renaming the copy leaves the original.
    pTree->SelectPath(fx.Path(QStringLiteral("B/s")));
    pTree->OnCommand(ID_TREE_RENAME);
    // Renaming the copy leaves the original on disk, so the two are separate folders.
    TypeLabel(pTree, QStringLiteral("copy"));
    QVERIFY(fx.Exists(QStringLiteral("B/copy/Main.jpg")));
    QVERIFY(fx.Exists(QStringLiteral("A/s/Main.jpg")));
    // No temporary copy is left behind.
    QCOMPARE(QDir(fx.Path(QStringLiteral("B")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"copy"});
}

void TestFolderTreeEdit::dropIntoUnreadFolder_data() {
    QTest::addColumn<bool>("copy");
    QTest::newRow("move") << false;
    QTest::newRow("copy") << true;
}

void TestFolderTreeEdit::dropIntoUnreadFolder() {
    // A collapsed folder whose children's children were never read: expanding it after the
    // drop reads them, and the dropped folder's own children, read at the drop, stay single.
    QFETCH(bool, copy);
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("A/s/inner"));
    fx.MakeFolder(QStringLiteral("B/x/y"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    // Only A is expanded, so the drag source A/s is visible while B stays closed.
    fx.Item(QStringLiteral("A"))->setExpanded(true);
    QTreeWidgetItem* pB = fx.Item(QStringLiteral("B"));
    QVERIFY(!pB->isExpanded());
    QCOMPARE(fx.Item(QStringLiteral("B/x"))->childCount(), 0); // not read yet
    // A plain or a Ctrl drop, one per data row.
    Drag(fx, fx.Item(QStringLiteral("A/s")), pB, copy ? Qt::ControlModifier : Qt::NoModifier);
    QVERIFY(fx.Exists(QStringLiteral("B/s/inner")));
    pB->setExpanded(true);
    // s comes after x, which was already present.
    QCOMPARE(fx.ChildTexts(pB), (QStringList{"x", "s"}));
    // inner, read at the drop, appears once and is not added again when B expands.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("B/s"))), QStringList{"inner"});
    // x's child y, never read before, is read now.
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("B/x"))), QStringList{"y"});
}

void TestFolderTreeEdit::dropRefusals_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("copy");
    // B already has an s, so both a move and a copy of A/s clash.
    QTest::newRow("name clash") << "A/s"
                                << "B" << false;
    QTest::newRow("name clash, copy") << "A/s"
                                      << "B" << true;
    // A folder may not go into its own sub-folder, whether moved or copied.
    QTest::newRow("into its own sub-folder") << "A"
                                             << "A/sub" << false;
    QTest::newRow("copy into its own sub-folder") << "A"
                                                  << "A/sub" << true;
}

void TestFolderTreeEdit::dropRefusals() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, copy);
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("A/sub"));
    fx.MakeFolder(QStringLiteral("B/s/mine"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QTreeWidgetItem* pFrom = fx.Item(from);
    // The drag uses Ctrl when the row asks for a copy.
    Drag(fx, pFrom, fx.Item(to), copy ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(CPrompt::Log().size(), 1);
    QVERIFY(fx.Exists(QStringLiteral("A/s/Main.jpg")));
    QVERIFY(fx.Exists(QStringLiteral("A/sub")));
    QVERIFY(fx.Exists(QStringLiteral("B/s/mine")));
    QVERIFY(!fx.Exists(QStringLiteral("B/s/Main.jpg")));
    QVERIFY(!fx.Exists(QStringLiteral("A/sub/A")));
    // No entry whose name contains .movrel is left in the target after a refused drop.
    QCOMPARE(QDir(fx.Path(to))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(QStringLiteral(".movrel")),
             QStringList());
    QCOMPARE(fx.Item(from), pFrom); // the item stays where it was
    // The target's sort type stays 1, so a refused drop leaves its order setting as it was.
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(fx.Item(to))->nSortType, 1);
}

void TestFolderTreeEdit::dropOnVanishedTargetNamesIt_data() {
    QTest::addColumn<bool>("copy");
    QTest::newRow("move") << false;
    QTest::newRow("copy") << true;
}

void TestFolderTreeEdit::dropOnVanishedTargetNamesIt() {
    QFETCH(bool, copy);
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("B"));
    // No ini is written here; the tree still shows B because it was read before the removal.
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    // Another program removes the target before the tree has heard of it.
    QVERIFY(QDir(fx.Path(QStringLiteral("B"))).removeRecursively());
    Drag(fx, fx.Item(QStringLiteral("A/s")), fx.Item(QStringLiteral("B")),
         copy ? Qt::ControlModifier : Qt::NoModifier);
    // Exactly one prompt, naming the missing folder, for a move as well as for a copy.
    QCOMPARE(CPrompt::Log(),
             QStringList{QStringLiteral(
                 "「B」が見つかりません。\n[最新の情報に更新] (F5) で表示を更新してください。")});
    QVERIFY(fx.Exists(QStringLiteral("A/s/Main.jpg")));
    // Nothing is created in place of the vanished folder.
    QVERIFY(!fx.Exists(QStringLiteral("B")));
}

void TestFolderTreeEdit::reorderByDrag() {
    TreeFixture fx;
    for (const char* name : {"a", "b", "c", "d"})
        fx.MakeScrap(QStringLiteral("F/") + QLatin1String(name));
    fx.MakeScrap(QStringLiteral("G/other"));
    fx.WriteIni(QStringLiteral("F"), 2, 0);
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QTreeWidgetItem* pF = fx.Item(QStringLiteral("F"));

    // One scrap onto its own folder: first among its siblings, custom order.
    Drag(fx, fx.Item(QStringLiteral("F/c")), pF);
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"c", "a", "b", "d"}));
    QCOMPARE(CFolderTreeCtrl::GetItemInfo(pF)->nSortType, 3);
    QVERIFY(fx.Exists(QStringLiteral("F/c/Main.jpg"))); // nothing moved on disk

    // Two marked scraps onto a third: right after it, in marking order.
    Click(fx, fx.Item(QStringLiteral("F/d")));
    Click(fx, fx.Item(QStringLiteral("F/c")), Qt::ControlModifier);
    Drag(fx, fx.Item(QStringLiteral("F/d")), fx.Item(QStringLiteral("F/a")));
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"a", "d", "c", "b"}));
    // Both stay marked after the reorder.
    QCOMPARE(pTree->GetMarks().size(), 2);

    // Onto a scrap of another folder: the no-drop cursor, and the drop does nothing.
    Click(fx, fx.Item(QStringLiteral("F/b")));
    QWidget* pViewport = pTree->viewport();
    const QPoint ptFrom = fx.LabelPoint(fx.Item(QStringLiteral("F/b")));
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, 10));
    const QPoint ptTo = fx.LabelPoint(fx.Item(QStringLiteral("G/other")));
    QTest::mouseMove(pViewport, ptTo);
    // A scrap of another folder is not a drop target.
    QCOMPARE(pTree->GetDragCursor(), CFolderTreeCtrl::CURSOR_NODROP);
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, ptTo);
    QCOMPARE(fx.ChildTexts(pF), (QStringList{"a", "d", "c", "b"}));
    QCOMPARE(fx.ChildTexts(fx.Item(QStringLiteral("G"))), QStringList{"other"});

    fx.Close();
    // The first 22 bytes are the section line, CR LF and the key line, which records custom order
    // 3.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/Scrap.ini")).left(22),
             QByteArray("[SortType]\r\nSortType=3"));
    // Positions are saved after the drags: d is second and b is fourth.
    QCOMPARE(fx.ReadFile(QStringLiteral("F/d/Scrap.ini")), TreeFixture::IniBytes(1, 2));
    QCOMPARE(fx.ReadFile(QStringLiteral("F/b/Scrap.ini")), TreeFixture::IniBytes(1, 4));
}

void TestFolderTreeEdit::dragCancels_data() {
    // Three ways to end a drag without dropping.
    QTest::addColumn<int>("how"); // 0 Esc, 1 right click, 2 release outside
    QTest::newRow("Esc") << 0;
    QTest::newRow("right click") << 1;
    QTest::newRow("release outside") << 2;
}

void TestFolderTreeEdit::dragCancels() {
    QFETCH(int, how);
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QWidget* pViewport = pTree->viewport();
    const QPoint ptFrom = fx.LabelPoint(fx.Item(QStringLiteral("A/s")));
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, 10));
    const QPoint ptTo = fx.LabelPoint(fx.Item(QStringLiteral("B")));
    QTest::mouseMove(pViewport, ptTo);
    QVERIFY(pTree->IsDragging());
    // The hover has picked B as the target before the cancel.
    QCOMPARE(pTree->GetDropTarget(), fx.Item(QStringLiteral("B")));
    if (how == 0) {
        QTest::keyClick(pTree, Qt::Key_Escape);
    } else if (how == 1) {
        // If the right click raises a popup, the timer closes it so that the test does not block
        // in its event loop.
        QTimer::singleShot(0, []() {
            if (QWidget* pMenu = QApplication::activePopupWidget())
                pMenu->close();
        });
        QTest::mouseClick(pViewport, Qt::RightButton, {}, ptTo);
    } else {
        // Released 40 pixels above the viewport, outside the tree.
        QTest::mouseRelease(pViewport, Qt::LeftButton, {}, QPoint(ptTo.x(), -40));
    }
    QVERIFY(!pTree->IsDragging());
    // A later release over B must not bring the cancelled drag back or drop anything.
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, ptTo);
    QVERIFY(fx.Exists(QStringLiteral("A/s/Main.jpg")));
    QVERIFY(!fx.Exists(QStringLiteral("B/s")));
    QVERIFY(fx.Item(QStringLiteral("A/s")));
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestFolderTreeEdit::dragRestingOnFolderExpandsIt() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("B/inner"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    // The ticks come from the test only: the timer's own would not come within it.
    pTree->SetDragTimerInterval(24 * 60 * 60 * 1000);
    pTree->CollapseAll();
    fx.Item(QStringLiteral("A"))->setExpanded(true);
    QTreeWidgetItem* pB = fx.Item(QStringLiteral("B"));
    QVERIFY(!pB->isExpanded());
    QWidget* pViewport = pTree->viewport();
    const QPoint ptFrom = fx.LabelPoint(fx.Item(QStringLiteral("A/s")));
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, 10));
    // Resting over the closed B starts the drag timer.
    QTest::mouseMove(pViewport, fx.LabelPoint(pB));
    QVERIFY(pTree->GetDragTimerId() > 0);
    // Three counted ticks, then the fourth expands it.
    for (int nTick = 1; nTick <= 4; ++nTick) {
        QVERIFY(!pB->isExpanded());
        QTimerEvent tick(pTree->GetDragTimerId());
        QApplication::sendEvent(pTree, &tick);
    }
    QVERIFY(pB->isExpanded());
    // Escape ends the drag, so no drop follows.
    QTest::keyClick(pTree, Qt::Key_Escape);
}

void TestFolderTreeEdit::dragNearTopEdgeScrolls() {
    TreeFixture fx;
    for (int i = 0; i < 60; ++i)
        fx.MakeFolder(QStringLiteral("f%1").arg(i, 2, 10, QChar(u'0')));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->CollapseAll();
    QScrollBar* pBar = pTree->verticalScrollBar();
    // Sixty rows overflow the viewport, so there is room to scroll up.
    QVERIFY(pBar->maximum() > 3);
    pBar->setValue(pBar->maximum());
    QWidget* pViewport = pTree->viewport();
    QTreeWidgetItem* pLast = fx.Item(QStringLiteral("f59"));
    const QPoint ptFrom = fx.LabelPoint(pLast);
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    // The drag starts by moving upward, away from the bottom edge.
    QTest::mouseMove(pViewport, ptFrom - QPoint(0, 10));
    QVERIFY(pTree->IsDragging());
    const int nStart = pBar->value();
    const int nRow = pTree->visualItemRect(pLast).height();
    // Half a row below the viewport's top edge, inside the scroll zone.
    QTest::mouseMove(pViewport, QPoint(ptFrom.x(), nRow / 2));
    // One line every 300 ms while the mouse rests there.
    QTRY_VERIFY_WITH_TIMEOUT(pBar->value() <= nStart - 2, 2000);
    // A drop target is still tracked while the view scrolls.
    QVERIFY(pTree->GetDropTarget());
    QTest::keyClick(pTree, Qt::Key_Escape);
    QVERIFY(!pTree->IsDragging());
    // The cancelled drag left the folder in place.
    QVERIFY(fx.Exists(QStringLiteral("f59")));
}

// The drag's picture is painted by the tree under the pointer and follows it; no window of its
// own appears and nothing grabs the mouse, and the picture is gone after the drag.
void TestFolderTreeEdit::dragPictureIsPaintedInTheTree() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s"));
    fx.MakeFolder(QStringLiteral("B"));
    fx.WriteIni(QString(), 2, 0);
    CFolderTreeCtrl* pTree = fx.Open();
    pTree->ExpandAll();
    QWidget* pViewport = pTree->viewport();
    // A snapshot of the top-level windows before the drag, to show that none is added.
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    const QPoint ptFrom = fx.LabelPoint(fx.Item(QStringLiteral("A/s")));
    QTest::mousePress(pViewport, Qt::LeftButton, {}, ptFrom);
    QTest::mouseMove(pViewport, ptFrom + QPoint(0, 10));
    QVERIFY(pTree->IsDragging());
    QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    const QRect rcFirst = pTree->GetDragPictureRect();
    // The drawn rect has exactly the size of the drag pixmap, and it covers the pointer.
    QCOMPARE(rcFirst.size(), pTree->GetDragPixmap().size());
    QVERIFY(rcFirst.contains(ptFrom + QPoint(0, 10)));

    const QPoint ptTo = fx.LabelPoint(fx.Item(QStringLiteral("B")));
    QTest::mouseMove(pViewport, ptTo);
    const QRect rc = pTree->GetDragPictureRect();
    // The picture moves by the pointer's offset: from ptFrom plus 10 pixels down to ptTo.
    QCOMPARE(rc, rcFirst.translated(ptTo - ptFrom - QPoint(0, 10)));
    // Its tree line (black, at x 1 of the picture) is on the screen where the picture is.
    const QPoint ptLine = rc.topLeft() + QPoint(1, 3);
    // Grabbing the viewport reads back what the tree painted, so the picture has to be in the
    // tree's own painting.
    QCOMPARE(pViewport->grab().toImage().pixel(ptLine), qRgb(0, 0, 0));
    QCOMPARE(QApplication::topLevelWidgets(), windowsBefore);

    QTest::keyClick(pTree, Qt::Key_Escape);
    QVERIFY(!pTree->IsDragging());
    QVERIFY(pTree->GetDragPictureRect().isEmpty());
    // After Escape the rect is empty and the tree repaints, so the black pixel is gone.
    QVERIFY(pViewport->grab().toImage().pixel(ptLine) != qRgb(0, 0, 0));
    // The button is released to finish the mouse sequence after the cancel.
    QTest::mouseRelease(pViewport, Qt::LeftButton, {}, ptTo);
}

QTEST_MAIN(TestFolderTreeEdit)
#include "tst_folder_tree_edit.moc"
