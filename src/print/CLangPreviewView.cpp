#include "print/CLangPreviewView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bar's buttons in their order, with the caption each is given.
struct PreviewButton {
    int nID;
    const char* pszCaption; // nullptr: the page-count toggle, captioned by its state
};

const PreviewButton kButtons[] = {
    {CLangPreviewView::ID_PREVIEW_PRINT, "印刷"},
    {CLangPreviewView::ID_PREVIEW_NEXT, "次のペ-ジ"},
    {CLangPreviewView::ID_PREVIEW_PREV, "前のペ-ジ"},
    {CLangPreviewView::ID_PREVIEW_NUMPAGE, nullptr},
    {CLangPreviewView::ID_PREVIEW_ZOOMIN, "拡大"},
    {CLangPreviewView::ID_PREVIEW_ZOOMOUT, "縮小"},
    {CLangPreviewView::ID_PREVIEW_CLOSE, "閉じる"},
};

} // namespace

CLangPreviewView::CLangPreviewView(std::unique_ptr<QPrinter> pPrinter, QWidget* pParent)
    : QWidget(pParent), m_pPrinter(std::move(pPrinter)) {
    setObjectName(QStringLiteral("PreviewView"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    m_pBar = new QWidget(this);
    m_pBar->setObjectName(QStringLiteral("PreviewBar"));
    auto* pBarLayout = new QHBoxLayout(m_pBar);
    pBarLayout->setContentsMargins(4, 3, 4, 3);
    pBarLayout->setSpacing(4);
    for (const PreviewButton& button : kButtons) {
        auto* pButton = new QPushButton(m_pBar);
        pButton->setObjectName(QString::number(button.nID));
        pButton->setAutoDefault(false);
        const int nID = button.nID;
        connect(pButton, &QPushButton::clicked, this, [this, nID] { OnCommand(nID); });
        pBarLayout->addWidget(pButton);
    }
    m_pPageText = new QLabel(m_pBar);
    m_pPageText->setObjectName(QStringLiteral("PreviewPage"));
    pBarLayout->addSpacing(12);
    pBarLayout->addWidget(m_pPageText);
    pBarLayout->addStretch(1);
    pLayout->addWidget(m_pBar);

    m_pPreview = new QPrintPreviewWidget(m_pPrinter.get(), this);
    m_pPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_pPreview->setZoomMode(QPrintPreviewWidget::FitInView);
    pLayout->addWidget(m_pPreview, 1);
    connect(m_pPreview, &QPrintPreviewWidget::paintRequested, this,
            &CLangPreviewView::paintRequested);
    connect(m_pPreview, &QPrintPreviewWidget::previewChanged, this,
            &CLangPreviewView::UpdateButtons);
    ApplyCaptions();
    UpdateButtons();
}

CLangPreviewView::~CLangPreviewView() {
    // The pages go before the printer they were drawn for.
    delete m_pPreview;
}

QPushButton* CLangPreviewView::Button(int nID) const {
    return m_pBar->findChild<QPushButton*>(QString::number(nID), Qt::FindDirectChildrenOnly);
}

void CLangPreviewView::ApplyCaptions() {
    for (const PreviewButton& button : kButtons) {
        if (button.pszCaption)
            Button(button.nID)->setText(QString::fromUtf8(button.pszCaption));
    }
    QPushButton* pZoomIn = Button(ID_PREVIEW_ZOOMIN);
    for (const PreviewButton& button : kButtons)
        Button(button.nID)->setDefault(button.nID == ID_PREVIEW_ZOOMIN);
    if (pZoomIn->isEnabled())
        pZoomIn->setFocus(Qt::ActiveWindowFocusReason);
}

void CLangPreviewView::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    // Every activation of the window puts the captions and the focus back.
    if (window() != m_pWatchedWindow) {
        if (m_pWatchedWindow)
            m_pWatchedWindow->removeEventFilter(this);
        m_pWatchedWindow = window();
        m_pWatchedWindow->installEventFilter(this);
    }
    ApplyCaptions();
}

bool CLangPreviewView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pWatchedWindow && pEvent->type() == QEvent::WindowActivate && isVisible())
        ApplyCaptions();
    return QWidget::eventFilter(pWatched, pEvent);
}

