/*
 * Qt Test cases that drive the add-to-scrapbook dialog, its nested create-folder dialog and the
 * tree combo box through real key and mouse events, against a scrapbook root inside a temporary
 * home. initTestCase points HOME and XDG_CONFIG_HOME into the temporary directory before the root
 * is resolved. It also installs a prompt answerer that returns Ok for every prompt, so tests read
 * what was prompted from CPrompt::Log. init rebuilds one fixed folder layout before each test, and
 * cleanup closes any drop-down left open. Controls are looked up by object name through Child, and
 * nested modal dialogs are driven by steps queued with WhenModal before the click that opens them.
 */
#include "controls/CPrompt.h"
#include "dialogs/CAddFolderDlg.h"
#include "dialogs/CComboTree.h"
#include "dialogs/CCreateFolderDlg.h"
#include "dialogs/CTreeComboBox.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Creates the parent folders first, so callers can write a file several levels deep in one call.
// The result of mkpath is ignored; if it fails, the open fails and the function returns false. It
// returns true only when the file opened and every byte was written.
bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every folder below strFolder (and beside it, to see nothing leaves it), relative, sorted.
QStringList Folders(const QString& strFolder) {
    QStringList folders;
    // Subdirectories makes the walk recursive, and NoDotAndDotDot keeps "." and ".." out. Each
    // entry becomes a relative path such as "a/sub", and sorting makes two snapshots comparable
    // whatever order the iterator used.
    QDirIterator it(strFolder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        folders << QDir(strFolder).relativeFilePath(it.filePath());
    }
    folders.sort();
    return folders;
}

// The drop-down's items as "name" lines indented by depth, in display order.
QStringList TreeLines(QTreeWidget* pTree) {
    QStringList lines;
    // walk is a std::function so the lambda can call itself. Each level adds two spaces, so "
    // sub" is depth 2: root, then a, then sub.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* pItem, int nDepth) {
        lines << QString(nDepth * 2, u' ') + pItem->text(0);
        for (int i = 0; i < pItem->childCount(); ++i)
            walk(pItem->child(i), nDepth + 1);
    };
    for (int i = 0; i < pTree->topLevelItemCount(); ++i)
        walk(pTree->topLevelItem(i), 0);
    return lines;
}

// Types text key by key (also characters QTest::keyClicks cannot name).
void TypeText(QWidget* pWidget, const QString& strText) {
    // Each character goes as its own click with Key_unknown and the character as event text, so
    // text such as "新しい" arrives without needing a key code.
    for (QChar c : strText)
        QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <typename T> T* Child(QWidget* pDialog, const char* pName) {
    // Only direct children of the dialog are searched, so a control with the same name inside a
    // nested widget is not matched. qFatal stops the whole run, because every caller dereferences
    // the result at once.
    T* pChild = pDialog->findChild<T*>(QLatin1String(pName), Qt::FindDirectChildrenOnly);
    if (!pChild)
        qFatal("no control %s", pName);
    return pChild;
}

// A click that comes through the window system, as a user's does: an open drop-down sees it.
void UserClick(QWidget* pWidget) {
    QWidget* pWindow = pWidget->window();
    // This uses the QWindow overload, so the press goes through the application's window event
    // handling rather than straight to the widget. The widget's centre is mapped to window
    // coordinates first.
    QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, {},
                      pWidget->mapTo(pWindow, pWidget->rect().center()));
}

