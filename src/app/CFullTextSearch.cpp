/*
 * Connects the main window to the text index service and a dock listing search hits. The
 * constructor builds the index, the hidden dock with its hit pane and a status-bar progress bar.
 * It then hands the index to the folder tree and routes an activated hit to OpenHit. SetRoot and
 * FolderChanged pass straight to the index. FindAll asks the tree for folders in search order and
 * starts the pane when they arrive. OpenHit selects the folder, switches to the text tab and finds
 * the occurrence by counting finds from the start.
 */
#include "CFullTextSearch.h"

#include "CMainFrame.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "tabs/CTextView.h"
#include "textindex/CTextIndexService.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CSearchHitPane.h"

#include <QDir>
#include <QDockWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTreeView>

CFullTextSearch::CFullTextSearch(CMainFrame* pFrame)
    : QObject(pFrame), m_pFrame(pFrame), m_pIndex(new CTextIndexService(this)),
      m_pDock(new QDockWidget(QStringLiteral("検索結果"), pFrame)),
      m_pPane(new CSearchHitPane(m_pDock)), m_pProgress(new QProgressBar(pFrame)) {
    m_pDock->setObjectName(QStringLiteral("SearchHitDock"));
    m_pDock->setWidget(m_pPane);
    m_pDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                             Qt::BottomDockWidgetArea);
    pFrame->addDockWidget(Qt::LeftDockWidgetArea, m_pDock);
    m_pDock->hide();

    // The build of the index in the status bar: "索引を作成中" and how far it is.
    m_pProgress->setObjectName(QStringLiteral("IndexProgress"));
    m_pProgress->setAccessibleName(QStringLiteral("索引の作成"));
    m_pProgress->setFormat(QStringLiteral("索引を作成中 %p%"));
    m_pProgress->setTextVisible(true);
    // Wide enough for its words at 100 %: a narrow window must not squeeze them into the bar.
    m_pProgress->setMinimumWidth(
        m_pProgress->fontMetrics().horizontalAdvance(QStringLiteral("索引を作成中 100%")) + 24);
    m_pProgress->setMaximumWidth(qMax(220, m_pProgress->minimumWidth()));
    m_pProgress->hide();
    pFrame->statusBar()->addPermanentWidget(m_pProgress);
    connect(m_pIndex, &CTextIndexService::buildProgress, this, [this](int nDone, int nTotal) {
        // With nTotal 0 the range becomes 0..1, so the bar still has a range to draw and shows 0
        // %.
        m_pProgress->setRange(0, qMax(1, nTotal));
        m_pProgress->setValue(nDone);
        m_pProgress->show();
    });
    // The bar is shown again by the next progress signal, so each build brings it back.
    connect(m_pIndex, &CTextIndexService::buildFinished, m_pProgress, &QWidget::hide);

    // The tree gets the index only if it exists when this object is built.
    if (CFolderTreeCtrl* pTree = pFrame->GetTreeCtrl())
        pTree->SetTextIndex(m_pIndex);
    connect(m_pPane, &CSearchHitPane::hitActivated, this, &CFullTextSearch::OpenHit);
}

CFullTextSearch::~CFullTextSearch() = default;

void CFullTextSearch::SetRoot(const QString& strRoot) {
    m_pIndex->SetRoot(strRoot);
}

void CFullTextSearch::FolderChanged(const QString& strPath) {
    m_pIndex->FolderChanged(strPath);
}

void CFullTextSearch::FindAll(const QString& strText, bool bMatchCase) {
    CFolderTreeCtrl* pTree = m_pFrame->GetTreeCtrl();
    // With empty text or no tree the dock stays as it was.
    if (strText.isEmpty() || !pTree)
        return;
    m_pDock->show();
    m_pDock->raise();
    // The index is asked in the background; the list fills once it answered.
    const QString strRoot = QDir::cleanPath(pTree->GetRootPath());
    pTree->RequestSearchOrderFolders(
        strText, [this, strRoot, strText, bMatchCase](const QStringList& folders) {
            m_pPane->Start(strRoot, folders, strText, bMatchCase);
        });
}

bool CFullTextSearch::OpenHit(const QString& strFolder, const QString& strText, bool bMatchCase,
                              int nOrdinal) {
    CFolderTreeCtrl* pTree = m_pFrame->GetTreeCtrl();
    if (!pTree)
        return false;
    QTreeWidgetItem* pItem = pTree->SelectPath(strFolder);
    // Fails when the folder cannot be selected, does not become the current item, or the open
    // scrap has no text.
    if (!pItem || pTree->currentItem() != pItem || !m_pFrame->GetDocument()->m_bHasText)
        return false;
    m_pFrame->GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
    CTextView* pText = m_pFrame->GetTextView();
    // The same occurrence counted in the view's text: from the start, one find per hit.
    QTextCursor cursor(pText->document());
    pText->setTextCursor(cursor);
    int nPos = -1;
    // Runs nOrdinal + 1 forward finds without wrapping; for nOrdinal 2, the third find's position
    // is kept. With fewer occurrences the last one found stays selected and the call still returns
    // true.
    for (int i = 0; i <= nOrdinal; ++i) {
        const int nNext = pText->FindInText(strText, bMatchCase, true, false);
        if (nNext < 0)
            break;
        nPos = nNext;
    }
    pText->setFocus(Qt::OtherFocusReason);
    return nPos >= 0;
}
