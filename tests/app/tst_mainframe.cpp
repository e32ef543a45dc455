/*
 * Drives the main window and its command machinery with Qt Test: the command table and router,
 * menus that follow the open tab, unsaved changes when a scrap is left, deleted, renamed or
 * closed, window placement and stored settings, the status panes, tool bar controls, and the help,
 * home page and full-text search commands. initTestCase builds a scrapbook root with two scraps
 * under a temporary directory and points QSettings there, so every test reads and writes only
 * below it. init empties the prompt log, answers every prompt No and removes the SETTING group, so
 * each test starts as a first run unless it sets its own answers or values; cleanup drops the
 * answerer. Tests that need a scrap of their own remove any leftover copy first and delete it at
 * the end.
 */
#include "app/CCommandRouter.h"
#include "app/CCommandTable.h"
#include "app/CMainFrame.h"
#include "app/CMenuEx.h"
#include "app/CPrintToolBar.h"
#include "app/CScrapStatusBar.h"
#include "app/CZoomBox.h"
#include "controls/CDimEditCtrl.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CEmptyHint.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CSBImage.h"
#include "page/CStroke.h"
#include "pageview/CAllView.h"
#include "print/CPrintCommands.h"
#include "store/ScrapStore.h"
#include "tabs/CTextView.h"
#include "tree/CFolderTreeCtrl.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

namespace {

// A command target with one rule, counting how often it ran.
class CFakeTarget : public CCmdTarget {
public:
    // Owns exactly one command id, nID, and reports bEnabled for it; the counters let a test see
    // whether the router asked this target or ran the command through it.
    CFakeTarget(int nID, bool bEnabled) : m_nID(nID), m_bEnabled(bEnabled) {}
    // Returns false for any other id so the router moves on to the next target in the chain; for
    // its own id it sets enable and check from the fields and counts the pass.
    bool OnUpdate(int nID, CCmdUI& cmdUI) override {
        if (nID != m_nID)
            return false;
        cmdUI.Enable(m_bEnabled);
        cmdUI.SetCheck(m_bChecked);
        ++m_nUpdates;
        return true;
    }
    // Claims its command without looking at m_bEnabled, so when a disabled command is dropped,
    // that happens in the router and shows up here as an unchanged m_nRuns.
    bool OnCommand(int nID) override {
        if (nID != m_nID)
            return false;
        ++m_nRuns;
        return true;
    }
    // Public and changeable at run time: routing sets the view's id to 0 so that the view stops
    // owning ID_ZOOM_IN and the next target gets it.
    int m_nID;
    bool m_bEnabled;
    bool m_bChecked = false;
    int m_nUpdates = 0;
    int m_nRuns = 0;
};

// Menu titles in menu-bar order, so a whole menu bar can be compared with one list.
QStringList Titles(const QList<QMenu*>& menus) {
    QStringList titles;
    for (QMenu* pMenu : menus)
        titles << pMenu->title();
    return titles;
}

// Every command id shown in a menu, its sub-menus included.
void CollectIds(QMenu* pMenu, QList<int>& ids) {
    // Walks into sub-menus, skips separators and takes every other action's data as its command
    // id; an action with no data adds 0.
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->menu())
            CollectIds(pAction->menu(), ids);
        else if (!pAction->isSeparator())
            ids << pAction->data().toInt();
    }
}

// A solid-colour picture of the given size; the sizes come back in checks such as the "300 X 200"
// size pane for scrap B.
void MakeJpeg(const QString& strPath, int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(strPath, "JPG");
}

