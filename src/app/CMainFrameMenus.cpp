// The main frame's menus: the three menu bars, the picture display menu and the pen drop-down.
#include "CCommandRouter.h"
#include "CCommandTable.h"
#include "CMainFrame.h"
#include "CMenuEx.h"
#include "CPrintToolBar.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CStroke.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The same constants build the menus and let BuildPenMenu find the ペン sub-menu again, so renaming
// one keeps both in step.
const QString kToolsTitle = QStringLiteral("ツール(&T)");
const QString kPenTitle = QStringLiteral("ペン");

// Adds the commands to the menu; 0 is a separator.
void AddItems(QMenu* pMenu, CCommandTable* pTable, std::initializer_list<int> ids) {
    for (int nID : ids) {
        // Each ID maps to one shared action from the table. Its enabled and checked state
        // therefore shows alike in every menu bar that lists it.
        if (nID == 0)
            pMenu->addSeparator();
        else
            pMenu->addAction(pTable->Action(nID));
    }
}

} // namespace

void CMainFrame::BuildMenus() {
    // Each pull-down is owned by the frame and appended to its bar's list. Creation order is
    // therefore the left-to-right order in the menu bar.
    auto pulldown = [this](int nMenuId, const QString& strTitle) {
        auto* pMenu = new QMenu(strTitle, this);
        m_menuBars[nMenuId].append(pMenu);
        return pMenu;
    };
    auto help = [&](int nMenuId) {
        AddItems(pulldown(nMenuId, QStringLiteral("ヘルプ(&H)")), m_pTable,
                 {ID_HELP_FINDER, ID_APP_ABOUT, 0, ID_HOME_PAGE});
    };
    auto fileShort = [&](int nMenuId) {
        // The text and images tabs get a shorter File menu: no picture or PDF export, no PDF
        // settings and no print settings.
        AddItems(pulldown(nMenuId, QStringLiteral("ファイル(&F)")), m_pTable,
                 {ID_FILE_CAPTURE_PAGE, 0, ID_FILE_SAVE, 0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                  ID_FILE_PRINT_SETUP, 0, ID_OPEN_PAGE_ADDRESS, 0, ID_APP_EXIT});
    };

    // Menu 128: the whole-page and copy tabs.
    AddItems(pulldown(IDR_MENU_PAGE, QStringLiteral("ファイル(&F)")), m_pTable,
             {ID_FILE_CAPTURE_PAGE, 0, ID_FILE_SAVE, ID_FILE_EXPORT_PICTURE, ID_FILE_EXPORT_PDF,
              ID_FILE_PDF_SETTINGS, 0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETTINGS,
              ID_FILE_PRINT_SETUP, 0, ID_OPEN_PAGE_ADDRESS, 0, ID_APP_EXIT});
    AddItems(pulldown(IDR_MENU_PAGE, QStringLiteral("編集(&E)")), m_pTable,
             {ID_CUTOUT, ID_RANGE_SELECT, ID_RANGE_COPY, ID_RANGE_ERASE, 0, ID_SHAPE_UNDO,
              ID_SHAPE_REDO, ID_SHAPE_DELETE, 0, ID_FULLTEXT_SEARCH, ID_FULLTEXT_FIND_ALL, 0,
              ID_COPYTAB_CREATE, ID_COPYTAB_DELETE, 0, ID_TREE_MOVE_UP, ID_TREE_MOVE_DOWN});
    QMenu* pTools = pulldown(IDR_MENU_PAGE, kToolsTitle);
    AddItems(pTools, m_pTable, {ID_TOOL_SELECT});
    // The pen sub-menu lives only inside the Tools pull-down and is not added to m_menuBars.
    QMenu* pPens = pTools->addMenu(kPenTitle);
    AddItems(pPens, m_pTable,
             {ID_PEN_BLACK_THIN, ID_PEN_BLACK_THICK, ID_PEN_RED_THIN, ID_PEN_YELLOW, ID_PEN_GREEN,
              ID_PEN_BLUE, ID_PEN_PINK, ID_PEN_ERASER});
    AddItems(pTools, m_pTable, {ID_TOOL_ARROW, ID_TOOL_TEXTBOX});
    // Every 表示 ends with the tabs, so that they are reachable without the mouse.
    const auto tabs = [&](QMenu* pMenu) {
        AddItems(pMenu, m_pTable,
                 {0, ID_VIEW_TAB_ALL, ID_VIEW_TAB_COPY, ID_VIEW_TAB_TEXT, ID_VIEW_TAB_IMAGES,
                  ID_VIEW_NEXT_TAB, ID_VIEW_PREV_TAB});
    };
    QMenu* pView = pulldown(IDR_MENU_PAGE, QStringLiteral("表示(&V)"));
    AddItems(pView, m_pTable,
             {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_FIT, ID_ZOOM_100, 0, ID_VIEW_TOOLBAR,
              ID_VIEW_STATUS_BAR, 0, ID_TREE_EXPAND_ALL, ID_TREE_COLLAPSE_ALL});
    // Each 表示 gets its own call, so the tab items follow that menu's own items after a separator.
    tabs(pView);
    help(IDR_MENU_PAGE);

    // Menu 136: the text tab.
    fileShort(IDR_MENU_TEXT);
    AddItems(pulldown(IDR_MENU_TEXT, QStringLiteral("編集(&E)")), m_pTable,
             {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_FIND, ID_EDIT_FIND_NEXT, ID_FULLTEXT_SEARCH,
              ID_FULLTEXT_FIND_ALL, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR,
              ID_EDIT_SELECT_ALL, 0, ID_TREE_MOVE_UP, ID_TREE_MOVE_DOWN});
    pView = pulldown(IDR_MENU_TEXT, QStringLiteral("表示(&V)"));
    AddItems(pView, m_pTable,
             {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_TREE_EXPAND_ALL, ID_TREE_COLLAPSE_ALL});
    tabs(pView);
    help(IDR_MENU_TEXT);

    // Menu 138: the images tab.
    fileShort(IDR_MENU_IMAGES);
    AddItems(pulldown(IDR_MENU_IMAGES, QStringLiteral("編集(&E)")), m_pTable,
             {ID_IMAGES_COPY, ID_IMAGES_TO_DESKTOP, 0, ID_FULLTEXT_SEARCH, ID_FULLTEXT_FIND_ALL, 0,
              ID_TREE_MOVE_UP, ID_TREE_MOVE_DOWN});
    pView = pulldown(IDR_MENU_IMAGES, QStringLiteral("表示(&V)"));
    AddItems(pView, m_pTable,
             {ID_IMAGES_THUMBNAILS, ID_IMAGES_PHOTO, ID_IMAGES_DETAILS, ID_IMAGES_HIDE_GIF, 0,
              ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_TREE_EXPAND_ALL, ID_TREE_COLLAPSE_ALL});
    tabs(pView);
    help(IDR_MENU_IMAGES);

    // Menu 134: the picture display drop-down of the images tab.
    m_pMenu134 = new QMenu(this);
    AddItems(m_pMenu134, m_pTable,
             {ID_IMAGES_THUMBNAILS, ID_IMAGES_PHOTO, ID_IMAGES_DETAILS, ID_IMAGES_HIDE_GIF});

    // Every pull-down of the three bars is given to the router, and so is menu 134. Sub-menus such
    // as ペン are not given to it separately.
    for (const QList<QMenu*>& menus : std::as_const(m_menuBars)) {
        for (QMenu* pMenu : menus)
            m_pRouter->WatchMenu(pMenu);
    }
    m_pRouter->WatchMenu(m_pMenu134);
}

