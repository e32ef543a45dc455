// The main window from the keyboard and for a screen reader: every focusable or custom-painted
// control has an accessible name, the tabs switch by keys and menu, the text view gives Tab
// back, and the custom-painted parts follow a dark palette.

#include "app/CCommandRouter.h"
#include "app/CCommandTable.h"
#include "app/CMainFrame.h"
#include "app/CMenuEx.h"
#include "app/CPrintToolBar.h"
#include "app/CScrapStatusBar.h"
#include "app/CZoomBox.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "controls/ThemeColours.h"
#include "dialogs/CAddFolderDlg.h"
#include "dialogs/CComboTree.h"
#include "dialogs/CTreeComboBox.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "pageview/CTextBoxEdit.h"
#include "print/CLangPreviewView.h"
#include "print/CPrintSettingDlg.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/CPictureButton.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <set>

namespace {

void MakePicture(const QString& strPath, int nWidth, int nHeight, const char* pszFormat) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(strPath, pszFormat);
}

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

QString Describe(QAccessibleInterface* pIface) {
    QObject* pObject = pIface->object();
    QString strClass = pObject ? QString::fromLatin1(pObject->metaObject()->className())
                               : QStringLiteral("(item)");
    if (pObject && !pObject->objectName().isEmpty())
        strClass += u'#' + pObject->objectName();
    return strClass + QStringLiteral(" role ") + QString::number(int(pIface->role()));
}

// The program's own widget classes are painted by the program.
bool IsOwnWidget(QObject* pObject) {
    const char* pszClass = pObject ? pObject->metaObject()->className() : "";
    return pszClass[0] == 'C' && pszClass[1] >= 'A' && pszClass[1] <= 'Z';
}

bool IsContainerRole(QAccessible::Role role) {
    return role == QAccessible::Client || role == QAccessible::Grouping ||
           role == QAccessible::Pane || role == QAccessible::ToolBar ||
           role == QAccessible::StatusBar || role == QAccessible::Window ||
           role == QAccessible::Dialog;
}

// Walks the shown part of the accessible tree; a focusable interface, or a control the program
// paints itself, without a name is a fault. Of an item view's cells the first few are enough.
void Walk(QAccessibleInterface* pIface, QStringList& faults, QStringList& seen, int nDepth = 0) {
    if (!pIface || !pIface->isValid() || nDepth > 40)
        return;
    const QAccessible::State state = pIface->state();
    if (state.invisible)
        return;
    const QString strName = pIface->text(QAccessible::Name).trimmed();
    const QAccessible::Role role = pIface->role();
    const bool bOwnControl = IsOwnWidget(pIface->object()) && !IsContainerRole(role);
    seen << Describe(pIface) + u' ' + strName;
    if ((state.focusable || bOwnControl) && strName.isEmpty())
        faults << Describe(pIface);
    // A hidden header still reads its label; a number there is Qt's placeholder.
    if (role == QAccessible::ColumnHeader && (strName.isEmpty() || strName == QLatin1String("1")))
        faults << Describe(pIface) + QStringLiteral(" header '") + strName + u'\'';
    if (strName.contains(u'\t'))
        faults << Describe(pIface) + QStringLiteral(" name with a key part: ") + strName;
    const bool bItems = role == QAccessible::Tree || role == QAccessible::List ||
                        role == QAccessible::Table || role == QAccessible::TreeItem;
    const int nCount = pIface->childCount();
    for (int i = 0; i < nCount && (!bItems || i < 6); ++i)
        Walk(pIface->child(i), faults, seen, nDepth + 1);
}

QStringList NamelessControls(QWidget* pTop, QStringList* pSeen = nullptr) {
    QStringList faults, seen;
    Walk(QAccessible::queryAccessibleInterface(pTop), faults, seen);
    if (pSeen)
        *pSeen = seen;
    return faults;
}

QPalette DarkPalette() {
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(53, 53, 53));
    pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
    pal.setColor(QPalette::Base, QColor(35, 35, 35));
    pal.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    pal.setColor(QPalette::Text, QColor(230, 230, 230));
    pal.setColor(QPalette::Button, QColor(53, 53, 53));
    pal.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    pal.setColor(QPalette::Light, QColor(80, 80, 80));
    pal.setColor(QPalette::Midlight, QColor(66, 66, 66));
    pal.setColor(QPalette::Mid, QColor(44, 44, 44));
    pal.setColor(QPalette::Dark, QColor(30, 30, 30));
    pal.setColor(QPalette::Shadow, QColor(20, 20, 20));
    pal.setColor(QPalette::Highlight, QColor(42, 130, 218));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    return pal;
}

