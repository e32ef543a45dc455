#include "CMovrelView.h"

#include "CEmptyHint.h"
#include "CMovrelDoc.h"
#include "CSBTabCtrl.h"
#include "tree/CFolderTreeCtrl.h"

CMovrelView::CMovrelView(QWidget* pParent)
    : QWidget(pParent), m_pTabCtrl(new CSBTabCtrl(this)), m_pHint(new CEmptyHint(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    m_pTabCtrl->setGeometry(0, 0, 100, 100);
    m_pHint->hide();
}

void CMovrelView::SetScrapbookEmpty(bool bEmpty) {
    m_bScrapbookEmpty = bEmpty;
    UpdateHint();
}

void CMovrelView::UpdateHint() {
    bool bShown = false; // a scrap's content is on the pane
    for (int nTab = 0; nTab < CSBTabCtrl::TAB_COUNT && !bShown; ++nTab)
        bShown = m_pTabCtrl->HasContent(nTab);
    const bool bHint = m_bScrapbookEmpty && !bShown;
    if (bHint) {
        PlaceHint();
        m_pHint->raise();
    }
    m_pHint->setVisible(bHint);
}

void CMovrelView::SetDocument(CMovrelDoc* pDoc) {
    m_pDoc = pDoc;
    m_pTabCtrl->SetDocument(pDoc);
    if (pDoc)
        pDoc->SetTabStrip(m_pTabCtrl);
}

void CMovrelView::OnUpdate(int nHint, QObject* pHint) {
    if (nHint != CMovrelDoc::HINT_TREE_SELECTION || m_bReverting)
        return;
    auto* pTree = qobject_cast<CFolderTreeCtrl*>(pHint);
    if (!pTree || !pTree->currentItem())
        return;
    const QString strPath = pTree->GetItemPath(pTree->currentItem());
    if (strPath.isEmpty())
        return;
    // Selecting the open, modified scrap again keeps it as it is.
    if (m_pDoc && m_pDoc->IsModified() && strPath == m_pDoc->GetPathName())
        return;
    if (!OpenFolder(strPath)) {
        // The scrap being left is still open: the tree's caret and marks go back to it, so
        // that the next command (delete, rename) acts on the scrap that is shown.
        m_bReverting = true;
        pTree->RestoreSelection(m_pDoc->GetPathName());
        m_bReverting = false;
    }
}

bool CMovrelView::OpenFolder(const QString& strPath) {
    if (!m_pDoc)
        return false;
    if (!m_pDoc->OnOpenDocument(strPath))
        return false;
    m_pTabCtrl->SetReady(true);
    m_pTabCtrl->SelectTab();
    m_pTabCtrl->LayoutButtons();
    UpdateHint();
    return true;
}

void CMovrelView::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    m_pTabCtrl->setGeometry(rect());
    PlaceHint();
}

void CMovrelView::PlaceHint() {
    // A card in the middle of the pane, no wider than it reads well.
    const int nWidth = qMin(width() - 32, 560);
    const int nHeight = qMin(height() - 32, m_pHint->heightForWidth(qMax(1, nWidth)));
    m_pHint->setGeometry(qMax(0, (width() - nWidth) / 2), qMax(16, (height() - nHeight) / 3),
                         qMax(1, nWidth), qMax(1, nHeight));
}
