#include "CMainFrame.h"

#include "CAppCommands.h"
#include "CCommandRouter.h"
#include "CCommandTable.h"
#include "CFullTextSearch.h"
#include "CPrintToolBar.h"
#include "CScrapStatusBar.h"
#include "CZoomBox.h"
#include "controls/CDimEditCtrl.h"
#include "controls/CFindDialog.h"
#include "controls/CFocusOverlay.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "controls/SharedFont.h"
#include "doc/CEmptyHint.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "print/CPrintCommands.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <utility>

namespace {

QSettings AppSettings() {
    return QSettings(QStringLiteral("コヴレーン"), QStringLiteral("モヴレル"));
}

const QString kSettingGroup = QStringLiteral("SETTING");
const int kDefaultLeftPanWidth = 250;
// The smallest main window.
const int kMinWidth = 600;
const int kMinHeight = 400;
// How often a hand-over that arrived during another question looks again.
const int kHandOverRetryMs = 250;

bool IsHiddenOrMinimised(int nShowCmd) {
    return nShowCmd == CMainFrame::SW_HIDE || nShowCmd == CMainFrame::SW_SHOWMINIMIZED ||
           nShowCmd == CMainFrame::SW_MINIMIZE || nShowCmd == CMainFrame::SW_SHOWMINNOACTIVE;
}

} // namespace

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setObjectName(QStringLiteral("MainFrame"));
    OnTitleChanged(QString());
    setMinimumSize(kMinWidth, kMinHeight);

    m_pTable = new CCommandTable(this);
    m_pRouter = new CCommandRouter(m_pTable, this);
    m_pAppCommands = std::make_unique<CAppCommands>(this);
    m_pRouter->SetAppTarget(m_pAppCommands.get());
    m_pRouter->SetChainProvider([this] { return CommandChain(); });
    // Accelerators work whichever menu bar is shown.
    for (int nID : m_pTable->Ids())
        addAction(m_pTable->Action(nID));

    m_pDoc = new CMovrelDoc(this);
    m_pDoc->SetFrame(this);
    m_pPrint = new CPrintCommands(*this, this);

    CreateToolBars();
    m_pStatusBar = new CScrapStatusBar(this);
    m_pStatusBar->setObjectName(QString::number(IDC_STATUS_BAR));
    setStatusBar(m_pStatusBar);
    BuildMenus();
    SetMenuForTab(0);

    ReadPlacement();
    CreateViews();
    m_pFullText = new CFullTextSearch(this);

    connect(m_pDoc, &CMovrelDoc::titleChanged, this, &CMainFrame::OnTitleChanged);
    connect(m_pDoc, &CMovrelDoc::modifiedChanged, this, [this](bool bModified) {
        // The title's mark: unsaved changes are seen before the user leaves the scrap.
        setWindowModified(bModified);
        RequestIdleUpdate();
    });
    // Notes about the open scrap's files (a sync tool's conflict copy, a change elsewhere).
    connect(m_pDoc, &CMovrelDoc::statusNote, m_pStatusBar, [this](const QString& strText) {
        if (strText.isEmpty())
            m_pStatusBar->clearMessage();
        else
            m_pStatusBar->showMessage(strText);
    });
    m_pDoc->OnNewDocument();
    RequestIdleUpdate();
}

CMainFrame::~CMainFrame() {
    // Closed with the preview shown (the session ended): the splitter lies outside the window.
    // Back among the children, it goes after the document, which unties its views first.
    if (GetPreviewView() && m_pSplitter && !m_pSplitter->parent())
        m_pSplitter->setParent(this);
    if (m_pFindDialog)
        delete m_pFindDialog.data();
}

CFolderTreeCtrl* CMainFrame::GetTreeCtrl() const {
    return m_pLeftView ? m_pLeftView->GetTreeCtrl() : nullptr;
}