void CLangPreviewView::OnCommand(int nID) {
    const int nPages = m_pPreview->pageCount();
    const int nFirst = FirstShown();
    switch (nID) {
    case ID_PREVIEW_CLOSE:
        emit closeRequested();
        return;
    case ID_PREVIEW_PRINT:
        emit printRequested();
        return;
    case ID_PREVIEW_NEXT:
        m_pPreview->setCurrentPage(
            qMin(nPages, !m_bTwoPages ? nFirst + 1 : (nFirst == 1 ? 2 : nFirst + 2)));
        break;
    case ID_PREVIEW_PREV:
        m_pPreview->setCurrentPage(qMax(1, !m_bTwoPages || nFirst <= 2 ? nFirst - 1 : nFirst - 2));
        break;
    case ID_PREVIEW_NUMPAGE:
        m_bTwoPages = !m_bTwoPages;
        m_pPreview->setViewMode(m_bTwoPages ? QPrintPreviewWidget::FacingPagesView
                                            : QPrintPreviewWidget::SinglePageView);
        ApplyZoom();
        break;
    case ID_PREVIEW_ZOOMIN:
    case ID_PREVIEW_ZOOMOUT: {
        const int nOld = m_nZoomState;
        m_nZoomState = nID == ID_PREVIEW_ZOOMIN ? qMin<int>(ZOOM_STEPS, m_nZoomState + 1)
                                                : qMax(0, m_nZoomState - 1);
        if (m_nZoomState != nOld)
            emit zoomChanged(m_nZoomState);
        ApplyZoom();
        break;
    }
    default:
        return;
    }
    UpdateButtons();
}

void CLangPreviewView::ApplyZoom() {
    // Whole pages first; each step in doubles the size of the fitted pages.
    m_pPreview->fitInView();
    if (m_nZoomState > 0)
        m_pPreview->setZoomFactor(m_pPreview->zoomFactor() * (1 << m_nZoomState));
}

int CLangPreviewView::FirstShown() const {
    const int nPage = qMax(1, m_pPreview->currentPage());
    // Facing pages: the first sheet alone on the right, then 2-3, 4-5 and so on.
    if (m_bTwoPages && nPage > 1 && nPage % 2 == 1)
        return nPage - 1;
    return nPage;
}

int CLangPreviewView::LastShown() const {
    const int nFirst = FirstShown();
    return m_bTwoPages && nFirst > 1 ? qMin(nFirst + 1, m_pPreview->pageCount()) : nFirst;
}

void CLangPreviewView::UpdateButtons() {
    const int nPages = m_pPreview->pageCount();
    const int nFirst = FirstShown(), nLast = LastShown();
    Button(ID_PREVIEW_NEXT)->setEnabled(nLast < nPages);
    Button(ID_PREVIEW_PREV)->setEnabled(nFirst > 1);
    Button(ID_PREVIEW_NUMPAGE)
        ->setText(m_bTwoPages ? QStringLiteral("1 ページ") : QStringLiteral("2 ページ"));
    Button(ID_PREVIEW_NUMPAGE)->setEnabled(nPages > 1 || m_bTwoPages);
    Button(ID_PREVIEW_ZOOMIN)->setEnabled(m_nZoomState < ZOOM_STEPS);
    Button(ID_PREVIEW_ZOOMOUT)->setEnabled(m_nZoomState > 0);
    if (nPages <= 0)
        m_pPageText->clear();
    else if (nLast > nFirst)
        m_pPageText->setText(QStringLiteral("ページ %1-%2").arg(nFirst).arg(nLast));
    else
        m_pPageText->setText(QStringLiteral("ページ %1").arg(nFirst));
}
