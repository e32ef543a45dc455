/*
 * Shows a print preview as a bar of buttons and a page label above two preview widgets. One widget
 * draws single sheets on the caller's printer; the other draws pairs on a PDF-format printer whose
 * paper is two sheets wide, and only the one GetPreview returns is visible. Both ask PaintSheets
 * for their pages, and PaintSheets takes the sheet count from the owner's prepare function and
 * then calls its paint function for each sheet. Clicks and Esc go through OnCommand, which ends in
 * UpdateButtons. Captions and focus are set again on each show and on each activation of the
 * top-level window, through an event filter.
 */
#include "print/CLangPreviewView.h"

#include <QEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The bar's buttons in their order, with the caption each is given.
struct PreviewButton {
    // The ID also becomes the button's object name, as a decimal string, and Button finds the
    // button by that name, so each ID may appear only once.
    int nID;
    const char* pszCaption; // nullptr: the page-count toggle, captioned by its state
};

// The order here is the bar's order from left to right.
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
        // No button becomes the default just by taking the focus; ApplyCaptions alone chooses the
        // default.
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

    // LayOutPairs runs before the pairs' widget is built on this printer, so that widget starts on
    // paper already two sheets wide.
    m_pPairPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_pPairPrinter->setOutputFormat(QPrinter::PdfFormat);
    LayOutPairs();
    m_pPreview = new QPrintPreviewWidget(m_pPrinter.get(), this);
    m_pPairs = new QPrintPreviewWidget(m_pPairPrinter.get(), this);
    // The view starts with single sheets (m_bTwoPages false), so the pairs' widget starts hidden.
    m_pPairs->hide();
    for (QPrintPreviewWidget* pPages : {m_pPreview, m_pPairs}) {
        pPages->setViewMode(QPrintPreviewWidget::SinglePageView);
        pPages->setZoomMode(QPrintPreviewWidget::FitInView);
        pLayout->addWidget(pPages, 1);
        // Each widget captures whether it is the pairs' one, which tells PaintSheets how to lay
        // out its pages.
        const bool bPairs = pPages == m_pPairs;
        connect(pPages, &QPrintPreviewWidget::paintRequested, this,
                [this, bPairs](QPrinter* pPrinter) { PaintSheets(pPrinter, bPairs); });
        // A redraw can change the page count, so the buttons and the label follow each redraw.
        connect(pPages, &QPrintPreviewWidget::previewChanged, this,
                &CLangPreviewView::UpdateButtons);
        // One element for a screen reader: the pages take the focus, the frame round them
        // does not.
        pPages->setFocusPolicy(Qt::NoFocus);
        pPages->setAccessibleName(QStringLiteral("印刷プレビュー"));
        // The inner graphics view gets the same name only if the widget has one. If it has none,
        // only the outer widget is named.
        if (auto* pPaper = pPages->findChild<QGraphicsView*>()) {
            pPaper->setAccessibleName(QStringLiteral("印刷プレビュー"));
            pPaper->viewport()->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Esc leaves the preview as 閉じる does.
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc acts only while the focus is inside the preview.
    pEscape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(pEscape, &QShortcut::activated, this, [this] { OnCommand(ID_PREVIEW_CLOSE); });
    ApplyCaptions();
    UpdateButtons();
}

// Members are destroyed before the QWidget base deletes its children, so without these deletes the
// preview widgets would outlive the printers they point at.
CLangPreviewView::~CLangPreviewView() {
    // The pages go before the printers they were drawn for.
    delete m_pPreview;
    delete m_pPairs;
}

void CLangPreviewView::SetSheets(PrepareSheets prepare, PaintSheet paint) {
    // The functions are only stored here. PaintSheets draws nothing until both are set, and
    // nothing is redrawn until RefreshPages or a show.
    m_prepare = std::move(prepare);
    m_paint = std::move(paint);
}

void CLangPreviewView::SetOrientation(QPageLayout::Orientation orientation) {
    m_pPrinter->setPageOrientation(orientation);
    // Only the real printer turns; the pairs' paper is derived from it again here.
    LayOutPairs();
}

void CLangPreviewView::RefreshPages() {
    // Only the visible widget redraws. The hidden one redraws when the page-count toggle shows it.
    GetPreview()->updatePreview();
}

void CLangPreviewView::LayOutPairs() {
    const QPageLayout sheet = m_pPrinter->pageLayout();
    const QSizeF paper = sheet.fullRect(QPageLayout::Point).size();
    // Exact: two portrait A4 sheets are nearly an A3 landscape, which must not be taken for it.
    const QPageSize pair(QSizeF(2 * paper.width(), paper.height()), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    // The pairs' printer takes the same resolution, so a sheet has the same pixel size on both
    // printers. Example: A4 portrait, about 595 × 842 points, gives a portrait page of about 1191
    // × 842 points with the sheet's margins.
    m_pPairPrinter->setResolution(m_pPrinter->resolution());
    m_pPairPrinter->setPageLayout(QPageLayout(
        pair, QPageLayout::Portrait, sheet.margins(QPageLayout::Point), QPageLayout::Point));
}

void CLangPreviewView::PaintSheets(QPrinter* pPrinter, bool bPairs) {
    // Without both functions nothing is drawn and m_nSheets keeps its last value.
    if (!m_prepare || !m_paint)
        return;
    // The sheets are laid out for the printer's own paper, also when two share a page here.
    const QPageLayout sheet = m_pPrinter->pageLayout();
    const int nResolution = pPrinter->resolution();
    // For pairs the owner gets one sheet's printable pixels, not the doubled page, so it lays the
    // sheets out just as it would for single ones.
    const QSize sizePrintable = bPairs ? sheet.paintRectPixels(nResolution).size()
                                       : QSize(pPrinter->width(), pPrinter->height());
    // The count is kept for LastShown and for enabling the page-count toggle.
    m_nSheets = m_prepare(sizePrintable, pPrinter->logicalDpiX(), pPrinter->logicalDpiY());
    QPainter dc;
    // With no sheets, or a painter that cannot start, the widget gets no pages.
    if (m_nSheets <= 0 || !dc.begin(pPrinter))
        return;
    if (!bPairs) {
        for (int nSheet = 1; nSheet <= m_nSheets; ++nSheet) {
            if (nSheet > 1)
                pPrinter->newPage();
            m_paint(dc, nSheet);
        }
        return;
    }
    // The second sheet's printable corner lies one paper width right of the first's; a line
    // marks where the two papers meet.
    const QRect rcPaper = sheet.fullRectPixels(nResolution);
    const QRect rcPrintable = sheet.paintRectPixels(nResolution);
    // The painter's origin is at the first sheet's printable corner, so the seam between the
    // papers lies at the paper width less the left margin. Example: paper 4960 px wide with a 118
    // px margin puts the line at x = 4842, and translating by 4960 puts the second sheet's
    // printable corner at its own margin from the seam.
    const int nEdge = rcPaper.width() - rcPrintable.left();
    // Pair page p holds sheets 2p-1 and 2p. With an odd count the last page's right half stays
    // empty, but the seam line is still drawn.
    for (int nFirst = 1; nFirst <= m_nSheets; nFirst += 2) {
        if (nFirst > 1)
            pPrinter->newPage();
        // The painter's state is saved and restored around each sheet, so a transform or pen that
        // one sheet leaves behind does not reach the next sheet.
        dc.save();
        m_paint(dc, nFirst);
        dc.restore();
        if (nFirst + 1 <= m_nSheets) {
            dc.save();
            dc.translate(rcPaper.width(), 0);
            m_paint(dc, nFirst + 1);
            dc.restore();
        }
        // Pen width 0 draws a line one device pixel wide whatever the transform.
        dc.setPen(QPen(Qt::gray, 0));
        dc.drawLine(nEdge, -rcPrintable.top(), nEdge, rcPaper.height() - rcPrintable.top());
    }
}

QPushButton* CLangPreviewView::Button(int nID) const {
    // Only direct children of the bar are searched. The result is null when no button has that ID
    // as its name.
    return m_pBar->findChild<QPushButton*>(QString::number(nID), Qt::FindDirectChildrenOnly);
}

void CLangPreviewView::ApplyCaptions() {
    for (const PreviewButton& button : kButtons) {
        // The page-count toggle has no fixed caption; UpdateButtons sets it from the view.
        if (button.pszCaption)
            Button(button.nID)->setText(QString::fromUtf8(button.pszCaption));
    }
    QPushButton* pZoomIn = Button(ID_PREVIEW_ZOOMIN);
    for (const PreviewButton& button : kButtons)
        Button(button.nID)->setDefault(button.nID == ID_PREVIEW_ZOOMIN);
    // At the deepest zoom 拡大 is disabled and the focus is left where it is.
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
    // A hidden preview ignores activations.
    if (pWatched == m_pWatchedWindow && pEvent->type() == QEvent::WindowActivate && isVisible())
        ApplyCaptions();
    return QWidget::eventFilter(pWatched, pEvent);
}

void CLangPreviewView::OnCommand(int nID) {
    // Both are read before the switch, so the toggle keeps the first sheet of the view that was
    // showing.
    const int nPages = GetPreview()->pageCount();
    const int nFirst = FirstShown();
    switch (nID) {
    case ID_PREVIEW_CLOSE:
        emit closeRequested();
        return;
    case ID_PREVIEW_PRINT:
        emit printRequested();
        return;
    case ID_PREVIEW_NEXT:
        // Paging counts widget pages, which are pairs in the facing view, and stops at the last
        // page.
        GetPreview()->setCurrentPage(qMin(nPages, GetPreview()->currentPage() + 1));
        break;
    case ID_PREVIEW_PREV:
        GetPreview()->setCurrentPage(qMax(1, GetPreview()->currentPage() - 1));
        break;
    case ID_PREVIEW_NUMPAGE: {
        // The sheet shown first stays in view: alone, or in its pair.
        m_bTwoPages = !m_bTwoPages;
        QPrintPreviewWidget* pOld = m_bTwoPages ? m_pPreview : m_pPairs;
        QPrintPreviewWidget* pNew = GetPreview();
        // The pairs' paper is laid out again before drawing, so a paper turned since the last use
        // is followed.
        if (m_bTwoPages)
            LayOutPairs();
        pNew->updatePreview();
        // Example: single sheet 4 gives pair page (4+1)/2 = 2, which holds sheets 3-4. Pair page 3
        // gave nFirst 5, so single sheet 5 is shown.
        pNew->setCurrentPage(m_bTwoPages ? (nFirst + 1) / 2 : nFirst);
        pOld->hide();
        pNew->show();
        // The zoom step carries over: the new widget is fitted and then scaled by the same step.
        ApplyZoom();
        break;
    }
    case ID_PREVIEW_ZOOMIN:
    case ID_PREVIEW_ZOOMOUT: {
        const int nOld = m_nZoomState;
        // Steps run from 0 to ZOOM_STEPS. The signal fires only on a real change, so presses at
        // either end send nothing.
        m_nZoomState = nID == ID_PREVIEW_ZOOMIN ? qMin<int>(ZOOM_STEPS, m_nZoomState + 1)
                                                : qMax(0, m_nZoomState - 1);
        if (m_nZoomState != nOld)
            emit zoomChanged(m_nZoomState);
        ApplyZoom();
        break;
    }
    default:
        // An unknown ID changes nothing and leaves the buttons as they are.
        return;
    }
    UpdateButtons();
}

void CLangPreviewView::ApplyZoom() {
    // Whole pages first; each step in doubles the size of the fitted pages.
    QPrintPreviewWidget* pPages = GetPreview();
    // Fitting comes first so the steps never compound. Example: step 2 gives the fitted factor ×
    // 4.
    pPages->fitInView();
    if (m_nZoomState > 0)
        pPages->setZoomFactor(pPages->zoomFactor() * (1 << m_nZoomState));
}

int CLangPreviewView::FirstShown() const {
    // A current page below 1 counts as 1. Example: pair page 3 starts at sheet 5.
    const int nPage = qMax(1, GetPreview()->currentPage());
    return m_bTwoPages ? 2 * nPage - 1 : nPage;
}

int CLangPreviewView::LastShown() const {
    const int nFirst = FirstShown();
    // The pair is cut at the last sheet. Example: with 5 sheets, pair page 3 gives 5 and min(6, 5)
    // = 5, so the label reads "ページ 5".
    return m_bTwoPages ? qMax(nFirst, qMin(nFirst + 1, m_nSheets)) : nFirst;
}

void CLangPreviewView::UpdateButtons() {
    const int nPages = GetPreview()->pageCount();
    const int nFirst = FirstShown(), nLast = LastShown();
    Button(ID_PREVIEW_NEXT)->setEnabled(GetPreview()->currentPage() < nPages);
    Button(ID_PREVIEW_PREV)->setEnabled(nFirst > 1);
    Button(ID_PREVIEW_NUMPAGE)
        ->setText(m_bTwoPages ? QStringLiteral("1 ページ") : QStringLiteral("2 ページ"));
    // The toggle stays enabled in the facing view, so that view can always be left even with one
    // sheet.
    Button(ID_PREVIEW_NUMPAGE)->setEnabled(m_nSheets > 1 || m_bTwoPages);
    Button(ID_PREVIEW_ZOOMIN)->setEnabled(m_nZoomState < ZOOM_STEPS);
    Button(ID_PREVIEW_ZOOMOUT)->setEnabled(m_nZoomState > 0);
    if (nPages <= 0)
        m_pPageText->clear();
    else if (nLast > nFirst)
        m_pPageText->setText(QStringLiteral("ページ %1-%2").arg(nFirst).arg(nLast));
    else
        m_pPageText->setText(QStringLiteral("ページ %1").arg(nFirst));
}