void CMainFrame::CreateToolBars() {
    m_pToolBar = new CPrintToolBar(m_pTable, this);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    connect(m_pToolBar->GetPenButton(), &CDropDownButton::dropDown, this,
            &CMainFrame::OnPenDropDown);
    connect(m_pToolBar->GetZoomBox(), &QPlainTextEdit::textChanged, this,
            [this] { RequestIdleUpdate(); });

    m_pSearchBar = new QToolBar(QStringLiteral("検索"), this);
    m_pSearchBar->setObjectName(QString::number(IDC_SEARCH_TOOLBAR));
    m_pSearchBar->setIconSize(QSize(22, 21));
    // A spacer keeps the box and its button at the right end of the tool bar row.
    auto* pSpacer = new QWidget(m_pSearchBar);
    pSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pSearchBar->addWidget(pSpacer);
    m_pSearchBox = new CDimEditCtrl(m_pSearchBar);
    m_pSearchBox->setObjectName(QString::number(IDC_SEARCH_BOX));
    m_pSearchBox->setFont(GetSharedUiFont());
    m_pSearchBox->setAlignment(Qt::AlignCenter);
    m_pSearchBox->setFixedSize(120, 24);
    m_pSearchBox->SetLimitText(128);
    m_pSearchBox->SetDimText(QStringLiteral("検索"));
    // The dimmed prompt is painted, not a name a screen reader could read.
    m_pSearchBox->setAccessibleName(QStringLiteral("検索"));
    m_pSearchBar->addWidget(m_pSearchBox);
    QAction* pFind = m_pTable->Action(ID_EDIT_FIND);
    pFind->setIcon(QIcon(QStringLiteral(":/app/find.png")));
    pFind->setIconVisibleInMenu(false);
    m_pSearchBar->addAction(pFind);
    addToolBar(Qt::TopToolBarArea, m_pSearchBar);
    // Hidden until the text tab is shown.
    m_pSearchBar->hide();
}