int Lightness(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y)).lightness();
}

} // namespace

class TestAccess : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strRoot;
    QString m_strFull; // Main.jpg, Content.txt, Images
    QString m_strPage; // Main.jpg only

    // A shown, active main window with a scrap open.
    struct Window {
        CMainFrame frame;
        bool Open(const QString& strRoot, const QString& strScrap) {
            if (!frame.InitFrame(strRoot, strScrap))
                return false;
            frame.show();
            QApplication::setActiveWindow(&frame);
            if (!QTest::qWaitForWindowActive(&frame))
                return false;
            return QTest::qWaitFor([&] { return frame.GetDocument()->GetPathName() == strScrap; });
        }
        CSBTabCtrl* Tabs() const { return frame.GetScrapView()->GetTabCtrl(); }
        int CurTab() const { return frame.GetDocument()->m_nCurTab; }
        QAction* Action(int nID) const { return frame.GetCommandTable()->Action(nID); }
    };

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
        m_strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        m_strFull = m_strRoot + QStringLiteral("/記事");
        m_strPage = m_strRoot + QStringLiteral("/ページ");
        QVERIFY(QDir().mkpath(m_strFull + QStringLiteral("/Images")));
        QVERIFY(QDir().mkpath(m_strPage));
        MakePicture(m_strFull + QStringLiteral("/Main.jpg"), 400, 900, "JPG");
        MakePicture(m_strPage + QStringLiteral("/Main.jpg"), 300, 200, "JPG");
        MakePicture(m_strFull + QStringLiteral("/Images/a.png"), 40, 30, "PNG");
        MakePicture(m_strFull + QStringLiteral("/Images/b.png"), 30, 40, "PNG");
        WriteContent(m_strFull,
                     QStringLiteral("猫の本文です。\r\n二行目\r\n★★★★ https://example.org/ ★★★★"));
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    }

    // Every tab of the main window, walked as a screen reader sees it.
    void mainWindowControlsAreNamed() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        for (int nTab = 0; nTab < CSBTabCtrl::TAB_COUNT; ++nTab) {
            if (nTab == 1)
                continue; // no copy in this scrap
            QVERIFY(w.frame.SendCommand(ID_VIEW_TAB_ALL + nTab));
            QCOMPARE(w.CurTab(), nTab);
            QStringList seen;
            const QStringList faults = NamelessControls(&w.frame, &seen);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
            QVERIFY(seen.size() > 30);
        }
        // The walk does find a control that lost its name.
        w.frame.GetMainToolBar()->GetZoomBox()->setAccessibleName(QString());
        QCOMPARE(NamelessControls(&w.frame).size(), 1);
        w.frame.GetMainToolBar()->GetZoomBox()->setAccessibleName(QStringLiteral("表示倍率"));
        // The named parts a user meets first.
        const auto name = [](QObject* pObject) {
            return QAccessible::queryAccessibleInterface(pObject)->text(QAccessible::Name);
        };
        CLeftView* pLeft = w.frame.GetLeftView();
        QCOMPARE(name(pLeft->GetNewFolderButton()), QStringLiteral("フォルダ作成"));
        QCOMPARE(name(pLeft->GetDeleteButton()), QStringLiteral("削除"));
        QCOMPARE(name(pLeft->GetRenameButton()), QStringLiteral("名前変更"));
        QCOMPARE(name(w.frame.GetMainToolBar()->GetZoomBox()), QStringLiteral("表示倍率"));
        // The page is read by the scrap's name and size, described by its first lines.
        QAccessibleInterface* pPage = QAccessible::queryAccessibleInterface(w.frame.GetWholeView());
        QCOMPARE(pPage->text(QAccessible::Name), QStringLiteral("全体: 記事 (400 × 900 ピクセル)"));
        QCOMPARE(pPage->text(QAccessible::Description),
                 QStringLiteral("猫の本文です。\n二行目\n★★★★ https://example.org/ ★★★★"));
        // Tool-bar buttons carry the command alone.
        QCOMPARE(name(w.frame.GetMainToolBar()->ButtonFor(ID_FILE_SAVE)), QStringLiteral("保存"));
        QCOMPARE(name(w.frame.GetMainToolBar()->ButtonFor(ID_FILE_PRINT)), QStringLiteral("印刷"));
        QCOMPARE(name(w.frame.GetMainToolBar()->ButtonFor(ID_SHAPE_UNDO)),
                 QStringLiteral("図形の配置を元に戻す"));
    }

    // The status panes are named by what they show; their text is their value.
    void statusPanesReadTheirValue() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strPage));
        CScrapStatusBar* pBar = w.frame.GetStatusBar();
        pBar->ShowPaneValue(CScrapStatusBar::ID_INDICATOR_SIZE, 1000, 24000);
        QAccessibleInterface* pPane = QAccessible::queryAccessibleInterface(
            pBar->findChild<QWidget*>(QStringLiteral("59145")));
        QVERIFY(pPane);
        QCOMPARE(pPane->text(QAccessible::Name), QStringLiteral("画像の大きさ"));
        QCOMPARE(pPane->text(QAccessible::Value), QStringLiteral("1000 X 24000"));
        QCOMPARE(pPane->textInterface()->text(0, 4), QStringLiteral("1000"));
        pBar->ClearPane(CScrapStatusBar::ID_INDICATOR_SIZE);
        QCOMPARE(pPane->text(QAccessible::Value), QString());
    }

    // A larger font widens the number panes so "1000 X 24000" is not cut; the default keeps 117.
    void statusPanesFollowTheFont() {
        CScrapStatusBar bar;
        QCOMPARE(bar.GetPaneWidth(3), 117);
        QFont font = bar.font();
        font.setPixelSize(24);
        bar.setFont(font);
        QWidget* pPane = bar.findChild<QWidget*>(QStringLiteral("59145"));
        const int nNeeded =
            QFontMetrics(font).horizontalAdvance(QStringLiteral("1000 X 24000")) + 4 + 16 + 4;
        QVERIFY2(bar.GetPaneWidth(3) >= nNeeded, qPrintable(QString::number(bar.GetPaneWidth(3))));
        QCOMPARE(pPane->sizeHint().width(), bar.GetPaneWidth(3));
    }

    // The dialogs: the print settings boxes and arrows, and the destination combo box, which is
    // a combo box with the chosen folder as its value and the drop-down tree as its list.
    void dialogsAreNamed() {
        CPrintSettingDlg print;
        print.show();
        QVERIFY(QTest::qWaitForWindowExposed(&print));
        QStringList faults = NamelessControls(&print);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Two check boxes read 自動段組: a screen reader tells them apart by their names.
        std::set<QString> checkNames;
        const QList<QCheckBox*> checks = print.findChildren<QCheckBox*>();
        for (QCheckBox* pCheck : checks)
            checkNames.insert(
                QAccessible::queryAccessibleInterface(pCheck)->text(QAccessible::Name));
        QCOMPARE(int(checkNames.size()), int(checks.size()));

        qputenv("HOME", m_dir.path().toUtf8());
        CAddFolderDlg add;
        add.m_strName = QStringLiteral("x");
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        faults = NamelessControls(&add);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        auto* pBox = add.findChild<CTreeComboBox*>();
        QVERIFY(pBox);
        QAccessibleInterface* pCombo = QAccessible::queryAccessibleInterface(pBox);
        QCOMPARE(pCombo->role(), QAccessible::ComboBox);
        QCOMPARE(pCombo->text(QAccessible::Name), QStringLiteral("追加先(R):"));
        QCOMPARE(pCombo->text(QAccessible::Value), pBox->GetShownText());
        QVERIFY(!pBox->GetShownText().isEmpty());
        QCOMPARE(pCombo->childCount(), 1);
        QCOMPARE(pCombo->child(0)->object(), pBox->GetDropDown());
        QVERIFY(pCombo->state().collapsed);
        // Focus shows on the box.
        add.findChild<QLineEdit*>()->setFocus();
        QTRY_VERIFY(!pBox->hasFocus());
        const QImage unfocused = pBox->grab().toImage();
        pBox->setFocus();
        QTRY_VERIFY(pBox->hasFocus());
        QVERIFY(pBox->grab().toImage() != unfocused);
        pBox->ToggleDropDown();
        QVERIFY(pCombo->state().expanded);
        pBox->CloseDropDown();
    }

    // Ctrl+Tab and Ctrl+PgDown step forward through the shown tabs, the shifted keys and
    // Ctrl+PgUp back, wrapping; 表示 has one item per shown tab with the current one marked.
    void keysSwitchTabs_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QList<int>>("tabs");
        const QList<int> forward{2, 3, 0, 2}, back{3, 2, 0, 3};
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << forward;
        QTest::newRow("Ctrl+PgDown")
            << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << forward;
        QTest::newRow("Ctrl+Shift+Tab (Backtab)")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << back;
        QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << back;
    }
    void keysSwitchTabs() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QList<int>, tabs);
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        QCOMPARE(w.CurTab(), 0);
        // From the page view, the focus goes on with the tab; every tab's view takes the keys.
        w.frame.GetWholeView()->setFocus();
        QTRY_VERIFY(w.frame.GetWholeView()->hasFocus());
        for (int nExpected : tabs) {
            QWidget* pFocus = QApplication::focusWidget();
            QVERIFY(pFocus);
            QTest::keyClick(pFocus, Qt::Key(key), Qt::KeyboardModifiers(mods));
            QCOMPARE(w.CurTab(), nExpected);
            QWidget* pView = w.Tabs()->View(nExpected);
            QTRY_VERIFY(pView->isAncestorOf(QApplication::focusWidget()) ||
                        QApplication::focusWidget() == pView);
        }
        w.frame.GetRouter()->UpdateAll();
        QVERIFY(w.Action(ID_VIEW_TAB_ALL)->isVisible());
        QVERIFY(!w.Action(ID_VIEW_TAB_COPY)->isVisible()); // no copy: no item
        QVERIFY(w.Action(ID_VIEW_TAB_TEXT)->isVisible());
        QVERIFY(w.Action(ID_VIEW_TAB_IMAGES)->isVisible());
        QCOMPARE(w.Action(ID_VIEW_TAB_ALL + tabs.last())->isChecked(), true);
        QCOMPARE(w.Action(ID_VIEW_TAB_ALL)->isChecked(), tabs.last() == 0);
    }

    // The keys from the tree leave the focus in the tree; 表示's items reach every tab, and in
    // a scrap with one tab there is nowhere to go.
    void menuItemsAndTreeFocus() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        w.frame.GetTreeCtrl()->setFocus();
        QTRY_VERIFY(w.frame.GetTreeCtrl()->hasFocus());
        QTest::keyClick(w.frame.GetTreeCtrl(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w.CurTab(), 2);
        QVERIFY(w.frame.GetTreeCtrl()->hasFocus());
        // Every 表示 carries the tab items.
        for (int nMenu : {128, 136, 138}) {
            QMenu* pView = w.frame.MenuBarMenus(nMenu).at(nMenu == 128 ? 3 : 2);
            QCOMPARE(pView->title(), QStringLiteral("表示(&V)"));
            QVERIFY(pView->actions().contains(w.Action(ID_VIEW_TAB_IMAGES)));
            QVERIFY(pView->actions().contains(w.Action(ID_VIEW_NEXT_TAB)));
        }
        w.Action(ID_VIEW_TAB_IMAGES)->trigger();
        QCOMPARE(w.CurTab(), 3);
        QCOMPARE(w.frame.GetMenuId(), 138);

        w.frame.OnHandOver(m_strPage);
        QTRY_COMPARE(w.frame.GetDocument()->GetPathName(), m_strPage);
        w.frame.GetRouter()->UpdateAll();
        QVERIFY(!w.Action(ID_VIEW_NEXT_TAB)->isEnabled());
        QVERIFY(!w.Action(ID_VIEW_TAB_TEXT)->isVisible());
        QVERIFY(!w.frame.SendCommand(ID_VIEW_TAB_TEXT));
        QCOMPARE(w.CurTab(), 0);
    }

    // Tab leaves the text view and keeps a search hit; Ctrl+Tab switches the tab instead of
    // typing.
    void textViewGivesTabBack() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        QVERIFY(w.frame.SendCommand(ID_VIEW_TAB_TEXT));
        CTextView* pText = w.frame.GetTextView();
        pText->setFocus();
        QTRY_VERIFY(pText->hasFocus());
        const QString strBefore = pText->GetText();
        QVERIFY(pText->FindInText(QStringLiteral("本文"), true, true, true) >= 0);
        QTest::keyClick(pText, Qt::Key_Tab);
        QVERIFY(!pText->hasFocus());
        QCOMPARE(pText->GetText(), strBefore);
        QCOMPARE(pText->GetSelectedText(), QStringLiteral("本文"));
        pText->setFocus();
        QTRY_VERIFY(pText->hasFocus());
        QTest::keyClick(pText, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(!pText->hasFocus());
        pText->setFocus();
        QTRY_VERIFY(pText->hasFocus());
        QTest::keyClick(pText, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w.CurTab(), 3);
        QCOMPARE(pText->GetText(), strBefore);
    }

    // A range from the keyboard alone: the range tool from the menu, Shift+arrows from the
    // middle of the page, Enter; Ctrl+C copies it and Delete erases it to white.
    void keyboardRange() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strPage));
        CAllView* pView = w.frame.GetWholeView();
        QTRY_VERIFY(pView->m_pImage && pView->m_pImage->Display() && pView->m_pImage->IsReady());
        CSBImage& image = *pView->m_pImage;
        w.frame.GetTreeCtrl()->setFocus();
        QTRY_VERIFY(w.frame.GetTreeCtrl()->hasFocus());
        QTest::keyClick(w.frame.GetTreeCtrl(), Qt::Key_F6);
        QTRY_VERIFY(pView->hasFocus());
        w.frame.GetRouter()->UpdateAll();
        QVERIFY(w.Action(ID_RANGE_SELECT)->isEnabled());
        w.Action(ID_RANGE_SELECT)->trigger();
        QCOMPARE(image.Tool(), int(TOOL_RANGE));
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(pView, Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(pView, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(pView, Qt::Key_Return);
        const QRect rc = image.SelectionPicture();
        QCOMPARE(rc.size(), QSize(40, 30));
        QVERIFY(QRect(100, 50, 100, 100).contains(rc.topLeft())); // about the middle
        w.frame.GetRouter()->UpdateAll();
        QVERIFY(w.Action(ID_RANGE_COPY)->isEnabled());

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(pView, Qt::Key_C, Qt::ControlModifier);
        const QImage copy = QGuiApplication::clipboard()->image();
        QCOMPARE(copy.size(), QSize(40, 30));
        QCOMPARE(copy.pixelColor(20, 15), image.Display()->pixelColor(rc.center()));
        QVERIFY(copy.pixelColor(20, 15) != QColor(Qt::white));

        QTest::keyClick(pView, Qt::Key_Delete);
        QVERIFY(image.Selection().IsEmpty());
        const QImage& display = *image.Display();
        for (const QPoint& pt : {rc.topLeft(), rc.center(), rc.bottomRight()})
            QCOMPARE(display.pixelColor(pt), QColor(Qt::white));
        for (const QPoint& pt : {rc.topLeft() - QPoint(1, 1), rc.bottomRight() + QPoint(1, 1)})
            QVERIFY(display.pixelColor(pt) != QColor(Qt::white));
        QVERIFY(w.frame.GetDocument()->IsModified());
    }

    // Moving the focus from the tree to the page draws a frame in the highlight colour round
    // the page, and taking it away leaves the page as it was.
    void pageFocusIsVisible() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strPage));
        QWidget* pViewport = w.frame.GetWholeView()->viewport();
        w.frame.GetTreeCtrl()->setFocus();
        QTRY_VERIFY(w.frame.GetTreeCtrl()->hasFocus());
        const QImage unfocused = pViewport->grab().toImage();
        QTest::keyClick(w.frame.GetTreeCtrl(), Qt::Key_F6);
        QTRY_VERIFY(w.frame.GetWholeView()->hasFocus());
        const QImage focused = pViewport->grab().toImage();
        const QColor highlight = w.frame.GetWholeView()->palette().color(QPalette::Highlight);
        QCOMPARE(QColor(focused.pixel(1, 1)), highlight);
        QCOMPARE(QColor(focused.pixel(focused.width() - 1, focused.height() / 2)), highlight);
        QCOMPARE(focused.pixel(focused.width() / 2, focused.height() / 2),
                 unfocused.pixel(unfocused.width() / 2, unfocused.height() / 2));
        QTest::keyClick(w.frame.GetWholeView(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(w.frame.GetTreeCtrl()->hasFocus());
        QCOMPARE(pViewport->grab().toImage(), unfocused);
    }

    // The tab strip reads as page tabs with the shown one selected, following Ctrl+Tab; the
    // page reads as a picture named with the picture's own size at any zoom; the text box being
    // typed in has a name; the status bar has nothing without one.
    void screenReaderRolesAndStates() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        const auto selectedTabs = [&w] {
            QList<int> selected;
            for (int nTab = 0; nTab < CSBTabCtrl::TAB_COUNT; ++nTab) {
                QWidget* pButton = w.Tabs()->Button(nTab);
                if (!pButton->isVisible())
                    continue;
                QAccessibleInterface* pIface = QAccessible::queryAccessibleInterface(pButton);
                if (pIface->role() != QAccessible::PageTab)
                    return QList<int>{-1};
                if (pIface->state().selected)
                    selected << nTab;
            }
            return selected;
        };
        QCOMPARE(selectedTabs(), QList<int>{0});
        CAllView* pView = w.frame.GetWholeView();
        pView->setFocus();
        QTRY_VERIFY(pView->hasFocus());
        QTest::keyClick(pView, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(selectedTabs(), QList<int>{2});
        QVERIFY(w.frame.SendCommand(ID_VIEW_TAB_ALL));
        QCOMPARE(selectedTabs(), QList<int>{0});

        QAccessibleInterface* pPage = QAccessible::queryAccessibleInterface(pView);
        QCOMPARE(pPage->role(), QAccessible::Graphic);
        QTRY_VERIFY(pView->m_pImage && pView->m_pImage->IsReady());
        pView->SetZoom(110);
        QTRY_VERIFY(pView->m_sizeExtent == QSize(440, 990));
        QCOMPARE(pPage->text(QAccessible::Name), QStringLiteral("全体: 記事 (400 × 900 ピクセル)"));

        pView->SetZoom(100);
        pView->m_pImage->SetTool(TOOL_TEXTBOX);
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QVERIFY(pView->TextBoxEdit());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(pView->TextBoxEdit())->text(QAccessible::Name),
            QStringLiteral("テキストボックス"));
        pView->DeactivateTextBox();

        QStringList faults;
        QAccessibleInterface* pBar = QAccessible::queryAccessibleInterface(w.frame.GetStatusBar());
        for (int i = 0; i < pBar->childCount(); ++i) {
            QAccessibleInterface* pChild = pBar->child(i);
            if (pChild && !pChild->state().invisible &&
                pChild->text(QAccessible::Name).trimmed().isEmpty())
                faults << Describe(pChild);
        }
        if (pBar->text(QAccessible::Name).trimmed().isEmpty())
            faults << Describe(pBar);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // F6 into the 画像 tab lands on its list, whose keys work at once.
    void paneKeyReachesImageList() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        QVERIFY(w.frame.SendCommand(ID_VIEW_TAB_IMAGES));
        w.frame.GetTreeCtrl()->setFocus();
        QTRY_VERIFY(w.frame.GetTreeCtrl()->hasFocus());
        QTest::keyClick(w.frame.GetTreeCtrl(), Qt::Key_F6);
        QTRY_VERIFY(w.frame.GetImagesView()->isAncestorOf(QApplication::focusWidget()));
        QAccessibleInterface* pFocus =
            QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QCOMPARE(pFocus->role(), QAccessible::List);
        QVERIFY(!pFocus->text(QAccessible::Name).isEmpty());
    }

    // The print preview from the keyboard: one named element for its pages, Esc closes it.
    void previewByKeys() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strPage));
        QTRY_VERIFY(w.frame.GetDocument()->IsLoaded());
        w.frame.GetRouter()->UpdateAll();
        QTRY_VERIFY(w.Action(ID_FILE_PRINT_PREVIEW)->isEnabled());
        w.Action(ID_FILE_PRINT_PREVIEW)->trigger();
        CLangPreviewView* pPreview = w.frame.GetPreviewView();
        QVERIFY(pPreview);
        const QStringList faults = NamelessControls(pPreview);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(pPreview->GetPreview()->focusPolicy(), Qt::NoFocus);
        QWidget* pFocus = QApplication::focusWidget();
        QVERIFY(pFocus && pPreview->isAncestorOf(pFocus));
        QTest::keyClick(pFocus, Qt::Key_Escape);
        QTRY_VERIFY(!w.frame.GetPreviewView());
    }

    // The black pens' pictures in a dark menu get a light halo, as the tool bar's do.
    void darkPenMenuPictures() {
        // A menu made while the dark palette is the application's, as the pen drop-down is.
        const QPalette oldPalette = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        QImage shown;
        QRect rcItem;
        {
            CMenuEx menu;
            menu.AppendItem(ID_PEN_BLACK_THIN, QStringLiteral("黒細ペン"));
            menu.adjustSize();
            shown = menu.grab().toImage();
            rcItem = menu.actionGeometry(menu.actions().first());
        }
        QApplication::setPalette(oldPalette);
        QVERIFY(Lightness(shown, rcItem.left() + 2, rcItem.top() + 2) < 110); // a dark menu
        int nLight = 0;
        for (int y = rcItem.top(); y < rcItem.top() + 18; ++y)
            for (int x = rcItem.left() + 19; x < rcItem.left() + 34; ++x)
                nLight += Lightness(shown, x, y) > 120 ? 1 : 0;
        QVERIFY2(nLight > 10, qPrintable(QString::number(nLight)));
    }

    // In a dark palette the tab strip, the tree buttons and pane follow it; in the default
    // palette they keep their pictures' colours.
    void darkPalette() {
        Window w;
        QVERIFY(w.Open(m_strRoot, m_strFull));
        CLeftView* pLeft = w.frame.GetLeftView();
        CSBTabCtrl* pTabs = w.Tabs();
        const QImage lightLeft = pLeft->grab().toImage();
        const QImage lightButton = pLeft->GetNewFolderButton()->grab().toImage();
        const QImage lightTab = pTabs->Button(0)->grab().toImage();
        QCOMPARE(QColor(lightLeft.pixel(2, 2)), QColor(128, 128, 128));
        QCOMPARE(QColor(lightLeft.pixel(2, lightLeft.height() - 3)), QColor(Qt::white));

        const QPalette oldPalette = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        // The new palette reaches the widgets with the event loop.
        QTRY_VERIFY(IsDarkPalette(pLeft->GetNewFolderButton()->palette()) &&
                    IsDarkPalette(pTabs->Button(0)->palette()));
        const QImage darkLeft = pLeft->grab().toImage();
        const QImage darkButton = pLeft->GetNewFolderButton()->grab().toImage();
        const QImage darkTab = pTabs->Button(0)->grab().toImage();
        const QImage darkStrip = pTabs->grab().toImage();
        QApplication::setPalette(oldPalette);
        QTRY_VERIFY(!IsDarkPalette(pLeft->GetNewFolderButton()->palette()) &&
                    !IsDarkPalette(pTabs->Button(0)->palette()));

        QCOMPARE(QColor(darkLeft.pixel(2, 2)), DarkPalette().color(QPalette::Dark));
        QCOMPARE(QColor(darkLeft.pixel(2, darkLeft.height() - 3)),
                 DarkPalette().color(QPalette::Base));
        QCOMPARE(QColor(darkStrip.pixel(darkStrip.width() - 2, 1)),
                 DarkPalette().color(QPalette::Dark));
        // The plates turn dark (the captions light, the icons keep their colours).
        for (const auto& pair :
             {std::pair{lightButton, darkButton}, std::pair{lightTab, darkTab}}) {
            const QImage& light = pair.first;
            const QImage& dark = pair.second;
            const int x = 3, y = light.height() / 2; // the plate, left of the icon
            QVERIFY2(Lightness(light, x, y) > 150 && Lightness(dark, x, y) < 110,
                     qPrintable(QStringLiteral("%3: %1 -> %2")
                                    .arg(Lightness(light, x, y))
                                    .arg(Lightness(dark, x, y))
                                    .arg(light.width())));
        }
        // Back in the default palette the pictures are as before.
        QCOMPARE(pLeft->GetNewFolderButton()->grab().toImage(), lightButton);
        QCOMPARE(pTabs->Button(0)->grab().toImage(), lightTab);
    }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