QList<QMenu*> CMainFrame::MenuBarMenus(int nMenuId) const {
    // An unknown ID gives an empty list.
    return m_menuBars.value(nMenuId);
}

void CMainFrame::SetMenuForTab(int nTab) {
    // Tabs 0 and 1 use menu 128 and tab 2 uses 136. Any other value, such as 3, uses 138, while
    // negatives fall to 128.
    const int nMenuId = nTab <= 1 ? IDR_MENU_PAGE : nTab == 2 ? IDR_MENU_TEXT : IDR_MENU_IMAGES;
    // The exit item reads differently in the text and images menus.
    m_pTable->Action(ID_APP_EXIT)
        ->setText(nMenuId == IDR_MENU_PAGE ? QStringLiteral("終了(&X)")
                                           : QStringLiteral("アプリケーションの終了(&X)"));
    // The bar is rebuilt only on a real change. The empty-bar test makes the first call build it
    // even though m_nMenuId already starts at 128.
    if (nMenuId == m_nMenuId && !menuBar()->actions().isEmpty())
        return;
    m_nMenuId = nMenuId;
    QMenuBar* pBar = menuBar();
    pBar->clear(); // the menus stay owned by the frame
    for (QMenu* pMenu : m_menuBars.value(nMenuId))
        pBar->addMenu(pMenu);
}