void CMainFrame::CreateViews() {
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pSplitter->setObjectName(QStringLiteral("59648"));
    m_pSplitter->setChildrenCollapsible(false);
    m_pLeftView = new CLeftView(m_pSplitter);
    m_pScrapView = new CMovrelView(m_pSplitter);
    m_pSplitter->addWidget(m_pLeftView);
    m_pSplitter->addWidget(m_pScrapView);
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    int nLeft = AppSettings()
                    .value(kSettingGroup + QStringLiteral("/LeftPanWidth"), kDefaultLeftPanWidth)
                    .toInt();
    if (nLeft <= 0 || nLeft > 10000)
        nLeft = kDefaultLeftPanWidth;
    m_pSplitter->setSizes({nLeft, qMax(100, width() - nLeft)});
    setCentralWidget(m_pSplitter);

    m_pScrapView->SetDocument(m_pDoc);
    CSBTabCtrl* pTabs = m_pScrapView->GetTabCtrl();
    pTabs->SetFrame(this);

    m_pWholeView = new CAllView(pTabs);
    m_pWholeView->setObjectName(QStringLiteral("59650"));
    m_pCopyView = new CAllView(pTabs);
    m_pCopyView->setObjectName(QStringLiteral("59651"));
    m_pTextView = new CTextView(pTabs);
    m_pImagesView = new CImagesView(pTabs);
    pTabs->RegisterView(0, m_pWholeView);
    pTabs->RegisterView(1, m_pCopyView);
    pTabs->RegisterView(2, m_pTextView);
    pTabs->RegisterView(3, m_pImagesView);
    m_pDoc->SetViews(m_pWholeView, m_pCopyView, m_pTextView, m_pImagesView);

    for (CAllView* pView : {m_pWholeView, m_pCopyView}) {
        pView->installEventFilter(this);
        // The page paints itself edge to edge; a frame over its edge shows it has the focus.
        new CFocusOverlay(pView, pView->viewport());
        connect(pView, &CAllView::showPaneValue, m_pStatusBar, &CScrapStatusBar::ShowPaneValue);
        connect(pView, &CAllView::clearPane, m_pStatusBar, &CScrapStatusBar::ClearPane);
        connect(pView, &CAllView::showPaneValue, this, [this, pView](int nID, int a, int b) {
            if (nID == ID_INDICATOR_FIRST + 2) {
                m_pageSizes.insert(pView, QSize(a, b));
                NamePageViews();
            }
        });
        connect(pView, &CAllView::clearPane, this, [this, pView](int nID) {
            if (nID == ID_INDICATOR_FIRST + 2) {
                m_pageSizes.remove(pView);
                NamePageViews();
            }
        });
        connect(pView, &CAllView::zoomTextChanged, this, &CMainFrame::SetZoomText);
        connect(pView, &CAllView::sendCommand, this, [this](int nID) { SendCommand(nID); });
    }
    m_pTextView->SetSearchBox(m_pSearchBox);
    connect(m_pSearchBox, &CDimEditCtrl::returnPressedSearch, m_pTextView,
            &CTextView::OnSearchBoxEnter, Qt::QueuedConnection);

    CFolderTreeCtrl* pTree = GetTreeCtrl();
    // An empty scrapbook says in the page area how a page gets in, until one is there.
    connect(m_pScrapView->GetEmptyHint(), &CEmptyHint::sendCommand, this,
            [this](int nID) { SendCommand(nID); });
    const auto updateEmpty = [this, pTree] {
        const QTreeWidgetItem* pRoot = pTree->GetRootItem();
        m_pScrapView->SetScrapbookEmpty(pRoot && pRoot->childCount() == 0);
    };
    // The scrap view is the connections' context: they end with it, whichever pane goes first.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(pTree->model(), signal, m_pScrapView, updateEmpty);
    connect(pTree->model(), &QAbstractItemModel::modelReset, m_pScrapView, updateEmpty);
    connect(pTree, &CFolderTreeCtrl::selectionOpened, this, [this, pTree] {
        m_pScrapView->OnUpdate(CMovrelDoc::HINT_TREE_SELECTION, pTree);
        NamePageViews();
        RequestIdleUpdate();
    });
    NamePageViews();
    // A deleted open scrap must not lead to a question about saving it; deleting another
    // folder, or a delete that failed, keeps the open scrap's unsaved changes.
    connect(pTree, &CFolderTreeCtrl::foldersDeleted, this, [this](const QStringList& paths) {
        if (m_pDoc->IsAtOrBelowAny(paths))
            m_pDoc->SetModifiedFlag(false);
    });
    connect(pTree, &CFolderTreeCtrl::folderMoved, m_pDoc, &CMovrelDoc::OnFolderMoved);
    // Another program removed the open scrap's folder: with nothing unsaved the neighbour opens,
    // as after a delete here; unsaved work stays open until the user saves or leaves it.
    connect(pTree, &CFolderTreeCtrl::selectionVanished, this,
            [this, pTree](const QString&, const QString& strNext) {
                if (!m_pDoc->IsModified())
                    pTree->SelectPath(strNext);
            });

    // Full-text search: a hit shows the scrap's text tab with the occurrence selected.
    pTree->SetFindHitHandler(
        [this](const QString& strText, bool bMatchCase, bool bDown, bool bWrap) {
            if (!m_pDoc->m_bHasText)
                return -1;
            m_pScrapView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
            m_pTextView->setFocus(Qt::OtherFocusReason);
            return m_pTextView->FindInText(strText, bMatchCase, bDown, bWrap);
        });
    connect(this, &CMainFrame::fullTextFindNext, pTree, &CFolderTreeCtrl::StartFindText);
    // A search waiting for the index: told in the status bar, a busy cursor over the search
    // controls only (the tree and the page stay usable), Esc anywhere in the program gives it
    // up (the filter sees the key before any window does).
    connect(pTree, &CFolderTreeCtrl::findStarted, this, [this, pTree] {
        if (!pTree->IsFinding() || m_bFindWaiting)
            return;
        m_bFindWaiting = true;
        qApp->installEventFilter(this);
        m_pStatusBar->showMessage(QStringLiteral("全文検索中… (Esc で中止)"));
        if (m_pFindDialog)
            m_pFindDialog->setCursor(Qt::BusyCursor);
    });
    connect(pTree, &CFolderTreeCtrl::findFinished, this, [this](int) {
        if (!m_bFindWaiting)
            return;
        m_bFindWaiting = false;
        qApp->removeEventFilter(this);
        m_pStatusBar->clearMessage();
        if (m_pFindDialog)
            m_pFindDialog->unsetCursor();
    });
}