QPoint ItemCenter(CComboTree* pTree, QTreeWidgetItem* pItem) {
    // visualItemRect is in viewport coordinates, so callers send the resulting point to the tree's
    // viewport(), not to the tree itself.
    return pTree->visualItemRect(pItem).center();
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private:
    // Fake home for every test; m_strRoot is resolved once inside it in initTestCase.
    QTemporaryDir m_dir;
    QString m_strRoot;
    QStringList m_answers;

    // Runs fnStep once a modal dialog of type T is up (the dialog's exec has started).
    template <typename T> void WhenModal(std::function<void(T*)> fnStep) {
        // A zero timer fires once the event loop runs, which happens inside the dialog's exec. If
        // the active modal widget is not a T yet, the step re-queues itself, so fnStep runs once,
        // on the first pass that finds one. Callers must arm this before clicking, because the
        // click does not return until the modal dialog closes.
        QTimer::singleShot(0, this, [this, fnStep] {
            if (T* pDlg = qobject_cast<T*>(QApplication::activeModalWidget()))
                fnStep(pDlg);
            else
                WhenModal<T>(fnStep);
        });
    }

    void OpenAdd(CAddFolderDlg& dlg, const QString& strName) {
        // The name is set before show because the edit box shows it; opensOnRootWithFoldersOnly
        // checks that the text arrives.
        dlg.m_strName = strName;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    }

private slots:
    void initTestCase() {
        // The environment is changed before GetScrapbookRoot is called, and the startsWith check
        // confirms that the root resolved inside the temporary directory and not the real home.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.filePath("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("home/.config").toUtf8());
        m_strRoot = GetScrapbookRoot();
        QVERIFY(m_strRoot.startsWith(m_dir.path()));
        // Ok for any text and buttons, so no prompt waits for input during a test.
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }

    void init() {
        // The whole fake home, root included, is wiped and rebuilt, so folders made by an earlier
        // test never leak into the next. B/page (with Main.jpg), "top scrap" (with MAIN.JPG) and
        // Images are all absent from the tree expected in opensOnRootWithFoldersOnly.
        QDir(m_dir.filePath("home")).removeRecursively();
        // Folders a, B (with a scrap), a/sub, a scrap at the top and an Images folder.
        QVERIFY(QDir().mkpath(m_strRoot + "/a/sub"));
        QVERIFY(WriteFile(m_strRoot + "/B/page/Main.jpg", "JPEG"));
        QVERIFY(WriteFile(m_strRoot + "/B/Scrap.ini", "[SortType]\r\nSortType=0\r\n"));
        QVERIFY(QDir().mkpath(m_strRoot + "/B/c"));
        QVERIFY(QDir().mkpath(m_strRoot + "/B/A2"));
        QVERIFY(WriteFile(m_strRoot + "/top scrap/MAIN.JPG", "JPEG"));
        QVERIFY(QDir().mkpath(m_strRoot + "/Images/inside"));
        // Cleared so tests that compare or count the log see only their own prompts.
        CPrompt::ClearLog();
    }

    void cleanup() {
        // Closes a drop-down that a failed check left open, so it does not stay the open box for
        // the next test. OpenBox returns nullptr when none is open.
        if (CTreeComboBox* pOpen = CTreeComboBox::OpenBox())
            pOpen->CloseDropDown();
    }

    void opensOnRootWithFoldersOnly() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "Some page");
        QCOMPARE(dlg.windowTitle(), QString("スクラップブックへの追加"));
        QCOMPARE(Child<QLineEdit>(&dlg, "1000")->text(), QString("Some page"));
        QVERIFY(Child<QPushButton>(&dlg, "1")->isEnabled());
        QCOMPARE(Child<QPushButton>(&dlg, "1")->text(), QString("追加(&A)"));
        QCOMPARE(Child<QPushButton>(&dlg, "2")->text(), QString("キャンセル(&C)"));
        QCOMPARE(Child<QPushButton>(&dlg, "1001")->text(), QString("新しいフォルダ(&E)"));
        QCOMPARE(dlg.m_strRoot, m_strRoot);

        // The expected order puts a before B, and A2 before c, which only holds when case is
        // ignored; a case-sensitive sort would put B first.
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        // Label "1025" inside the box shows the root's display name.
        QCOMPARE(pBox->findChild<QLabel*>("1025")->text(), QString("モヴレル"));
        // Sorted by name without case at every level, whatever Scrap.ini says; no scraps.
        QCOMPARE(TreeLines(pBox->GetDropDown()),
                 (QStringList{"モヴレル", "  a", "    sub", "  B", "    A2", "    c"}));
        // The box starts on the root itself.
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot);
    }

    void onlyScrapsShowRootAlone() {
        QVERIFY(QDir(m_strRoot).removeRecursively());
        QVERIFY(WriteFile(m_strRoot + "/s1/Main.jpg", "JPEG"));
        // s2 holds a folder named main.jpg rather than a file, and it is still absent from the
        // expected tree, as is s1.
        QVERIFY(WriteFile(m_strRoot + "/s2/main.jpg/x", "a folder named main.jpg"));
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        QCOMPARE(TreeLines(Child<CTreeComboBox>(&dlg, "1002")->GetDropDown()),
                 QStringList{"モヴレル"});
    }

    void missingRootIsCreated() {
        // With the root gone, opening the dialog must recreate it as a folder.
        QVERIFY(QDir(m_strRoot).removeRecursively());
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        QVERIFY(QFileInfo(m_strRoot).isDir());
    }

    void okFollowsName() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "");
        auto* pEdit = Child<QLineEdit>(&dlg, "1000");
        auto* pOK = Child<QPushButton>(&dlg, "1");
        // OK follows the edit text: disabled when it is empty, enabled after "ab", disabled again
        // after two backspaces.
        QVERIFY(!pOK->isEnabled());
        QTest::keyClicks(pEdit, "ab");
        QVERIFY(pOK->isEnabled());
        QTest::keyClick(pEdit, Qt::Key_Backspace);
        QTest::keyClick(pEdit, Qt::Key_Backspace);
        QVERIFY(!pOK->isEnabled());
        // Enter with OK disabled does nothing.
        QTest::keyClick(pEdit, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
    }

    void enterAddsCleanedNameUnderRoot() {
        CAddFolderDlg dlg;
        // The slash in "a/b" becomes an underscore, giving one empty folder "a_b" directly under
        // the root, not a nested a/b.
        OpenAdd(dlg, "a/b");
        QTest::keyClick(Child<QLineEdit>(&dlg, "1000"), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.m_strPath, m_strRoot + "/a_b");
        QVERIFY(QFileInfo(m_strRoot + "/a_b").isDir());
        QVERIFY(QDir(m_strRoot + "/a_b").isEmpty());
    }

    void sameNameTwiceIsMadeUnique() {
        // Each pass uses a fresh dialog. The second "Page" meets the folder made by the first pass
        // and gets the suffix _1.
        for (const char* pExpected : {"/Page", "/Page_1"}) {
            CAddFolderDlg dlg;
            OpenAdd(dlg, "Page");
            QTest::mouseClick(Child<QPushButton>(&dlg, "1"), Qt::LeftButton);
            QCOMPARE(dlg.m_strPath, m_strRoot + pExpected);
            QVERIFY(QFileInfo(dlg.m_strPath).isDir());
        }
    }

    void unusableNamesCreateNothing_data() {
        QTest::addColumn<QString>("name");
        // Each row either names the current or parent folder, is blank, or has no characters left
        // once cleaned. "\\::\\" is the literal for \::\.
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("separators only") << "\\::\\";
        QTest::newRow("cleans to nothing") << "/*?";
        QTest::newRow("dot dot and blanks") << "..  ";
    }

    void unusableNamesCreateNothing() {
        QFETCH(QString, name);
        // The snapshot covers the whole home, so a folder made anywhere, including above the root
        // through "..", shows up as a difference.
        const QStringList before = Folders(m_dir.filePath("home"));
        CAddFolderDlg dlg;
        OpenAdd(dlg, name);
        // Into a sub-folder, so ".." would mean the root itself.
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        QVERIFY(pBox->GetDropDown()->ChoosePath(m_strRoot + "/a/sub"));
        pBox->ShowChosen();
        QTest::mouseClick(Child<QPushButton>(&dlg, "1"), Qt::LeftButton);
        // After refusal the dialog stays open and unaccepted, has no path, and has logged exactly
        // one prompt.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strPath.isEmpty());
        QCOMPARE(CPrompt::Log(), QStringList{"この名前ではフォルダを作成できません。\n"
                                             "別の名前を入力してください。"});
        QCOMPARE(Folders(m_dir.filePath("home")), before);
    }

    void newFolderBecomesDestination() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "Page");
        bool bChecked = false;
        // The step is queued before "1001" is clicked. bChecked proves it ran before that click
        // returned.
        WhenModal<CCreateFolderDlg>([&bChecked](CCreateFolderDlg* pCreate) {
            QCOMPARE(pCreate->windowTitle(), QString("フォルダの作成"));
            auto* pOK = Child<QPushButton>(pCreate, "1");
            QCOMPARE(pOK->text(), QString("作成(&A)"));
            QVERIFY(!pOK->isEnabled());
            // Starts on the add dialog's destination (the root here).
            QCOMPARE(Child<CTreeComboBox>(pCreate, "1003")->GetShownText(), QString("モヴレル"));
            TypeText(Child<QLineEdit>(pCreate, "1004"), "新しい");
            QVERIFY(pOK->isEnabled());
            bChecked = true;
            QTest::mouseClick(pOK, Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(&dlg, "1001"), Qt::LeftButton);
        QVERIFY(bChecked);
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        // After the create dialog accepts, the add dialog's destination moves to the new folder,
        // and the later add puts Page inside it.
        QCOMPARE(pBox->GetShownText(), QString("新しい"));
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot + "/新しい");
        QVERIFY(QFileInfo(m_strRoot + "/新しい").isDir());

        QTest::mouseClick(Child<QPushButton>(&dlg, "1"), Qt::LeftButton);
        QCOMPARE(dlg.m_strPath, m_strRoot + "/新しい/Page");
        QVERIFY(QFileInfo(dlg.m_strPath).isDir());
    }

    void cancelKeepsNewFolder() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "Page");
        WhenModal<CCreateFolderDlg>([](CCreateFolderDlg* pCreate) {
            QTest::keyClicks(Child<QLineEdit>(pCreate, "1004"), "kept");
            // Enter accepts the create dialog, just as its OK button does.
            QTest::keyClick(Child<QLineEdit>(pCreate, "1004"), Qt::Key_Return);
        });
        QTest::mouseClick(Child<QPushButton>(&dlg, "1001"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(&dlg, "2"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.m_strPath.isEmpty());
        // Cancelling the add dialog keeps the folder made through the create dialog. An empty
        // Folders list means nothing was made inside it.
        QCOMPARE(Folders(m_strRoot + "/kept"), QStringList());
        QVERIFY(QFileInfo(m_strRoot + "/kept").isDir());
        QVERIFY(!QFileInfo::exists(m_strRoot + "/kept/Page"));
    }

    // Opened on a sub-folder, another parent chosen through the drop-down, blanks refused.
    void createFolderDialogChoosesParent() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "Page");
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        pBox->GetDropDown()->ChoosePath(m_strRoot + "/a/sub");
        pBox->ShowChosen();
        bool bChecked = false;
        WhenModal<CCreateFolderDlg>([this, &bChecked](CCreateFolderDlg* pCreate) {
            auto* pCreateBox = Child<CTreeComboBox>(pCreate, "1003");
            QCOMPARE(pCreateBox->GetShownText(), QString("sub"));
            auto* pEdit = Child<QLineEdit>(pCreate, "1004");
            auto* pOK = Child<QPushButton>(pCreate, "1");
            QTest::keyClicks(pEdit, "  ");
            // Blanks enable OK, because the edit is non-empty, but pressing it is refused with one
            // prompt and the dialog stays open.
            QVERIFY(pOK->isEnabled());
            QTest::mouseClick(pOK, Qt::LeftButton);
            QVERIFY(pCreate->isVisible());
            QCOMPARE(CPrompt::Log().size(), 1);

            // Choose B in the drop-down with the mouse.
            QTest::mouseClick(pCreateBox, Qt::LeftButton);
            QVERIFY(pCreateBox->IsDroppedDown());
            CComboTree* pTree = pCreateBox->GetDropDown();
            // child(1) is B, because the root's children are sorted a, B.
            QTreeWidgetItem* pB = pTree->GetRootItem()->child(1);
            QCOMPARE(pB->text(0), QString("B"));
            QTest::mouseClick(pTree->viewport(), Qt::LeftButton, {}, ItemCenter(pTree, pB));
            QVERIFY(!pCreateBox->IsDroppedDown());
            QCOMPARE(pCreateBox->GetShownText(), QString("B"));

            pEdit->setText("c");
            bChecked = true;
            QTest::mouseClick(pOK, Qt::LeftButton);
            // The create dialog reports the parent and the name separately; the folder itself is
            // made after it closes, which is why c becomes c_1.
            QCOMPARE(pCreate->m_strPath, m_strRoot + "/B");
            QCOMPARE(pCreate->m_strName, QString("c"));
        });
        QTest::mouseClick(Child<QPushButton>(&dlg, "1001"), Qt::LeftButton);
        QVERIFY(bChecked);
        // B already holds c: the new folder is c_1, and it is the destination.
        QCOMPARE(pBox->GetShownText(), QString("c_1"));
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot + "/B/c_1");
        QVERIFY(QFileInfo(m_strRoot + "/B/c_1").isDir());
    }

    void boxOpensAndClosesByMouseAndKeys() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        QTest::mouseClick(pBox, Qt::LeftButton);
        QVERIFY(pBox->IsDroppedDown());
        // OpenBox is static and names the one box whose drop-down is open.
        QCOMPARE(CTreeComboBox::OpenBox(), pBox);
        UserClick(pBox);
        QVERIFY(!pBox->IsDroppedDown());
        QCOMPARE(CTreeComboBox::OpenBox(), nullptr);

        pBox->setFocus();
        // Space leaves the box closed, while Up and Down open it. Escape closes the drop-down
        // without closing the dialog.
        QTest::keyClick(pBox, Qt::Key_Space);
        QVERIFY(!pBox->IsDroppedDown());
        QTest::keyClick(pBox, Qt::Key_Up);
        QVERIFY(pBox->IsDroppedDown());
        QTest::keyClick(pBox->GetDropDown(), Qt::Key_Escape);
        QVERIFY(!pBox->IsDroppedDown());
        QVERIFY(dlg.isVisible());
        QTest::keyClick(pBox, Qt::Key_Down);
        QVERIFY(pBox->IsDroppedDown());
        // Keys move the selection; Enter chooses.
        QTest::keyClick(pBox->GetDropDown(), Qt::Key_Down);
        QTest::keyClick(pBox->GetDropDown(), Qt::Key_Return);
        QVERIFY(!pBox->IsDroppedDown());
        QCOMPARE(pBox->GetShownText(), QString("a"));
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot + "/a");
    }

    void hoverThenOutsideClickChoosesNothing() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        CComboTree* pTree = pBox->GetDropDown();
        QTest::mouseClick(pBox, Qt::LeftButton);
        QVERIFY(pBox->IsDroppedDown());
        QTreeWidgetItem* pRoot = pTree->GetRootItem();
        // The second item is c, B's second child in sorted order. QTRY waits because the hover
        // selection may arrive through later events.
        for (QTreeWidgetItem* pItem : {pRoot->child(0), pRoot->child(1)->child(1)}) {
            QTest::mouseMove(pTree->viewport(), ItemCenter(pTree, pItem));
            QTRY_COMPARE(pTree->GetSelectedItem(), pItem);
        }
        // The outside click throws away the hover selection: the shown text and chosen path stay
        // on the root.
        UserClick(Child<QLineEdit>(&dlg, "1000"));
        QVERIFY(!pBox->IsDroppedDown());
        QCOMPARE(pBox->GetShownText(), QString("モヴレル"));
        QCOMPARE(pTree->GetChosenPath(), m_strRoot);
        QVERIFY(dlg.isVisible());
    }

    void tabAwayClosesDropDown() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        pBox->setFocus();
        QTest::keyClick(pBox, Qt::Key_Down);
        QVERIFY(pBox->IsDroppedDown());
        QTest::keyClick(pBox->GetDropDown(), Qt::Key_Down);
        // Tab closes the drop-down without choosing the item Down moved to. Focus then goes to the
        // next control, "1001", which QTRY waits for.
        QTest::keyClick(pBox->GetDropDown(), Qt::Key_Tab);
        QVERIFY(!pBox->IsDroppedDown());
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot);
        QTRY_COMPARE(dlg.focusWidget(), Child<QPushButton>(&dlg, "1001"));
    }

    void createUniqueFolderTwice() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        CComboTree* pTree = Child<CTreeComboBox>(&dlg, "1002")->GetDropDown();
        QVERIFY(pTree->ChoosePath(m_strRoot + "/B"));
        QTreeWidgetItem* pFirst = pTree->CreateUniqueFolder("新しいフォルダ");
        QVERIFY(pFirst);
        // ChoosePath is called again because the first CreateUniqueFolder left the new folder
        // selected; without it, the second folder would go inside the first.
        QVERIFY(pTree->ChoosePath(m_strRoot + "/B"));
        QTreeWidgetItem* pSecond = pTree->CreateUniqueFolder("新しいフォルダ");
        QVERIFY(pSecond);
        QCOMPARE(pTree->GetSelectedItem(), pSecond);
        QCOMPARE(pTree->GetItemPath(pSecond), m_strRoot + "/B/新しいフォルダ_1");
        QVERIFY(QFileInfo(m_strRoot + "/B/新しいフォルダ").isDir());
        QVERIFY(QFileInfo(m_strRoot + "/B/新しいフォルダ_1").isDir());
        QCOMPARE(TreeLines(pTree),
                 (QStringList{"モヴレル", "  a", "    sub", "  B", "    A2", "    c",
                              "    新しいフォルダ", "    新しいフォルダ_1"}));
        // Names that would leave the chosen folder create nothing.
        QCOMPARE(pTree->CreateUniqueFolder(".."), nullptr);
        QCOMPARE(pTree->CreateUniqueFolder("x/y"), nullptr);
        QCOMPARE(pTree->GetSelectedItem(), pSecond);
    }

    void choosePathStaysInsideRoot_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("chosen"); // empty: nothing selected anew
        QTest::newRow("sub-folder") << "/a/sub"
                                    << "sub";
        QTest::newRow("trailing separator and case") << "/A/SUB/"
                                                     << "sub";
        QTest::newRow("missing tail stops") << "/a/nothing/deeper"
                                            << "a";
        QTest::newRow("root alone") << ""
                                    << "モヴレル";
        // With no leading separator, "X/a" is appended straight after the root, giving a sibling
        // whose name starts with the root's name. choosePathStaysInsideRoot creates it, and an
        // empty expected name means ChoosePath returns nullptr.
        QTest::newRow("sibling sharing the prefix") << "X/a"
                                                    << "";
        // B/page is a scrap, so the walk stops at B, the deepest listed folder; likewise a/nothing
        // stops at a.
        QTest::newRow("scrap is not listed") << "/B/page"
                                             << "B";
    }

    void choosePathStaysInsideRoot() {
        QFETCH(QString, path);
        QFETCH(QString, chosen);
        QVERIFY(QDir().mkpath(m_strRoot + "X/a"));
        CAddFolderDlg dlg;
        OpenAdd(dlg, "x");
        CComboTree* pTree = Child<CTreeComboBox>(&dlg, "1002")->GetDropDown();
        // A known selection first, so a null result can be shown to leave it on B/c.
        QTreeWidgetItem* pBefore = pTree->ChoosePath(m_strRoot + "/B/c");
        QVERIFY(pBefore);
        QTreeWidgetItem* pItem = pTree->ChoosePath(m_strRoot + path);
        QCOMPARE(pItem ? pItem->text(0) : QString(), chosen);
        QCOMPARE(pTree->GetSelectedItem(), pItem ? pItem : pBefore);
    }

    // The add dialog's destination is a sub-folder; the new folder is meant for the root.
    void newFolderInRootFromSubFolder() {
        CAddFolderDlg dlg;
        OpenAdd(dlg, "Page");
        auto* pBox = Child<CTreeComboBox>(&dlg, "1002");
        QVERIFY(pBox->GetDropDown()->ChoosePath(m_strRoot + "/a/sub"));
        pBox->ShowChosen();
        WhenModal<CCreateFolderDlg>([](CCreateFolderDlg* pCreate) {
            auto* pCreateBox = Child<CTreeComboBox>(pCreate, "1003");
            QTest::mouseClick(pCreateBox, Qt::LeftButton);
            CComboTree* pTree = pCreateBox->GetDropDown();
            // Clicking the root item moves the create dialog's parent from a/sub, where it opened,
            // to the root.
            QTest::mouseClick(pTree->viewport(), Qt::LeftButton, {},
                              ItemCenter(pTree, pTree->GetRootItem()));
            QCOMPARE(pCreateBox->GetShownText(), QString("モヴレル"));
            TypeText(Child<QLineEdit>(pCreate, "1004"), "新規");
            QTest::mouseClick(Child<QPushButton>(pCreate, "1"), Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(&dlg, "1001"), Qt::LeftButton);
        QCOMPARE(pBox->GetDropDown()->GetChosenPath(), m_strRoot + "/新規");
        QVERIFY(QFileInfo(m_strRoot + "/新規").isDir());
        // The new folder lands under the root, and nothing is made under the sub-folder the add
        // dialog started on.
        QVERIFY(!QFileInfo::exists(m_strRoot + "/a/sub/新規"));
    }
};

// QTEST_MAIN supplies main with an application object for these widget tests. The moc include adds
// meta-object code for TestDialogs, which is declared in this .cpp.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