// Writes UTF-16 little-endian behind the byte-order mark FF FE, low byte first, so "A" becomes FF
// FE 41 00. If the file cannot be opened, nothing is written and no error is reported.
void WriteContent(const QString& strFolder, const QString& strText) {
    QFile file(strFolder + QStringLiteral("/Content.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : strText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    file.write(bytes);
}

// The title as the window system shows it, with the unsaved mark resolved.
QString ShownTitle(QWidget& window) {
    // winId() creates the native window, so windowHandle() is not null even for a frame that was
    // never shown, as in searchBoxAndTitle.
    window.winId();
    return window.windowHandle()->title();
}

// A pen stroke drawn with the mouse held down.
void DrawStroke(QWidget* pViewport, const QPoint& ptFrom, const QPoint& ptTo) {
    // Press, one move and release. The move is built by hand so its button state says the left
    // button is still held, which a pen stroke needs.
    QTest::mousePress(pViewport, Qt::LeftButton, Qt::NoModifier, ptFrom);
    QMouseEvent move(QEvent::MouseMove, QPointF(ptTo), pViewport->mapToGlobal(QPointF(ptTo)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pViewport, &move);
    QTest::mouseRelease(pViewport, Qt::LeftButton, Qt::NoModifier, ptTo);
}

// First direct child whose first-column text matches; null when there is none or when pParent is
// null, which the loop condition checks.
QTreeWidgetItem* ChildNamed(QTreeWidgetItem* pParent, const QString& strName) {
    for (int i = 0; pParent && i < pParent->childCount(); ++i)
        if (pParent->child(i)->text(0) == strName)
            return pParent->child(i);
    return nullptr;
}

// A piece of the save question's text; tests look for it in the prompt log to tell whether leaving
// or closing asked to save.
const QString kSaveQuestion = QStringLiteral("変更を保存しますか");

// Registered through QDesktopServices::setUrlHandler, so every URL the program opens for that
// scheme is recorded here and no outside program starts. The slot name must match the "Open"
// passed at registration.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public slots:
    void Open(const QUrl& url) { m_urls.append(url); }
};

} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT

private:
    // Holds the scrapbook root and the settings store; both go away with the object at the end of
    // the run.
    QTemporaryDir m_dir;
    QString m_strRoot;
    QString m_strScrapA; // Main.jpg, Content.txt
    QString m_strScrapB; // Main.jpg only

    // Uses the same two names as the frame's own settings, as settingsWrittenOnClose shows by
    // reading back what a closed frame wrote.
    static QSettings Settings() {
        return QSettings(QStringLiteral("コヴレーン"), QStringLiteral("モヴレル"));
    }
    // From now on every prompt gets this one button back, whatever buttons it offers, until init
    // or cleanup replaces the answerer.
    static void AnswerAll(QMessageBox::StandardButton answer) {
        CPrompt::SetAnswerer(
            [answer](const QString&, QMessageBox::StandardButtons) { return answer; });
    }

private slots:
    void initTestCase() {
        // Test mode keeps the standard locations apart from the user's; together with setPath,
        // native-format settings go into m_dir/config.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
        m_strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        m_strScrapA = m_strRoot + QStringLiteral("/記事A");
        m_strScrapB = m_strRoot + QStringLiteral("/記事B");
        QDir().mkpath(m_strScrapA);
        QDir().mkpath(m_strScrapB);
        // Scrap A gets a 400x900 picture and a text containing "example", which
        // searchBoxFindsInText looks for. Scrap B has only a 300x200 picture, so it serves as a
        // scrap without text and as a known size for the size pane.
        MakeJpeg(m_strScrapA + QStringLiteral("/Main.jpg"), 400, 900);
        WriteContent(m_strScrapA, QStringLiteral("本文\r\n★★★★ https://example.org/ ★★★★"));
        MakeJpeg(m_strScrapB + QStringLiteral("/Main.jpg"), 300, 200);
    }
    void init() {
        CPrompt::ClearLog();
        AnswerAll(QMessageBox::No);
        // Without the SETTING group, size, placement and show state start from the first-run
        // defaults; sync writes the removal before a frame reads the store.
        Settings().remove(QStringLiteral("SETTING"));
        Settings().sync();
    }
    void cleanup() { CPrompt::SetAnswerer({}); }

    // Every command of the menus, tool bars and drop-downs is one action of the table, with
    // its text, prompt and tool tip.
    void commandTable() {
        CMainFrame frame;
        CCommandTable* pTable = frame.GetCommandTable();
        const QList<int>& ids = pTable->Ids();
        // The set is as large as the list only when no id appears twice.
        QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), ids.size());
        QList<int> shown;
        // The menu bars with ids 128, 136 and 138, the picture display menu and the print tool bar
        // together give every command a user can reach; each one must have an action in the table.
        for (int nMenu : {128, 136, 138})
            for (QMenu* pMenu : frame.MenuBarMenus(nMenu))
                CollectIds(pMenu, shown);
        CollectIds(frame.PictureDisplayMenu(), shown);
        for (int n = 0; n < CPrintToolBar::ItemCount(); ++n)
            if (CPrintToolBar::s_items[n].nID > 1)
                shown << CPrintToolBar::s_items[n].nID;
        for (int nID : shown) {
            QAction* pAction = pTable->Action(nID);
            QVERIFY2(pAction, qPrintable(QString::number(nID)));
            QVERIFY(!pAction->statusTip().isEmpty());
            QVERIFY(!pAction->toolTip().isEmpty());
            // The zoom box's action is the only one allowed to have no text; it still needs a
            // prompt and a tool tip.
            if (nID != IDC_ZOOM_BOX)
                QVERIFY(!pAction->text().isEmpty());
        }
        QCOMPARE(pTable->Action(ID_FILE_SAVE)->statusTip(),
                 QStringLiteral("スクラップの変更を保存する"));
        QCOMPARE(pTable->Action(ID_FILE_SAVE)->toolTip(), QStringLiteral("スクラップの変更の保存"));
        QCOMPARE(pTable->Action(ID_EDIT_FIND)->toolTip(), QStringLiteral("検索"));
        // Each pair is an accelerator the table must carry on that action.
        const QList<QPair<int, QKeySequence>> accels = {
            {ID_EDIT_FIND, QKeySequence(Qt::CTRL | Qt::Key_F)},
            {ID_EDIT_FIND_NEXT, QKeySequence(Qt::Key_F3)},
            {ID_EDIT_FIND_PREV, QKeySequence(Qt::SHIFT | Qt::Key_F3)},
            {ID_EDIT_FIND_NEXT_SEL, QKeySequence(Qt::CTRL | Qt::Key_F3)},
            {ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)},
            {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
            {ID_NEXT_PANE, QKeySequence(Qt::Key_F6)},
            {ID_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
            {ID_HELP_FINDER, QKeySequence(Qt::Key_F1)}};
        for (const auto& accel : accels)
            QCOMPARE(pTable->Action(accel.first)->shortcut(), accel.second);
        // Keys the views handle themselves are no accelerators.
        QVERIFY(pTable->Action(ID_SHAPE_UNDO)->shortcut().isEmpty());
    }

    // The first target owning a command decides; a disabled or unowned command is dropped.
    void routing() {
        CCommandTable table;
        // The chain order is view, document, frame, and the app target is asked after the whole
        // chain.
        CCommandRouter router(&table);
        CFakeTarget view(ID_ZOOM_IN, false);
        CFakeTarget doc(ID_ZOOM_IN, true);
        CFakeTarget frame(ID_HOME_PAGE, true);
        CFakeTarget app(ID_APP_ABOUT, true);
        router.SetChainProvider([&] { return QList<CCmdTarget*>{&view, &doc, &frame}; });
        router.SetAppTarget(&app);

        // The view owns ID_ZOOM_IN and disables it, so the enabled document behind it is never
        // asked: the first owner decides, Execute returns false and nothing runs.
        QVERIFY(!router.Execute(ID_ZOOM_IN)); // the view's rule disables it
        QCOMPARE(doc.m_nRuns, 0);
        QCOMPARE(view.m_nRuns, 0);
        view.m_nID = 0; // the view no longer owns it: the document does
        QVERIFY(router.Execute(ID_ZOOM_IN));
        QCOMPARE(doc.m_nRuns, 1);
        // Only the app target owns ID_APP_ABOUT, and it is reached after every chain target has
        // declined.
        QVERIFY(router.Execute(ID_APP_ABOUT)); // last in the chain
        QCOMPARE(app.m_nRuns, 1);
        QVERIFY(!router.Execute(ID_ZOOM_OUT)); // nobody owns it

        // UpdateAll asks the rules for every action: ID_ZOOM_IN now follows the document's rule,
        // and ID_ZOOM_OUT, which no target owns, is disabled.
        router.UpdateAll();
        QVERIFY(table.Action(ID_ZOOM_IN)->isEnabled());
        QVERIFY(!table.Action(ID_ZOOM_OUT)->isEnabled());
        doc.m_bEnabled = false;
        router.UpdateAll();
        QVERIFY(!table.Action(ID_ZOOM_IN)->isEnabled());
        // A triggered action whose rule now disables it is dropped as well.
        table.Action(ID_ZOOM_IN)->setEnabled(true);
        // The action was enabled by hand, but the router checks the rule again when it is
        // triggered; the document now says disabled, so m_nRuns stays 1.
        table.Action(ID_ZOOM_IN)->trigger();
        QCOMPARE(doc.m_nRuns, 1);

        // Checkable: clicking flips the action, the rule puts its state back.
        CFakeTarget tool(ID_TOOL_ARROW, true);
        router.SetChainProvider([&] { return QList<CCmdTarget*>{&tool}; });
        router.UpdateAll();
        table.Action(ID_TOOL_ARROW)->trigger();
        QCOMPARE(tool.m_nRuns, 1);
        QVERIFY(!table.Action(ID_TOOL_ARROW)->isChecked());
    }

    // Requests while busy make one pass when the loop is idle; a menu updates before it shows.
    void idleUpdates() {
        CCommandTable table;
        CCommandRouter router(&table);
        CFakeTarget doc(ID_ZOOM_IN, true);
        router.SetChainProvider([&] { return QList<CCmdTarget*>{&doc}; });
        // Three requests made before control returns to the event loop merge into one pass; the
        // count is still unchanged right after them, and QTRY_COMPARE spins the loop until the
        // pass has run.
        const int nBefore = router.PassCount();
        router.RequestIdleUpdate();
        router.RequestIdleUpdate();
        router.RequestIdleUpdate();
        QCOMPARE(router.PassCount(), nBefore);
        QTRY_COMPARE(router.PassCount(), nBefore + 1);
        // 30 ms of idle loop with no new request must not start another pass.
        QTest::qWait(30);
        QCOMPARE(router.PassCount(), nBefore + 1); // nothing runs without a reason

        QMenu menu;
        menu.addAction(table.Action(ID_ZOOM_IN));
        // The menu gets an update just before it shows: the rule's change reaches the action on
        // aboutToShow alone, without an idle pass.
        router.WatchMenu(&menu);
        doc.m_bEnabled = false;
        QVERIFY(table.Action(ID_ZOOM_IN)->isEnabled());
        emit menu.aboutToShow();
        QVERIFY(!table.Action(ID_ZOOM_IN)->isEnabled());
    }

    // An accelerator is tested against the rule at the moment of the key.
    void acceleratorWhileDisabled() {
        CMainFrame frame;
        CFakeTarget target(ID_HOME_PAGE, false);
        // Ctrl+K is put on this action, and the app target is removed, so the single target's rule
        // alone decides.
        frame.GetCommandTable()->Action(ID_HOME_PAGE)->setShortcut(Qt::CTRL | Qt::Key_K);
        frame.GetRouter()->SetAppTarget(nullptr);
        frame.GetRouter()->SetChainProvider([&] { return QList<CCmdTarget*>{&target}; });
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        frame.GetRouter()->UpdateAll();
        // The rule says disabled at the moment of the key, so the command does not run.
        QTest::keyClick(&frame, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(target.m_nRuns, 0);
        target.m_bEnabled = true; // enabled since the last pass: the key still counts
        QTest::keyClick(&frame, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(target.m_nRuns, 1);
    }

    // Opening scraps through the tree switches tabs, menus and the search bar.
    void menusFollowTheTab() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_COMPARE(pDoc->GetPathName(), m_strScrapA);
        // The window title is the program name, a dash and the open scrap's folder name.
        QCOMPARE(ShownTitle(frame), QStringLiteral("モヴレル - 記事A"));
        // A scrap opened on its first tab gets menu bar 128 with five menus; menu bar 138 has
        // four, without the tool menu.
        QCOMPARE(frame.GetMenuId(), 128);
        QStringList barTitles;
        for (QAction* pAction : frame.menuBar()->actions())
            barTitles << pAction->text();
        QCOMPARE(barTitles,
                 (QStringList{"ファイル(&F)", "編集(&E)", "ツール(&T)", "表示(&V)", "ヘルプ(&H)"}));
        QCOMPARE(Titles(frame.MenuBarMenus(138)),
                 (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "ヘルプ(&H)"}));
        QVERIFY(frame.GetSearchToolBar()->isHidden());

        CSBTabCtrl* pTabs = frame.GetScrapView()->GetTabCtrl();
        // Tab button 2 is the text tab: the document's current tab becomes 2, the bar switches to
        // menu 136 with its own menu objects, and the search bar appears.
        QTest::mouseClick(pTabs->Button(2), Qt::LeftButton);
        QCOMPARE(pDoc->m_nCurTab, 2);
        QCOMPARE(frame.GetMenuId(), 136);
        QCOMPARE(frame.menuBar()->actions().size(), 4);
        QCOMPARE(frame.menuBar()->actions().at(1)->menu(), frame.MenuBarMenus(136).at(1));
        QVERIFY(!frame.GetSearchToolBar()->isHidden());
        // The shared exit action carries the text of the menu bar on show: this one here, and
        // "終了(&X)" once menu 128 is back.
        QCOMPARE(frame.GetCommandTable()->Action(ID_APP_EXIT)->text(),
                 QStringLiteral("アプリケーションの終了(&X)"));

        // A scrap without text: back to the whole page, menu 128, no search bar.
        frame.OnHandOver(m_strScrapB);
        QTRY_COMPARE(pDoc->GetPathName(), m_strScrapB);
        QCOMPARE(pDoc->m_nCurTab, 0);
        QCOMPARE(frame.GetMenuId(), 128);
        QVERIFY(frame.GetSearchToolBar()->isHidden());
        QCOMPARE(frame.GetCommandTable()->Action(ID_APP_EXIT)->text(), QStringLiteral("終了(&X)"));
    }

    // Leaving a scrap whose changes cannot be saved keeps it open and selected in the tree.
    void failedSaveKeepsTheScrapSelected() {
        const QString strScrap = m_strRoot + QStringLiteral("/unsaved");
        QDir(strScrap).removeRecursively();
        QDir().mkpath(strScrap);
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 200, 200);
        WriteContent(strScrap, QStringLiteral("text"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strScrap));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strScrap);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("x"));
        // A folder named Content.txt takes the file's place, so writing the text must fail.
        QVERIFY(QFile::remove(strScrap + QStringLiteral("/Content.txt")));
        QVERIFY(QDir().mkdir(strScrap + QStringLiteral("/Content.txt")));
        AnswerAll(QMessageBox::Yes);
        // Yes asks for a save, the save fails, so the document, its unsaved state and the tree
        // selection all stay on the unsavable scrap.
        frame.GetTreeCtrl()->SelectPath(m_strScrapB);
        QCOMPARE(frame.GetDocument()->GetPathName(), strScrap);
        QVERIFY(frame.GetDocument()->IsModified());
        QCOMPARE(frame.GetTreeCtrl()->GetSelectedPath(), strScrap);
        AnswerAll(QMessageBox::No);
        // No drops the changes without writing, so leaving succeeds this time.
        frame.GetTreeCtrl()->SelectPath(m_strScrapB);
        QCOMPARE(frame.GetDocument()->GetPathName(), m_strScrapB);
        QDir(strScrap).removeRecursively();
    }

    // Deleting another folder keeps the open scrap's unsaved changes; deleting the scrap itself
    // or a folder above it drops them without a question.
    void deletingOtherFoldersKeepsChanges() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), m_strScrapA);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("x"));
        QVERIFY(frame.GetDocument()->IsModified());
        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        // The second path is the open scrap's path without its last character: it shares the
        // leading characters without being the scrap or a folder above it, and the changes stay.
        emit pTree->foldersDeleted({m_strScrapB, m_strScrapA.chopped(1)});
        QVERIFY(frame.GetDocument()->IsModified());
        // The root lies above the open scrap, so its deletion drops the unsaved text without any
        // question.
        emit pTree->foldersDeleted({m_strScrapB, m_strRoot});
        QVERIFY(!frame.GetDocument()->IsModified());
    }

    // A delete of the open scrap that fails keeps its unsaved changes (leaving still asks);
    // one that succeeds drops them without a question.
    void failedDeleteKeepsChanges_data() {
        QTest::addColumn<bool>("forGood");
        QTest::newRow("trash refuses it") << false;
        QTest::newRow("deleted for good") << true;
    }
    void failedDeleteKeepsChanges() {
        QFETCH(bool, forGood);
        const QString strScrap = m_strRoot + QStringLiteral("/消す");
        QDir(strScrap).removeRecursively();
        QDir().mkpath(strScrap);
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 200, 200);
        WriteContent(strScrap, QStringLiteral("text"));
        // A trash that cannot take anything, even for root: its "files" is a plain file.
        const QByteArray oldHome = qgetenv("HOME");
        // HOME is put back when the function returns, failed checks included, so later tests see
        // the real value.
        const auto restoreHome = qScopeGuard([oldHome] { qputenv("HOME", oldHome); });
        const QString strHome = m_dir.path() + QStringLiteral("/broken-trash-home");
        // The Trash below this HOME's test-mode share folder gets its info folder, but "files"
        // becomes an empty plain file, so nothing can be moved into it.
        const QString strTrash = strHome + QStringLiteral("/.qttest/share/Trash");
        QDir().mkpath(strTrash + QStringLiteral("/info"));
        QFile files(strTrash + QStringLiteral("/files"));
        QVERIFY(files.open(QIODevice::WriteOnly));
        files.close();
        qputenv("HOME", strHome.toUtf8());

        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strScrap));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_COMPARE(pDoc->GetPathName(), strScrap);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        frame.GetTextView()->moveCursor(QTextCursor::End);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("++"));
        QVERIFY(pDoc->IsModified());
        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        QCOMPARE(pTree->GetSelectedPath(), strScrap);
        AnswerAll(QMessageBox::Yes);
        CPrompt::ClearLog();
        // Plain Delete goes through the trash, which refuses; Shift+Delete deletes for good.
        QTest::keyClick(pTree, Qt::Key_Delete, forGood ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QFileInfo::exists(strScrap), !forGood);
        QCOMPARE(pDoc->IsModified(), !forGood);
        // The failure message names the folder on the line after its first line, here "消す".
        const bool bFailed = CPrompt::Log().join(u'\n').contains(
            QStringLiteral("次のフォルダを削除できませんでした。\n消す"));
        QCOMPARE(bFailed, !forGood);
        if (forGood) {
            QVERIFY(!CPrompt::Log().join(u'\n').contains(kSaveQuestion));
            return;
        }
        QCOMPARE(pDoc->GetPathName(), strScrap);
        // After the failed delete the scrap is still open with the typed "++" still in the editor.
        QCOMPARE(frame.GetTextView()->GetText(), QStringLiteral("text++"));
        // Leaving it asks, and Yes saves what was typed.
        CPrompt::ClearLog();
        pTree->SelectPath(m_strScrapB);
        QCOMPARE(pDoc->GetPathName(), m_strScrapB);
        // Only the move to scrap B asks to save, and with Yes the text on disk becomes "text++".
        QVERIFY(CPrompt::Log().value(0).contains(kSaveQuestion));
        QString strText;
        QVERIFY(ReadContentText(strScrap, strText));
        QCOMPARE(strText, QStringLiteral("text++"));
    }

    // The open scrap's folder was moved away outside the program: leaving it by a click on
    // another scrap and answering Yes fails with one message that names the folder and says
    // it went, and the tree's caret and marks stay on the open scrap, so Delete asks about
    // that one.
    void failedSaveOnLeavingKeepsTheTreeOnTheScrap() {
        const QString strScrap = m_strRoot + QStringLiteral("/移される");
        const QString strAway = m_dir.path() + QStringLiteral("/移された先");
        QDir(strScrap).removeRecursively();
        QDir(strAway).removeRecursively();
        QDir().mkpath(strScrap);
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 200, 200);
        WriteContent(strScrap, QStringLiteral("text"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strScrap));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_COMPARE(pDoc->GetPathName(), strScrap);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("x"));
        // The folder is renamed away after the typing, so the document's path no longer exists
        // when leaving tries to save.
        QVERIFY(QDir().rename(strScrap, strAway));

        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        QTreeWidgetItem* pOpen = pTree->currentItem();
        QTreeWidgetItem* pOther = ChildNamed(pTree->GetRootItem(), QStringLiteral("記事B"));
        QVERIFY(pOpen && pOther);
        AnswerAll(QMessageBox::Yes);
        CPrompt::ClearLog();
        // A real click on scrap B's row, so the tree's own selection handling runs and not just
        // SelectPath.
        QTest::mouseClick(pTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pTree->visualItemRect(pOther).center());
        QCOMPARE(pDoc->GetPathName(), strScrap);
        QVERIFY(pDoc->IsModified());
        // The caret, the marks and the selection all stay on the open scrap, and scrap B is not
        // left selected.
        QCOMPARE(pTree->currentItem(), pOpen);
        QCOMPARE(pTree->GetMarks(), QList<QTreeWidgetItem*>{pOpen});
        QVERIFY(pOpen->isSelected());
        QVERIFY(!pOther->isSelected());
        // The log holds the save question first and then exactly one error, which names the path
        // and says the folder was deleted or moved.
        QStringList errors = CPrompt::Log();
        QVERIFY(errors.value(0).contains(kSaveQuestion));
        errors.removeFirst();
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).contains(strScrap));
        QVERIFY(errors.at(0).contains(QStringLiteral("削除または移動")));
        // The failed save must not recreate the folder where it used to be.
        QVERIFY(!QFileInfo::exists(strScrap)); // nothing written back in its place

        AnswerAll(QMessageBox::No);
        CPrompt::ClearLog();
        // Delete with the caret on the open scrap asks about that scrap by name; No keeps it.
        QTest::keyClick(pTree, Qt::Key_Delete);
        QVERIFY(CPrompt::Log().value(0).contains(QStringLiteral("「移される」")));
        QDir(strAway).removeRecursively();
    }

    // The title marks unsaved changes: a drawing sets it, undo back to what was opened or saved
    // takes it away and redo brings it back; so does text typed and taken back. A change the
    // history does not hold keeps it until the next save.
    void unsavedMarkInTheTitle() {
        const QString strScrap = m_strRoot + QStringLiteral("/印");
        QDir(strScrap).removeRecursively();
        QDir().mkpath(strScrap);
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 300, 300);
        WriteContent(strScrap, QStringLiteral("text"));
        CMainFrame frame;
        frame.show();
        // Opened straight through the scrap view, without InitFrame and its tree.
        QVERIFY(frame.GetScrapView()->OpenFolder(strScrap));
        const QString strClean = QStringLiteral("モヴレル - 印");
        const QString strMarked = strClean + u'*';
        QCOMPARE(ShownTitle(frame), strClean);

        QVERIFY(frame.SendCommand(ID_TOOL_PEN));
        // A pen stroke from (20, 20) to (80, 60) in viewport coordinates, one step in the undo
        // history.
        DrawStroke(frame.GetWholeView()->viewport(), QPoint(20, 20), QPoint(80, 60));
        QCOMPARE(ShownTitle(frame), strMarked);
        QVERIFY(frame.SendCommand(ID_SHAPE_UNDO));
        QCOMPARE(ShownTitle(frame), strClean);
        QVERIFY(!frame.GetDocument()->IsModified());
        QVERIFY(frame.SendCommand(ID_SHAPE_REDO));
        QCOMPARE(ShownTitle(frame), strMarked);
        QVERIFY(frame.SendCommand(ID_FILE_SAVE));
        QCOMPARE(ShownTitle(frame), strClean);
        // After the save the saved state is the clean point: undo moves away from it and sets the
        // mark, and redo back to it clears the mark.
        QVERIFY(frame.SendCommand(ID_SHAPE_UNDO));
        QCOMPARE(ShownTitle(frame), strMarked);
        QVERIFY(frame.SendCommand(ID_SHAPE_REDO));
        QCOMPARE(ShownTitle(frame), strClean);

        // A shape moved, say: redo and undo can no longer lead back.
        frame.GetDocument()->GetWholeImage()->SetModified();
        QCOMPARE(ShownTitle(frame), strMarked);
        QVERIFY(frame.SendCommand(ID_SHAPE_UNDO));
        QVERIFY(frame.SendCommand(ID_SHAPE_REDO));
        QCOMPARE(ShownTitle(frame), strMarked);
        QVERIFY(frame.SendCommand(ID_FILE_SAVE));
        QCOMPARE(ShownTitle(frame), strClean);

        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        frame.GetTextView()->moveCursor(QTextCursor::End);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("x"));
        QCOMPARE(ShownTitle(frame), strMarked);
        // Backspace takes back the one typed character, and the text matches what was saved again,
        // so the mark goes.
        QTest::keyClick(frame.GetTextView(), Qt::Key_Backspace);
        QCOMPARE(ShownTitle(frame), strClean);
    }

    // Renaming the open scrap in the tree: its unsaved text is saved into the renamed folder.
    void renamedOpenScrapSavesInItsNewPlace() {
        const QString strBefore = m_strRoot + QStringLiteral("/改名前");
        const QString strAfter = m_strRoot + QStringLiteral("/改名後");
        QDir(strBefore).removeRecursively();
        QDir(strAfter).removeRecursively();
        QDir().mkpath(strBefore);
        MakeJpeg(strBefore + QStringLiteral("/Main.jpg"), 200, 200);
        WriteContent(strBefore, QStringLiteral("text"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strBefore));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strBefore);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("appended"));
        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        // The rename command opens a line editor in the tree's viewport; Return commits the new
        // name.
        pTree->OnCommand(ID_TREE_RENAME);
        auto* pEdit = pTree->viewport()->findChild<QLineEdit*>();
        QVERIFY(pEdit);
        pEdit->setText(QStringLiteral("改名後"));
        QTest::keyClick(pEdit, Qt::Key_Return);
        // The document follows the folder to its new path and keeps its unsaved text.
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strAfter);
        QVERIFY(QFileInfo::exists(strAfter + QStringLiteral("/Main.jpg")));
        QVERIFY(frame.GetDocument()->IsModified());
        QVERIFY(frame.GetRouter()->Execute(ID_FILE_SAVE));
        QVERIFY(!frame.GetDocument()->IsModified());
        QString strText;
        QVERIFY(ReadContentText(strAfter, strText));
        QVERIFY(strText.contains(QStringLiteral("appended")));
        // The save wrote into the renamed folder and did not create the old one again.
        QVERIFY(!QFileInfo::exists(strBefore));
        QDir(strAfter).removeRecursively();
    }

    // Menu 134 marks the images tab's mode and the GIF filter as it opens.
    void pictureDisplayMenuMarks() {
        const QString strScrap = m_strRoot + QStringLiteral("/images");
        QDir().mkpath(strScrap + QStringLiteral("/Images"));
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 100, 100);
        MakeJpeg(strScrap + QStringLiteral("/Images/a.jpg"), 10, 10);
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(strScrap));
        // View mode 1 and the hidden-GIF filter are set straight on the document, so only the
        // menu's marks are tested.
        frame.GetDocument()->ViewMode = 1;
        frame.GetDocument()->IsShowGif = false;
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        QCOMPARE(frame.GetMenuId(), 138);
        QMenu* pMenu = frame.PictureDisplayMenu();
        // Emitting aboutToShow runs the update that sets the marks, as when the menu opens.
        emit pMenu->aboutToShow();
        QStringList marked;
        for (QAction* pAction : pMenu->actions())
            if (pAction->isChecked())
                marked << pAction->text();
        QCOMPARE(marked, (QStringList{"写真表示", "GIFを表示しない"}));
        frame.GetRouter()->UpdateAll();
        QVERIFY(frame.GetCommandTable()->Action(ID_PICTURE_DISPLAY)->isEnabled());
        // Choosing 詳細表示 goes to the images view and moves the mark.
        frame.GetCommandTable()->Action(ID_IMAGES_DETAILS)->trigger();
        QCOMPARE(frame.GetDocument()->ViewMode, 2);
        QVERIFY(frame.SendCommand(ID_IMAGES_HIDE_GIF));
        QVERIFY(frame.GetDocument()->IsShowGif);
        // Display choices do not count as changes to the scrap.
        QVERIFY(!frame.GetDocument()->IsModified());
        QDir(strScrap).removeRecursively();
    }

    // The tree has the focus at first; F6 moves between the panes; on a whole-page view it is the
    // view's own key.
    void nextPaneKey() {
        CMainFrame frame;
        // InitFrame runs before show, as at start-up, and the tree must still end up with the
        // focus and not the zoom box.
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapB)); // as at start-up: before showing
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The folder tree has the keys first, not the zoom box on the tool bar.
        QTRY_VERIFY(frame.GetTreeCtrl()->hasFocus());
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        frame.GetTreeCtrl()->setFocus();
        QTRY_VERIFY(frame.GetTreeCtrl()->hasFocus());
        QTest::keyClick(frame.GetTreeCtrl(), Qt::Key_F6);
        QTRY_VERIFY(frame.GetWholeView()->hasFocus());
        // On the whole-page view F6 is the view's own key, so the focus stays; the 20 ms wait
        // gives a focus change time to happen.
        QTest::keyClick(frame.GetWholeView(), Qt::Key_F6);
        QTest::qWait(20);
        QVERIFY(frame.GetWholeView()->hasFocus());
        // Shift+F6 still moves on from the whole-page view, back to the tree.
        QTest::keyClick(frame.GetWholeView(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(frame.GetTreeCtrl()->hasFocus());
    }

    // The position pane with the shape selection tool: over the picture it shows the picture
    // coordinates, off the picture it is emptied.
    void positionPane() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        QVERIFY(frame.SendCommand(ID_TOOL_SELECT));
        QWidget* pViewport = frame.GetWholeView()->viewport();
        QCursor::setPos(pViewport->mapToGlobal(QPoint(12, 34)));
        // Some window systems do not let a program place the pointer; then the position cannot be
        // tested.
        if (pViewport->mapFromGlobal(QCursor::pos()) != QPoint(12, 34))
            QSKIP("the platform does not move the cursor");
        // The pane is filled from the pointer's position during the update pass.
        frame.GetRouter()->UpdateAll();
        QCOMPARE(frame.GetStatusBar()->GetPaneText(1), QStringLiteral("12, 34"));
        // x = 310 lies right of scrap B's 300-pixel-wide picture, so the pane is emptied.
        QCursor::setPos(pViewport->mapToGlobal(QPoint(310, 20))); // right of the 300 px picture
        frame.GetRouter()->UpdateAll();
        QCOMPARE(frame.GetStatusBar()->GetPaneText(1), QString());
    }

    void statusPanesOnTextTab() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), m_strScrapA);
        CScrapStatusBar* pBar = frame.GetStatusBar();
        // Values put into the three panes by hand, so that switching to the text tab has something
        // to clear.
        pBar->ShowPaneValue(59143, 1, 2);
        pBar->ShowPaneValue(59144, 3, 4);
        pBar->ShowPaneValue(59145, 5, 6);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        // On the text tab the update pass empties panes 1 to 3 and hides their icons.
        frame.GetRouter()->UpdateAll();
        for (int nPane = 1; nPane <= 3; ++nPane) {
            QCOMPARE(pBar->GetPaneText(nPane), QString());
            QVERIFY(!pBar->IsPaneIconShown(nPane));
        }
    }

    // Opening a folder, or a scrap whose picture does not load, leaves no picture on show: the
    // size panes of the scrap before are emptied; the next picture fills them again.
    void statusPanesWithoutPicture_data() {
        QTest::addColumn<QString>("mainFile");
        QTest::newRow("folder") << QString();
        QTest::newRow("broken picture") << QStringLiteral("not a picture");
    }
    void statusPanesWithoutPicture() {
        QFETCH(QString, mainFile);
        const QString strFolder = m_strRoot + QStringLiteral("/nopicture");
        QDir(strFolder).removeRecursively();
        QDir().mkpath(strFolder);
        // An empty mainFile makes a plain folder with no Main.jpg; otherwise Main.jpg holds text
        // that does not load as a picture.
        if (!mainFile.isEmpty()) {
            QFile file(strFolder + QStringLiteral("/Main.jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(mainFile.toUtf8());
        }
        CMainFrame frame;
        frame.show();
        CScrapStatusBar* pBar = frame.GetStatusBar();
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        frame.GetRouter()->UpdateAll();
        QCOMPARE(pBar->GetPaneText(3), QStringLiteral("300 X 200"));
        // A range as if a selection were under way; opening the folder with no picture must clear
        // it.
        pBar->ShowPaneValue(59144, 5, 6); // a range being selected
        QVERIFY(frame.GetScrapView()->OpenFolder(strFolder));
        QCOMPARE(frame.GetDocument()->m_nCurTab, 0);
        frame.GetRouter()->UpdateAll();
        // The range pane and the size pane are both emptied, and their icons hidden.
        for (int nPane = 2; nPane <= 3; ++nPane) {
            QCOMPARE(pBar->GetPaneText(nPane), QString());
            QVERIFY(!pBar->IsPaneIconShown(nPane));
        }
        // Scrap B's picture fills the size pane again, icon included.
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        frame.GetRouter()->UpdateAll();
        QCOMPARE(pBar->GetPaneText(3), QStringLiteral("300 X 200"));
        QVERIFY(pBar->IsPaneIconShown(3));
        QDir(strFolder).removeRecursively();
    }

    void settingsWrittenOnClose() {
        {
            // With no stored settings the splitter's left pane starts at 250 and the minimum size
            // is 600x400.
            CMainFrame frame; // first run: the defaults
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QCOMPARE(frame.GetSplitter()->sizes().first(), 250);
            QVERIFY(frame.minimumSize() == QSize(600, 400));
            frame.resize(800, 600);
            frame.move(20, 30);
            frame.GetSplitter()->setSizes({180, 600});
            // Closing writes the splitter width, size, position and show state.
            QVERIFY(frame.close());
        }
        QSettings settings = Settings();
        settings.beginGroup(QStringLiteral("SETTING"));
        QCOMPARE(settings.value(QStringLiteral("LeftPanWidth")).toInt(), 180);
        QCOMPARE(settings.value(QStringLiteral("cx")).toInt(), 800);
        QCOMPARE(settings.value(QStringLiteral("cy")).toInt(), 600);
        // A normal window is stored as show state 1; minimisedWritesNothing and
        // maximisedComesBackMaximised cover the other states.
        QCOMPARE(settings.value(QStringLiteral("nShowCmd")).toInt(), 1);
        QVERIFY(settings.contains(QStringLiteral("x")) && settings.contains(QStringLiteral("y")));

        CMainFrame again; // the next start takes them
        // The stored size is applied in the constructor, before the window is shown.
        QCOMPARE(again.size(), QSize(800, 600));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.GetSplitter()->sizes().first(), 180);
    }

    // The first start puts the window with its frame inside the available area, centred,
    // wherever that area lies; never below the minimum size.
    void firstPlacement_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("window");
        // The window is 80% of each side, rounded down, centred in the area and never under
        // 600x400. For example, 0, 32, 1280, 992 gives 1024 by 793 (992 × 0.8 = 793.6) at x = 128
        // and y = 32 + (992 − 793) / 2 = 131. 640x480 gives 512x384, raised to 600x400 at 20, 40;
        // an area smaller than the minimum gets its top-left corner.
        QTest::newRow("whole output") << QRect(0, 0, 1920, 1080) << QRect(192, 108, 1536, 864);
        QTest::newRow("panel on top") << QRect(0, 32, 1280, 992) << QRect(128, 131, 1024, 793);
        QTest::newRow("second screen")
            << QRect(1920, -200, 1000, 800) << QRect(2020, -120, 800, 640);
        QTest::newRow("small screen") << QRect(0, 0, 640, 480) << QRect(20, 40, 600, 400);
        QTest::newRow("smaller than the minimum")
            << QRect(10, 10, 500, 300) << QRect(10, 10, 600, 400);
    }
    void firstPlacement() {
        QFETCH(QRect, available);
        QFETCH(QRect, window);
        QCOMPARE(CMainFrame::FirstPlacement(available), window);
    }
    void firstStartFitsTheScreen() {
        CMainFrame frame; // no settings yet
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect rcAvail = frame.screen()->availableGeometry();
        // With its frame included, the window lies inside the available area, and its size is the
        // one FirstPlacement gives.
        QVERIFY(rcAvail.contains(frame.frameGeometry()));
        QCOMPARE(frame.geometry().size(), CMainFrame::FirstPlacement(rcAvail).size());
        QVERIFY(frame.width() < rcAvail.width() && frame.height() < rcAvail.height());
    }

    // A hand-over brings a minimised window back and forward, and spends the activation token
    // it came with: nothing started later inherits it.
    void bringForwardSpendsTheToken() {
        // Unset first, so the check after BringForward sees only what the hand-over left behind.
        qunsetenv("XDG_ACTIVATION_TOKEN");
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.setWindowState(Qt::WindowMinimized);
        // The token arrives with the hand-over; once it has been used, XDG_ACTIVATION_TOKEN is not
        // set in the environment.
        frame.BringForward("handed-over-token");
        QVERIFY(!frame.isMinimized());
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        QTRY_VERIFY(frame.isActiveWindow());
    }

    void minimisedWritesNothing() {
        // A stored width that must survive: closing while minimised writes neither the size nor
        // the show state.
        Settings().setValue(QStringLiteral("SETTING/cx"), 777);
        CMainFrame frame;
        frame.show();
        frame.setWindowState(Qt::WindowMinimized);
        QCOMPARE(frame.CurrentShowCmd(), int(CMainFrame::SW_SHOWMINIMIZED));
        frame.resize(900, 700);
        QVERIFY(frame.close());
        QSettings settings = Settings();
        QCOMPARE(settings.value(QStringLiteral("SETTING/cx")).toInt(), 777);
        QVERIFY(!settings.contains(QStringLiteral("SETTING/nShowCmd")));
    }

    void maximisedComesBackMaximised() {
        // Show state 3 maximises the window already in the constructor; a stored minimised state 2
        // opens as a normal window.
        Settings().setValue(QStringLiteral("SETTING/nShowCmd"), 3);
        CMainFrame frame;
        QVERIFY(frame.windowState() & Qt::WindowMaximized);
        Settings().setValue(QStringLiteral("SETTING/nShowCmd"), 2); // minimised: shown normally
        CMainFrame other;
        QVERIFY(!(other.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
    }

    void closingAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("picture");
        // Cancel keeps the window open and the scrap modified; No closes without saving; Yes
        // closes and saves.
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false << true;
        QTest::newRow("no") << int(QMessageBox::No) << true << false << true;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true << true << true;
        // Without a picture the save command is disabled; Yes must still save the text.
        QTest::newRow("yes, broken picture") << int(QMessageBox::Yes) << true << true << false;
    }
    void closingAsks() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QFETCH(bool, picture);
        const QString strScrap = m_strRoot + QStringLiteral("/closing");
        QDir(strScrap).removeRecursively();
        QDir().mkpath(strScrap);
        if (picture) {
            MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 200, 200);
        } else {
            QFile file(strScrap + QStringLiteral("/Main.jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no picture");
        }
        WriteContent(strScrap, QStringLiteral("text"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(strScrap));
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        frame.GetTextView()->moveCursor(QTextCursor::End);
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("++"));
        QVERIFY(frame.GetDocument()->IsModified());
        QStringList asked;
        // Every prompt is recorded. Any prompt that does not offer Yes, No and Cancel gets Ok, so
        // exactly one prompt, the save question, is expected.
        CPrompt::SetAnswerer([&](const QString& strText, QMessageBox::StandardButtons buttons) {
            asked << strText;
            if (buttons != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
                return QMessageBox::Ok;
            return QMessageBox::StandardButton(answer);
        });
        QCOMPARE(frame.close(), closed);
        QCOMPARE(
            asked,
            QStringList{QStringLiteral(
                "スクラップ 'closing' の内容は変更されています。\r\n\r\n変更を保存しますか？")});
        // The document stays modified only when the close was cancelled.
        QCOMPARE(frame.GetDocument()->IsModified(), !closed);
        QString strText;
        QVERIFY(ReadContentText(strScrap, strText));
        QCOMPARE(strText, saved ? QStringLiteral("text++") : QStringLiteral("text"));
        // Settings are written only by a close that goes through.
        QCOMPARE(Settings().contains(QStringLiteral("SETTING/cx")), closed);
    }

    // Choosing 蛍光ピンク in the pen drop-down: pen tool on, picture 29, radio mark moves.
    void penDropDown() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        // The first pen is made the current kind, so the first item carries the radio mark.
        SetCurrentPenKind(0);
        std::unique_ptr<QMenu> pMenu = frame.BuildPenMenu();
        QVERIFY(dynamic_cast<CMenuEx*>(pMenu.get()));
        QStringList texts;
        for (QAction* pAction : pMenu->actions())
            texts << pAction->text();
        QCOMPARE(texts, (QStringList{"黒細ペン", "黒太ペン", "赤細ペン", "蛍光黄色", "蛍光緑",
                                     "蛍光青", "蛍光ピンク", "消しゴム"}));
        QVERIFY(pMenu->actions().first()->isChecked());
        QVERIFY(pMenu->actions().first()->isEnabled());

        // Choosing pink turns on the pen tool and gives its tool bar button picture 29.
        QVERIFY(frame.SendCommand(ID_PEN_PINK));
        QCOMPARE(frame.GetDocument()->GetCurImage()->Tool(), int(TOOL_PEN));
        QCOMPARE(frame.GetMainToolBar()->GetButtonImage(ID_TOOL_PEN), 29);
        frame.GetRouter()->UpdateAll();
        QVERIFY(frame.GetCommandTable()->Action(ID_TOOL_PEN)->isChecked());
        pMenu = frame.BuildPenMenu();
        // After the choice only the pink item is marked.
        for (QAction* pAction : pMenu->actions())
            QCOMPARE(pAction->isChecked(), pAction->data().toInt() == ID_PEN_PINK);
        // On the text tab the pens are disabled in the drop-down as well.
        frame.GetDocument()->m_nCurTab = 2;
        pMenu = frame.BuildPenMenu();
        QVERIFY(!pMenu->actions().first()->isEnabled());
    }

    void zoomBoxTyped() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapB));
        CZoomBox* pBox = frame.GetMainToolBar()->GetZoomBox();
        frame.GetRouter()->UpdateAll();
        QVERIFY(pBox->isEnabled());
        QCOMPARE(pBox->GetText(), QStringLiteral("100%"));
        pBox->setFocus();
        pBox->selectAll();
        // The existing text is selected first, so "250" replaces "100%" instead of being added to
        // it.
        QTest::keyClicks(pBox, QStringLiteral("250"));
        QTest::keyClick(pBox, Qt::Key_Return);
        QTRY_COMPARE(frame.GetWholeView()->CurrentState().nZoom, 250);
        QCOMPARE(pBox->GetText(), QStringLiteral("250%"));
        // The new percent is on show, not scrolled away with the typed line break.
        QCOMPARE(pBox->verticalScrollBar()->value(), 0);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_ALL);
        // With the all tab selected and the current tab set to 3, the update pass disables the
        // zoom box.
        frame.GetDocument()->m_nCurTab = 3;
        frame.GetRouter()->UpdateAll();
        QVERIFY(!pBox->isEnabled());
    }

    // Enter in the search box searches the text view.
    void searchBoxFindsInText() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapA));
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QVERIFY(!frame.GetSearchToolBar()->isHidden());
        frame.GetSearchBox()->setText(QStringLiteral("example"));
        // The box's Enter signal is emitted straight away; the selection in the text view shows
        // the hit.
        emit frame.GetSearchBox()->returnPressedSearch();
        QTRY_COMPARE(frame.GetTextView()->GetSelectedText(), QStringLiteral("example"));
        frame.GetRouter()->UpdateAll();
        // With a selection in the text view, both copy commands are enabled through it.
        QVERIFY(frame.GetCommandTable()->Action(ID_RANGE_COPY)->isEnabled());
        QVERIFY(frame.GetCommandTable()->Action(ID_EDIT_COPY)->isEnabled());
        // The text view is in the chain only while its tab is shown.
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_ALL);
        frame.GetRouter()->UpdateAll();
        QVERIFY(!frame.GetCommandTable()->Action(ID_EDIT_COPY)->isEnabled());
        // The text view has left the chain, so select all has no owner and SendCommand returns
        // false.
        QVERIFY(!frame.SendCommand(ID_EDIT_SELECT_ALL));
    }

    void searchBoxAndTitle() {
        CMainFrame frame;
        // Before any scrap is open, nothing follows the dash in the title.
        QCOMPARE(ShownTitle(frame), QStringLiteral("モヴレル - "));
        CDimEditCtrl* pBox = frame.GetSearchBox();
        QCOMPARE(pBox->GetDimText(), QStringLiteral("検索"));
        QCOMPARE(pBox->GetLimitText(), 128);
        QCOMPARE(frame.GetMainToolBar()->ButtonFor(ID_FILE_SAVE)->size(), QSize(27, 26));
    }

    void helpMissing() {
        // The missing-help message can only be checked when no help page is found.
        if (QFileInfo::exists(CMainFrame::HelpFilePath()))
            QSKIP("a help page lies beside the test program");
        CMainFrame frame;
        QVERIFY(frame.SendCommand(ID_HELP_FINDER));
        QCOMPARE(CPrompt::Log(),
                 QStringList{QStringLiteral("「モヴレルブック」のヘルプが見つかりません。")});
    }

    void homePageIsASetting() {
        CUrlCatcher catcher;
        // https and file URLs are caught here, so no browser or file opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
        Settings().setValue(QStringLiteral("SETTING/HomePage"),
                            QStringLiteral("https://maker.example.jp/"));
        CMainFrame frame;
        QVERIFY(frame.SendCommand(ID_HOME_PAGE));
        Settings().setValue(QStringLiteral("SETTING/HomePage"), QStringLiteral("file:///bin/sh"));
        // The command returns true both times, but only the https page reaches the handler; the
        // file URL is not opened.
        QVERIFY(frame.SendCommand(ID_HOME_PAGE));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.m_urls, QList<QUrl>{QUrl(QStringLiteral("https://maker.example.jp/"))});
    }

    void toolBarsToggle() {
        CMainFrame frame;
        frame.show();
        frame.GetRouter()->UpdateAll();
        QAction* pToolBar = frame.GetCommandTable()->Action(ID_VIEW_TOOLBAR);
        QVERIFY(pToolBar->isChecked());
        // The action is checked while the tool bar shows; triggering it hides the bar and clears
        // the check.
        pToolBar->trigger();
        QVERIFY(frame.GetMainToolBar()->isHidden());
        QVERIFY(!pToolBar->isChecked());
        QVERIFY(frame.SendCommand(ID_VIEW_STATUS_BAR));
        QVERIFY(frame.GetStatusBar()->isHidden());
    }

    void pdfExportLeavesThePictureAlone() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.GetScrapView()->OpenFolder(m_strScrapA));
        QFile main(m_strScrapA + QStringLiteral("/Main.jpg"));
        QVERIFY(main.open(QIODevice::ReadOnly));
        // The picture's bytes are read before the export, so that the comparison after it proves
        // the file was not written.
        const QByteArray before = main.readAll();
        main.close();
        const QString strPdf = m_dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(
            CPrintCommands::ExportPdf(frame.GetDocument()->GetCurImage(), strPdf, PrintSettings()));
        QFile pdf(strPdf);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with "%PDF-".
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(main.open(QIODevice::ReadOnly));
        QCOMPARE(main.readAll(), before);
        // The export does not change the path of the open picture.
        QCOMPARE(frame.GetDocument()->GetCurImage()->Path(),
                 m_strScrapA + QStringLiteral("/Main.jpg"));
    }

    void fullTextSearchDialog() {
        CMainFrame frame;
        QVERIFY(frame.SendCommand(ID_FULLTEXT_SEARCH));
        // QPointer becomes null once the dialog is deleted, which the later checks rely on.
        QPointer<CFindDialog> pDialog = frame.GetFindDialog();
        QVERIFY(pDialog);
        QCOMPARE(pDialog->windowTitle(), QStringLiteral("テキストの全文検索"));
        // A second command keeps the dialog already open instead of making another.
        QVERIFY(frame.SendCommand(ID_FULLTEXT_SEARCH)); // one dialog at a time
        QCOMPARE(frame.GetFindDialog(), pDialog.data());
        QSignalSpy spy(&frame, &CMainFrame::fullTextFindNext);
        pDialog->findChild<QLineEdit*>()->setText(QStringLiteral("語"));
        pDialog->FindNext();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("語"));
        // Argument 0 is the search text and argument 2 the search direction, which is forward
        // here.
        QCOMPARE(spy.first().at(2).toBool(), true);
        // A hand-over while the dialog is open selects the scrap and leaves the dialog open.
        QVERIFY(frame.InitFrame(m_strRoot, QString()));
        frame.OnHandOver(m_strScrapB);
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), m_strScrapB);
        QCOMPARE(frame.GetFindDialog(), pDialog.data());
        pDialog->close();
        // QTRY because the dialog may be deleted only later in the event loop.
        QTRY_VERIFY(!frame.GetFindDialog());
        // Escape closes it as well, and the command opens a new one afterwards.
        QVERIFY(frame.SendCommand(ID_FULLTEXT_SEARCH));
        QVERIFY(frame.GetFindDialog());
        QTest::keyClick(frame.GetFindDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!frame.GetFindDialog());
        QVERIFY(frame.SendCommand(ID_FULLTEXT_SEARCH));
        QVERIFY(frame.GetFindDialog());
    }
    // A fresh, empty scrapbook says in the page area how a page gets in, and its links run
    // their commands; a scrap hides it, and it comes back once the scrapbook is empty again.
    void emptyScrapbookHint() {
        const QString strRoot = m_dir.path() + QStringLiteral("/empty/モヴレル");
        QDir().mkpath(strRoot);
        CMainFrame frame;
        frame.resize(900, 600);
        frame.show();
        QVERIFY(frame.InitFrame(strRoot, QString()));
        CEmptyHint* pHint = frame.GetScrapView()->GetEmptyHint();
        QTRY_VERIFY(pHint->isVisible());
        QVERIFY(pHint->text().contains(QStringLiteral("./movrel.sh browser")));
        QVERIFY(pHint->text().contains(QStringLiteral("Webページを取り込む")));
        // The hint lies wholly inside the scrap view.
        QVERIFY(frame.GetScrapView()->rect().contains(pHint->geometry()));

        // ファイル > Webページを取り込む...: its dialog opens (and is closed here).
        QString strDialog;
        // The zero timer runs inside the modal dialog's own event loop, so it can read the
        // dialog's title and close it; emitting the link returns only after that.
        QTimer::singleShot(0, &frame, [&strDialog] {
            if (QWidget* pModal = QApplication::activeModalWidget()) {
                strDialog = pModal->windowTitle();
                pModal->close();
            }
        });
        // A command link in the hint runs its command, here the page-capture dialog.
        emit pHint->linkActivated(CEmptyHint::CommandLink(ID_FILE_CAPTURE_PAGE));
        QCOMPARE(strDialog, QStringLiteral("Webページを取り込む"));
        // The help link opens the help page (or says it is missing).
        CUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
        emit pHint->linkActivated(CEmptyHint::CommandLink(ID_HELP_FINDER));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Depending on whether a help page exists, either the file URL is caught or the
        // missing-help message is logged.
        QVERIFY(catcher.m_urls.size() == 1 || CPrompt::Log().contains(QStringLiteral(
                                                  "「モヴレルブック」のヘルプが見つかりません。")));

        // A scrap arrives and opens: the hint goes.
        const QString strScrap = strRoot + QStringLiteral("/記事");
        QDir().mkpath(strScrap);
        MakeJpeg(strScrap + QStringLiteral("/Main.jpg"), 300, 200);
        frame.GetTreeCtrl()->SelectPath(strScrap);
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strScrap);
        QTRY_VERIFY(!pHint->isVisible());
        // Gone again (the tree read anew, the scrapbook opened): the hint is back.
        QVERIFY(QDir(strScrap).removeRecursively());
        // Rebuilding the tree and selecting the root opens the scrapbook itself; it is empty
        // again, so the hint comes back.
        frame.GetTreeCtrl()->Rebuild();
        frame.GetTreeCtrl()->setCurrentItem(frame.GetTreeCtrl()->GetRootItem());
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strRoot);
        QTRY_VERIFY(pHint->isVisible());
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