bool CMainFrame::InitFrame(const QString& strRoot, const QString& strSelectPath) {
    CFolderTreeCtrl* pTree = GetTreeCtrl();
    if (!pTree)
        return false;
    pTree->SetRootPath(strRoot);
    pTree->Rebuild(strSelectPath);
    m_pFullText->SetRoot(strRoot);
    if (pTree->IsExpandAll() == 1)
        pTree->ExpandAll();
    else
        pTree->CollapseAll();
    RequestIdleUpdate();
    return true;
}

void CMainFrame::OnHandOver(const QString& strPath) {
    if (strPath.isEmpty())
        return;
    m_pendingHandOvers.append(strPath);
    ProcessHandOvers();
}

void CMainFrame::BringForward(const QByteArray& token) {
    if (isMinimized())
        showNormal();
    raise();
    // A Wayland window may come forward only with a token from the desktop; the platform takes
    // it from the environment when the activation is requested, there and then.
    const bool bToken = !token.isEmpty();
    if (bToken)
        qputenv("XDG_ACTIVATION_TOKEN", token);
    activateWindow();
    if (bToken)
        qunsetenv("XDG_ACTIVATION_TOKEN"); // a spent token is no use to anything started later
    // The desktop answers later or never: a window still in the background then asks for
    // attention (the task bar entry flashes).
    QTimer::singleShot(ACTIVATION_WAIT_MS, this, [this] {
        if (!isActiveWindow())
            QApplication::alert(this);
    });
}

void CMainFrame::ProcessHandOvers() {
    CFolderTreeCtrl* pTree = GetTreeCtrl();
    if (m_pendingHandOvers.isEmpty() || m_bAskingHandOver || !pTree)
        return;
    // Nothing is asked over another question or dialog: the scrap waits until it is answered.
    if (CPrompt::IsOpen() || QApplication::activeModalWidget()) {
        m_handOverRetry.start(kHandOverRetryMs, this);
        return;
    }
    bool bLeave = true;
    // The user did not choose to leave the open scrap: they may keep it, changes and all.
    const QString strLast = QDir::cleanPath(m_pendingHandOvers.constLast());
    if (m_pDoc->IsModified() && strLast != m_pDoc->GetPathName()) {
        m_bAskingHandOver = true;
        bLeave = m_pDoc->AskSaveChanges(true) != QMessageBox::Cancel;
        m_bAskingHandOver = false;
    }
    // Handed over while the question was open: taken together with the first.
    const QStringList paths = std::exchange(m_pendingHandOvers, QStringList());
    // Kept: the new scraps are only added to the tree, for the user to open when ready.
    // Left: the last one handed over is opened (the others are in the tree as well).
    for (int i = 0; i < paths.size(); ++i) {
        pTree->SelectPath(paths.at(i), bLeave && i + 1 == paths.size());
        // Imported by the other start: the index takes it in now rather than at the next search.
        m_pFullText->FolderChanged(paths.at(i));
    }
}

void CMainFrame::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() != m_handOverRetry.timerId()) {
        QMainWindow::timerEvent(pEvent);
        return;
    }
    m_handOverRetry.stop();
    ProcessHandOvers();
}

// ---------------------------------------------------------------- placement