std::unique_ptr<QMenu> CMainFrame::BuildPenMenu() const {
    // The same items as the ペン sub-menu of menu 128's ツール pull-down, found by their texts.
    QMenu* pPens = nullptr;
    // Only the first pull-down titled ツール is searched; the outer loop stops there whether or not
    // ペン was found.
    for (QMenu* pMenu : m_menuBars.value(IDR_MENU_PAGE)) {
        if (pMenu->title() != kToolsTitle)
            continue;
        for (QAction* pAction : pMenu->actions()) {
            if (pAction->menu() && pAction->text() == kPenTitle) {
                pPens = pAction->menu();
                break;
            }
        }
        break;
    }
    if (!pPens)
        return nullptr;
    auto pPopup = std::make_unique<CMenuEx>();
    for (QAction* pAction : pPens->actions()) {
        if (pAction->isSeparator()) {
            pPopup->AppendSeparator();
            continue;
        }
        // Each item's command ID is read from its action's data. A popup item is made for it with
        // the table's text for that ID.
        const int nID = pAction->data().toInt();
        QAction* pItem = pPopup->AppendItem(nID, CCommandTable::MenuText(nID));
        CCmdUI cmdUI(nID);
        // An item is enabled only when some target in the chain answers for the ID and that answer
        // enables it.
        pItem->setEnabled(m_pRouter->QueryState(nID, cmdUI) && cmdUI.m_bEnabled);
    }
    // The radio mark goes on ID_PEN_FIRST plus the current pen kind, so kind 2 marks ID_PEN_FIRST
    // + 2.
    pPopup->CheckRadioItem(ID_PEN_FIRST, ID_PEN_LAST, ID_PEN_FIRST + GetCurrentPenKind());
    return pPopup;
}

void CMainFrame::OnPenDropDown() {
    CDropDownButton* pButton = m_pToolBar->GetPenButton();
    const QPoint ptCorner = pButton->mapToGlobal(pButton->rect().bottomLeft());
    std::unique_ptr<QMenu> pPopup = BuildPenMenu();
    // BuildPenMenu gives none when the ペン sub-menu is missing, and then nothing opens.
    auto* pMenuEx = dynamic_cast<CMenuEx*>(pPopup.get());
    if (!pMenuEx)
        return;
    // The popup opens one pixel below the pen button's lower-left corner. A result of 0 means the
    // user chose nothing.
    const int nID = pMenuEx->TrackPopupMenu(ptCorner + QPoint(0, 1));
    if (nID != 0)
        m_pRouter->Execute(nID); // the chosen pen goes through the frame to the document
}

void CMainFrame::OnPictureDisplayMenu() {
    QToolButton* pButton = m_pToolBar->ButtonFor(ID_PICTURE_DISPLAY);
    const QPoint ptCorner =
        pButton ? pButton->mapToGlobal(pButton->rect().bottomLeft()) : mapToGlobal(QPoint(0, 0));
    // Its items' marks come from the rules as it opens (the images view's mode, the GIF filter).
    m_pMenu134->exec(ptCorner);
}