QRect CMainFrame::FirstPlacement(const QRect& rcAvail) {
    const QSize sizeMin(kMinWidth, kMinHeight);
    const QSize size(qMax(sizeMin.width(), rcAvail.width() * 4 / 5),
                     qMax(sizeMin.height(), rcAvail.height() * 4 / 5));
    // Too small an area for the minimum: the window starts at its top-left corner.
    const int x = rcAvail.x() + qMax(0, (rcAvail.width() - size.width()) / 2);
    const int y = rcAvail.y() + qMax(0, (rcAvail.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

void CMainFrame::ReadPlacement() {
    QSettings settings = AppSettings();
    settings.beginGroup(kSettingGroup);
    const QScreen* pScreen = QGuiApplication::primaryScreen();
    const QRect rcAvail = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Some platforms report the whole output as available: a window of that size would put
    // its status bar off the screen.
    const QRect rcFirst = FirstPlacement(rcAvail);
    const int x = settings.value(QStringLiteral("x"), rcFirst.x()).toInt();
    const int y = settings.value(QStringLiteral("y"), rcFirst.y()).toInt();
    const int cx = settings.value(QStringLiteral("cx"), rcFirst.width()).toInt();
    const int cy = settings.value(QStringLiteral("cy"), rcFirst.height()).toInt();
    move(x, y);
    resize(qBound(kMinWidth, cx, 100000), qBound(kMinHeight, cy, 100000));
    const int nShowCmd = settings.value(QStringLiteral("nShowCmd"), SW_SHOWNORMAL).toInt();
    if (!IsHiddenOrMinimised(nShowCmd) && nShowCmd == SW_MAXIMIZE)
        setWindowState(windowState() | Qt::WindowMaximized);
}

int CMainFrame::CurrentShowCmd() const {
    if (isMinimized())
        return SW_SHOWMINIMIZED;
    if (isHidden())
        return SW_HIDE;
    if (isMaximized())
        return SW_MAXIMIZE;
    return SW_SHOWNORMAL;
}

void CMainFrame::WritePlacement() {
    const QList<int> sizes = m_pSplitter->sizes();
    const int nLeft = sizes.isEmpty() ? kDefaultLeftPanWidth : sizes.first();
    const int nShowCmd = CurrentShowCmd();
    if (IsHiddenOrMinimised(nShowCmd))
        return;
    QSettings settings = AppSettings();
    settings.beginGroup(kSettingGroup);
    settings.setValue(QStringLiteral("LeftPanWidth"), nLeft);
    settings.setValue(QStringLiteral("x"), pos().x());
    settings.setValue(QStringLiteral("y"), pos().y());
    settings.setValue(QStringLiteral("cx"), width());
    settings.setValue(QStringLiteral("cy"), height());
    settings.setValue(QStringLiteral("nShowCmd"), nShowCmd);
    settings.endGroup();
    settings.sync();
}

void CMainFrame::closeEvent(QCloseEvent* pEvent) {
    // The preview must be closed with its own button first.
    if (GetPreviewView()) {
        pEvent->ignore();
        return;
    }
    if (m_pDoc->IsModified()) {
        // Yes saves everything; a save that fails keeps the window and the changes.
        if (m_pDoc->AskSaveChanges(true) == QMessageBox::Cancel) {
            pEvent->ignore();
            return;
        }
    }
    WritePlacement();
    if (m_pFindDialog)
        m_pFindDialog->close();
    pEvent->accept();
}

void CMainFrame::resizeEvent(QResizeEvent* pEvent) {
    QMainWindow::resizeEvent(pEvent);
    if (m_pStatusBar)
        m_pStatusBar->ResizeFirstPane();
}

void CMainFrame::showEvent(QShowEvent* pEvent) {
    QMainWindow::showEvent(pEvent);
    if (m_bShownOnce)
        return;
    m_bShownOnce = true;
    // The keys go to the folder tree first; otherwise the first control of the tool bar, the zoom
    // box, would take them.
    if (CFolderTreeCtrl* pTree = GetTreeCtrl())
        pTree->setFocus(Qt::ActiveWindowFocusReason);
    // The first showing comes in front of other windows, e.g. the browser that started us.
    raise();
    activateWindow();
}

bool CMainFrame::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (m_bFindWaiting && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape) {
        if (CFolderTreeCtrl* pTree = GetTreeCtrl())
            pTree->CancelFind();
        return true;
    }
    // F6 on a whole-page view steps to the next cut-out: the view takes the key before the
    // next-pane accelerator does.
    if (pEvent->type() == QEvent::ShortcutOverride &&
        (pWatched == m_pWholeView || pWatched == m_pCopyView)) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        if (pKey->key() == Qt::Key_F6 && pKey->modifiers() == Qt::NoModifier) {
            pEvent->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(pWatched, pEvent);
}

// ---------------------------------------------------------------- services

void CMainFrame::SetZoomText(int nPercent) {
    m_pToolBar->GetZoomBox()->SetZoomText(nPercent);
}

QString CMainFrame::GetZoomText() const {
    return m_pToolBar->GetZoomBox()->GetText();
}

void CMainFrame::SetPenButtonImage(int nPenKind) {
    m_pToolBar->SetButtonImage(ID_TOOL_PEN, 23 + nPenKind);
}

void CMainFrame::ShowSearchBar(bool bShow) {
    m_pSearchBar->setVisible(bShow);
}

void CMainFrame::OnTitleChanged(const QString& strTitle) {
    // "[*]" shows as "*" while the scrap has unsaved changes; one in the name is doubled so
    // that it stays text.
    QString strName = strTitle;
    strName.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(QStringLiteral("モヴレル - ") + strName + QStringLiteral("[*]"));
    NamePageViews();
}

void CMainFrame::NamePageViews() {
    if (!m_pWholeView || !m_pCopyView)
        return;
    QStringList lines;
    if (m_pDoc->m_bHasText && m_pTextView) {
        const QString strText = m_pTextView->GetText();
        for (const QStringView line : QStringView(strText).split(u'\n')) {
            const QStringView trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                lines << trimmed.toString();
            if (lines.size() == 3)
                break;
        }
    }
    const QString strDescription = lines.join(u'\n').left(400);
    const QString strTitle = m_pDoc->GetTitle();
    for (CAllView* pView : {m_pWholeView, m_pCopyView}) {
        QString strName = pView == m_pWholeView ? QStringLiteral("全体") : QStringLiteral("コピー");
        if (!strTitle.isEmpty())
            strName += QStringLiteral(": ") + strTitle;
        // The picture's own pixels (of the cut-out shown), not the zoomed size the pane shows.
        QSize size = m_pageSizes.value(pView);
        if (!size.isEmpty() && pView->m_pImage && pView->m_pImage->Display())
            size = pView->m_pImage->CurrentState().rcSource.size();
        if (!size.isEmpty())
            strName += QStringLiteral(" (%1 × %2 ピクセル)").arg(size.width()).arg(size.height());
        pView->setAccessibleName(strName);
        pView->setAccessibleDescription(strDescription);
    }
}

void CMainFrame::RequestIdleUpdate() {
    m_pRouter->RequestIdleUpdate();
}

bool CMainFrame::SendCommand(int nID) {
    return m_pRouter->Execute(nID);
}

QList<CCmdTarget*> CMainFrame::CommandChain() const {
    QList<CCmdTarget*> chain;
    // The active view is the view of the current tab while it is shown.
    CSBTabCtrl* pTabs = m_pScrapView ? m_pScrapView->GetTabCtrl() : nullptr;
    if (pTabs && m_pDoc) {
        QWidget* pView = pTabs->View(m_pDoc->m_nCurTab);
        if (pView && !pView->isHidden()) {
            if (auto* pTarget = dynamic_cast<CCmdTarget*>(pView))
                chain.append(pTarget);
        }
    }
    chain.append(m_pDoc);
    chain.append(m_pPrint);
    chain.append(const_cast<CMainFrame*>(this));
    return chain;
}

// ---------------------------------------------------------------- commands

bool CMainFrame::OnUpdatePane(int nID, CCmdUI& cmdUI) {
    cmdUI.Enable(true);
    const int nTab = m_pDoc->m_nCurTab;
    const bool bTab01 = nTab == 0 || nTab == 1;
    if (nID != ID_INDICATOR_FIRST) {
        // On the picture tabs the view keeps these panes, also while a page is still arriving;
        // with no picture on show (a folder, a picture that did not load) nothing would take the
        // last scrap's numbers away.
        if (!bTab01 || !CMovrelDoc::IsImageShown(m_pDoc->GetCurImage()))
            m_pStatusBar->ClearPane(nID);
        return true;
    }
    CAllView* pView = m_pDoc->GetCurView();
    if (!bTab01 || !pView || pView->isHidden()) {
        m_pStatusBar->ClearPane(nID);
        return true;
    }
    const QPoint ptWindow = pView->viewport()->mapFromGlobal(QCursor::pos());
    const QPoint ptLogical = ptWindow + pView->ScrollPosition();
    const bool bOver = pView->viewport()->rect().contains(ptWindow) && pView->m_pImage &&
                       CAllView::StateViewRect(pView->CurrentState()).contains(ptLogical);
    if (bOver) {
        if (pView->m_pImage->Tool() == TOOL_SELECT)
            m_pStatusBar->ShowPaneValue(nID, ptLogical.x(), ptLogical.y());
        return true;
    }
    QWidget* pGrabber = QWidget::mouseGrabber();
    if (pGrabber && (pGrabber == pView || pGrabber == pView->viewport()))
        return true;
    m_pStatusBar->ClearPane(nID);
    return true;
}

bool CMainFrame::OnUpdate(int nID, CCmdUI& cmdUI) {
    const int nTab = m_pDoc->m_nCurTab;
    switch (nID) {
    case ID_IMAGES_THUMBNAILS:
    case ID_IMAGES_PHOTO:
    case ID_IMAGES_DETAILS:
    case ID_IMAGES_COPY:
    case ID_IMAGES_TO_DESKTOP:
        // The images view decides, also while another tab is shown.
        return m_pImagesView && m_pImagesView->OnUpdate(nID, cmdUI);
    case ID_IMAGES_HIDE_GIF:
        cmdUI.Enable(true);
        cmdUI.SetCheck(m_pImagesView && !m_pDoc->IsShowGif);
        return true;
    case ID_PICTURE_DISPLAY:
        cmdUI.Enable(m_pImagesView && nTab == 3 && m_pDoc->IsLoaded());
        return true;
    case ID_TREE_MOVE_UP:
    case ID_TREE_MOVE_DOWN: {
        CFolderTreeCtrl* pTree = GetTreeCtrl();
        if (!pTree)
            return false;
        if (!pTree->OnUpdate(nID, cmdUI))
            cmdUI.Enable(false);
        return true;
    }
    case ID_TREE_EXPAND_ALL:
    case ID_TREE_COLLAPSE_ALL:
    case ID_FULLTEXT_SEARCH:
    case ID_FULLTEXT_FIND_ALL:
    case ID_HELP_FINDER:
    case ID_HOME_PAGE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        cmdUI.Enable(true);
        return true;
    case ID_APP_EXIT:
        // The window does not close while the preview is shown; neither does 終了 do anything.
        cmdUI.Enable(!GetPreviewView());
        return true;
    case ID_VIEW_TOOLBAR:
        cmdUI.Enable(true);
        cmdUI.SetCheck(!m_pToolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        cmdUI.Enable(true);
        cmdUI.SetCheck(!m_pStatusBar->isHidden());
        return true;
    case ID_INDICATOR_FIRST:
    case ID_INDICATOR_FIRST + 1:
    case ID_INDICATOR_FIRST + 2:
        return OnUpdatePane(nID, cmdUI);
    default:
        return false;
    }
}

bool CMainFrame::OnCommand(int nID) {
    switch (nID) {
    case ID_IMAGES_THUMBNAILS:
    case ID_IMAGES_PHOTO:
    case ID_IMAGES_DETAILS:
    case ID_IMAGES_COPY:
    case ID_IMAGES_TO_DESKTOP:
        return m_pImagesView && m_pImagesView->OnCommand(nID);
    case ID_IMAGES_HIDE_GIF:
        if (m_pImagesView) {
            m_pDoc->IsShowGif = !m_pDoc->IsShowGif;
            m_pImagesView->SetGifShown(m_pDoc->IsShowGif);
        }
        return true;
    case ID_PICTURE_DISPLAY:
        OnPictureDisplayMenu();
        return true;
    case ID_TREE_MOVE_UP:
    case ID_TREE_MOVE_DOWN:
        if (CFolderTreeCtrl* pTree = GetTreeCtrl())
            pTree->OnCommand(nID);
        return true;
    case ID_TREE_EXPAND_ALL:
        if (CFolderTreeCtrl* pTree = GetTreeCtrl())
            pTree->ExpandAll();
        return true;
    case ID_TREE_COLLAPSE_ALL:
        if (CFolderTreeCtrl* pTree = GetTreeCtrl())
            pTree->CollapseAll();
        return true;
    case ID_FULLTEXT_SEARCH:
        OnFullTextSearch();
        return true;
    case ID_FULLTEXT_FIND_ALL:
        OnFullTextFindAll();
        return true;
    case ID_HELP_FINDER:
        OnHelp();
        return true;
    case ID_HOME_PAGE:
        OnHomePage();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
        FocusNextPane(nID == ID_NEXT_PANE);
        return true;
    case ID_VIEW_TOOLBAR:
        m_pToolBar->setVisible(m_pToolBar->isHidden());
        return true;
    case ID_VIEW_STATUS_BAR:
        m_pStatusBar->setVisible(m_pStatusBar->isHidden());
        return true;
    default:
        return false;
    }
}

void CMainFrame::FocusNextPane(bool bForward) {
    (void)bForward; // two panes: forward and back lead to the same other pane
    QWidget* pFocus = QApplication::focusWidget();
    const bool bInLeft = pFocus && m_pLeftView->isAncestorOf(pFocus);
    if (bInLeft) {
        QWidget* pView = m_pScrapView->GetTabCtrl()->View(m_pDoc->m_nCurTab);
        if (pView && !pView->isHidden())
            pView->setFocus(Qt::OtherFocusReason);
        else
            m_pScrapView->setFocus(Qt::OtherFocusReason);
    } else if (CFolderTreeCtrl* pTree = GetTreeCtrl()) {
        pTree->setFocus(Qt::OtherFocusReason);
    }
}

void CMainFrame::OnFullTextSearch() {
    if (m_pFindDialog) {
        m_pFindDialog->Open();
        return;
    }
    m_pFindDialog = new CFindDialog(this);
    m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_pFindDialog->setWindowTitle(QStringLiteral("テキストの全文検索"));
    connect(m_pFindDialog, &CFindDialog::findNext, this, &CMainFrame::fullTextFindNext);
    if (CFolderTreeCtrl* pTree = GetTreeCtrl())
        connect(m_pFindDialog, &CFindDialog::findStringEdited, pTree, &CFolderTreeCtrl::CancelFind);
    m_pFindDialog->ShowFindAll(true);
    connect(m_pFindDialog, &CFindDialog::findAll, m_pFullText, &CFullTextSearch::FindAll);
    m_pFindDialog->Open();
}

void CMainFrame::OnFullTextFindAll() {
    // The text of the open find dialog, else of the search box; with neither, the dialog.
    if (m_pFindDialog && !m_pFindDialog->GetFindString().isEmpty()) {
        m_pFindDialog->FindAll();
        return;
    }
    if (!m_pSearchBox->text().isEmpty()) {
        m_pFullText->FindAll(m_pSearchBox->text(), false);
        return;
    }
    OnFullTextSearch();
}

QString CMainFrame::HelpFilePath() {
    // Beside the program in a build tree; <prefix>/share/movrel when installed (found from the
    // program's own place first, so a copy under another prefix finds its own page).
    const QString strDir = QCoreApplication::applicationDirPath();
    const QString strName = QStringLiteral("Movrel.html");
    for (const QString& strPath :
         {strDir + u'/' + strName, strDir + QStringLiteral("/../share/movrel/") + strName})
        if (QFileInfo(strPath).isFile())
            return QDir::cleanPath(strPath);
    const QString strShared = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                     QStringLiteral("movrel/") + strName);
    return strShared.isEmpty() ? strDir + u'/' + strName : strShared;
}

void CMainFrame::OnHelp() {
    const QString strPath = HelpFilePath();
    if (!QFileInfo(strPath).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(strPath)))
        CPrompt::Show(this, QStringLiteral("「モヴレルブック」のヘルプが見つかりません。"));
}

QString CMainFrame::HomePageAddress() {
    return AppSettings()
        .value(kSettingGroup + QStringLiteral("/HomePage"),
               QStringLiteral("https://www.example.com/movrel/"))
        .toString();
}

void CMainFrame::OnHomePage() {
    // Only a web address leaves the program, whatever the setting holds.
    const QUrl url(HomePageAddress(), QUrl::StrictMode);
    const QString strScheme = url.scheme().toLower();
    if (!url.isValid() ||
        (strScheme != QLatin1String("http") && strScheme != QLatin1String("https")))
        return;
    QDesktopServices::openUrl(url);
}
