#include "pageview/CAllView.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "page/CPageRenderer.h"
#include "page/CSBImage.h"
#include "pageview/CPageCommands.h"
#include "pageview/CTextBoxEdit.h"
#include "pageview/PageCursors.h"
#include "pageview/tools/CArrowTool.h"
#include "pageview/tools/CCutoutTool.h"
#include "pageview/tools/CPageTool.h"
#include "pageview/tools/CPenTool.h"
#include "pageview/tools/CRangeTool.h"
#include "pageview/tools/CSelectTool.h"
#include "pageview/tools/CTextBoxTool.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <climits>
#include <cmath>
#include <utility>

namespace {

const VIEWSTATE kNoState{100, 100, QRect(), QRect(), QRect()};

// Scroll request codes (one byte per axis).
enum : unsigned int {
    SB_LINEBACK = 0,
    SB_LINEFORWARD = 1,
    SB_PAGEBACK = 2,
    SB_PAGEFORWARD = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOSTART = 6,
    SB_TOEND = 7,
    SB_NONE = 0xFF,
};

constexpr unsigned int ScrollCode(unsigned int nHorz, unsigned int nVert) {
    return (nHorz & 0xFF) | ((nVert & 0xFF) << 8);
}

int NewScrollPos(unsigned int nCode, int nPos, int nThumb, int nLine, int nPage, int nMax) {
    qint64 nNew = nPos;
    switch (nCode) {
    case SB_LINEBACK:
        nNew -= nLine;
        break;
    case SB_LINEFORWARD:
        nNew += nLine;
        break;
    case SB_PAGEBACK:
        nNew -= nPage;
        break;
    case SB_PAGEFORWARD:
        nNew += nPage;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nNew = nThumb;
        break;
    case SB_TOSTART:
        nNew = 0;
        break;
    case SB_TOEND:
        nNew = nMax;
        break;
    default:
        return nPos;
    }
    return int(qBound<qint64>(0, nNew, qint64(nMax)));
}

// The page is read as a picture (its name, given by the window, tells the scrap and the
// picture's size), not as a nameless pane.
QAccessibleInterface* PageViewAccessibleFactory(const QString&, QObject* pObject) {
    if (auto* pView = qobject_cast<CAllView*>(pObject))
        return new QAccessibleWidget(pView, QAccessible::Graphic);
    return nullptr;
}

} // namespace

CAllView::CAllView(QWidget* pParent)
    : QAbstractScrollArea(pParent), m_pCommands(std::make_unique<CPageCommands>(*this)) {
    static const bool s_bFactory = [] {
        QAccessible::installFactory(PageViewAccessibleFactory);
        return true;
    }();
    (void)s_bFactory;
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    // Every paint covers the whole client area from the off-screen picture.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setAutoFillBackground(false);
    m_curDraw = MakePageCursor(PAGE_CURSOR_DRAW);
    m_curMove = QCursor(Qt::SizeAllCursor);
    m_curSizeWE = MakePageCursor(PAGE_CURSOR_SIZE_WE);
    m_curSizeNS = MakePageCursor(PAGE_CURSOR_SIZE_NS);
    m_curSizeNESW = MakePageCursor(PAGE_CURSOR_SIZE_NESW);
    m_curSizeNWSE = MakePageCursor(PAGE_CURSOR_SIZE_NWSE);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(Qt::Horizontal, nAction); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int nAction) { OnScrollBarAction(Qt::Vertical, nAction); });
    SetTool(TOOL_SELECT, std::make_unique<CSelectTool>(*this));
    SetTool(TOOL_PEN, std::make_unique<CPenTool>(*this));
    SetTool(TOOL_ARROW, std::make_unique<CArrowTool>(*this));
    SetTool(TOOL_TEXTBOX, std::make_unique<CTextBoxTool>(*this));
    SetTool(TOOL_RANGE, std::make_unique<CRangeTool>(*this));
    SetTool(TOOL_SLOT_CUTOUT, std::make_unique<CCutoutTool>(*this));
    // The progress hint of a long load appears even when no rows reach the screen.
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(LOAD_HINT_DELAY_MS);
    connect(&m_hintTimer, &QTimer::timeout, this, [this] {
        if (IsLoadHintShown())
            viewport()->update(LoadHintRect());
    });
    // A shrunk view drawn from the sampled display until then looks right once they are there.
    connect(&m_levels, &CDisplayLevels::built, this, [this] {
        if (m_pImage && CurrentState().nZoom < 100)
            viewport()->update();
    });
    ResetView();
}

CAllView::~CAllView() = default;

bool CAllView::OnUpdate(int nID, CCmdUI& cmdUI) {
    return m_pCommands->OnUpdate(nID, cmdUI);
}

bool CAllView::OnCommand(int nID) {
    return m_pCommands->OnCommand(nID);
}

void CAllView::SetImage(CSBImage* pImage) {
    CancelDrag();
    if (m_pShown)
        disconnect(m_pShown, nullptr, this, nullptr);
    m_pImage = pImage;
    m_pShown = pImage;
    m_pSelfPainted = nullptr;
    m_levels.Clear();
    if (!pImage) {
        viewport()->update();
        return;
    }
    // A page destroyed while shown leaves nothing to paint from.
    connect(pImage, &QObject::destroyed, this, [this](QObject* pGone) {
        if (pGone == m_pImage) {
            m_pDragTool = nullptr;
            m_pSelfPainted = nullptr;
            m_pImage = nullptr;
            m_levels.Clear();
            viewport()->update();
        }
    });
    connect(pImage, &CSBImage::areaChanged, this, &CAllView::OnAreaChanged);
    // The range selection is drawn with its handles over the page.
    connect(pImage, &CSBImage::selectionChanged, this, &CAllView::RepaintWithHandles);
    connect(pImage, &CSBImage::errorOccurred, this, &CAllView::ReportError);
    // Another tool or mode ends the typing in an open text box (its text is kept) and any
    // drag in progress, and the page is shown with the new tool's marks.
    const auto onToolChanged = [this] {
        if (m_pDragTool) {
            m_pDragTool->Cancel();
            m_pDragTool = nullptr;
        }
        // A keyboard band being grown goes too.
        if (CPageTool* pRange = Tool(TOOL_RANGE))
            pRange->Cancel();
        DeactivateTextBox();
        viewport()->update();
    };
    connect(pImage, &CSBImage::toolChanged, this, onToolChanged);
    connect(pImage, &CSBImage::annotateChanged, this, onToolChanged);
    // Range edits: the shrunk levels are remade under the change before the repaint.
    connect(pImage, &CSBImage::displayChanged, this, [this](const QRect& rcDisplay) {
        if (m_pImage && m_pImage->Display())
            m_levels.Update(*m_pImage->Display(), rcDisplay, m_pImage->DisplayGeneration());
    });
    // The levels' worker reads the display's pixels: it stops before they go.
    connect(pImage, &CSBImage::displayReleasing, this, [this] { m_levels.Clear(); });
    // The levels' worker reads the display: it pauses while an edit writes it.
    connect(pImage, &CSBImage::displayChanging, this, [this] { m_levels.BeforeEdit(); });
    connect(pImage, &CSBImage::pictureReset, this, &CAllView::ResetView);
    connect(pImage, &CSBImage::displayPrepared, this, [this](const QSize& size) {
        emit showPaneValue(ID_PANE_PICTURE_SIZE, size.width(), size.height());
    });
    connect(pImage, &CSBImage::extentTaken, this, &CAllView::TakePictureExtent);
    connect(pImage, &CSBImage::extentChanged, this, &CAllView::UpdateExtent);
    connect(pImage, &CSBImage::shapesCleared, this, &CAllView::CancelDrag);
    // A page arriving in bands: its rows are painted as they come, and a long load says how
    // far it is.
    connect(pImage, &CSBImage::loadStarted, this, [this] {
        m_loadClock.start();
        m_hintTimer.start();
    });
    connect(pImage, &CSBImage::rowsArrived, this, &CAllView::OnRowsArrived);
    // A progressive picture is read whole before its first row: the figure moves meanwhile.
    connect(pImage, &CSBImage::loadProgressed, this, [this] {
        if (IsLoadHintShown())
            viewport()->update(LoadHintRect());
    });
    connect(pImage, &CSBImage::loadFinished, this, [this] {
        m_hintTimer.stop();
        viewport()->update();
    });
    if (pImage->IsLoading()) {
        m_loadClock.start();
        m_hintTimer.start();
    }
    viewport()->update();
}

void CAllView::OnRowsArrived(int nFrom, int nTo) {
    if (!m_pImage || !m_pImage->Display())
        return;
    // The shrink levels follow the rows, so a shrunk view averages from the start. A page
    // that came whole at once has them made in the background, as any whole page.
    if (nFrom > 0 || nTo < m_pImage->Display()->height())
        m_levels.Grow(*m_pImage->Display(), nTo, m_pImage->DisplayGeneration());
    RepaintPicture(QRect(0, nFrom, m_pImage->Display()->width(), nTo - nFrom));
}

bool CAllView::IsLoadHintShown() const {
    return m_pImage && m_pImage->IsLoading() && m_loadClock.isValid() &&
           m_loadClock.elapsed() >= LOAD_HINT_DELAY_MS;
}

QString CAllView::LoadHintText() const {
    const int nPercent = m_pImage ? qBound(0, m_pImage->LoadPermille() / 10, 100) : 0;
    return QStringLiteral("読み込み中… %1%").arg(nPercent);
}

QRect CAllView::LoadHintRect() const {
    // Sized for the widest text, so the box does not change as the figure grows.
    const QFontMetrics metrics(font());
    const QSize size =
        metrics.size(Qt::TextSingleLine, QStringLiteral("読み込み中… 100%")) + QSize(16, 8);
    const QRect rcClient = viewport()->rect();
    return QRect(rcClient.right() - size.width() - 8, rcClient.bottom() - size.height() - 8,
                 size.width(), size.height());
}

void CAllView::PaintLoadHint(QPainter& dc) const {
    const QRect rc = LoadHintRect();
    dc.save();
    dc.setClipping(false);
    dc.fillRect(rc, QColor(255, 255, 225));
    dc.setPen(QColor(96, 96, 96));
    dc.drawRect(rc.adjusted(0, 0, -1, -1));
    dc.setPen(Qt::black);
    dc.setFont(font());
    dc.drawText(rc, Qt::AlignCenter, LoadHintText());
    dc.restore();
}

void CAllView::ReportError(const QString& strMessage) {
    // A message over an empty screen belongs to no window: it waits for the main window.
    QWidget* pTop = window();
    if (pTop && pTop != this && !pTop->isVisible()) {
        if (m_pendingErrors.isEmpty())
            pTop->installEventFilter(this);
        m_pendingErrors.append(strMessage);
        return;
    }
    CPrompt::Error(pTop, strMessage);
}

bool CAllView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() == QEvent::Show && pWatched == window() && !m_pendingErrors.isEmpty()) {
        pWatched->removeEventFilter(this);
        // After the window is on the screen, not while it is being shown.
        QTimer::singleShot(0, this, [this] {
            const QStringList pending = std::exchange(m_pendingErrors, QStringList());
            for (const QString& strMessage : pending)
                CPrompt::Error(window(), strMessage);
        });
    }
    return QAbstractScrollArea::eventFilter(pWatched, pEvent);
}

void CAllView::SetTool(int nSlot, std::unique_ptr<CPageTool> pTool) {
    if (nSlot < 0 || nSlot >= TOOL_SLOT_COUNT)
        return;
    if (m_pDragTool == m_tools[size_t(nSlot)].get())
        m_pDragTool = nullptr;
    m_tools[size_t(nSlot)] = std::move(pTool);
}

CPageTool* CAllView::Tool(int nSlot) const {
    return (nSlot >= 0 && nSlot < TOOL_SLOT_COUNT) ? m_tools[size_t(nSlot)].get() : nullptr;
}

CPageTool* CAllView::ActiveTool() const {
    if (!m_pImage)
        return nullptr;
    return Tool(m_pImage->Annotate() ? m_pImage->Tool() : TOOL_SLOT_CUTOUT);
}

void CAllView::CancelDrag() {
    for (const auto& pTool : m_tools)
        if (pTool)
            pTool->Cancel();
    m_pDragTool = nullptr;
    m_bForwardToEdit = false;
    DeactivateTextBox();
}

void CAllView::OnAreaChanged(const QRect& rc) {
    // A box deleted or undone while its window is up goes with its window.
    if (m_pActiveTextBox && !m_pActiveTextBox->IsVisible())
        DeactivateTextBox();
    RepaintPicture(rc);
}

void CAllView::RepaintPicture(const QRect& rc) {
    if (rc.isEmpty() || !m_pImage) {
        viewport()->update();
        return;
    }
    RepaintWithHandles(m_pImage->PictureToView(rc));
}

void CAllView::RepaintWithHandles(const QRect& rcLogical) {
    if (rcLogical.isEmpty()) {
        viewport()->update();
        return;
    }
    const int m = CRectTracker().m_nHandleSize + 2;
    RepaintLogical(rcLogical.adjusted(-m, -m, m, m));
}

double CAllView::PictureTolerance(int nScreenPixels) const {
    const double dScale = m_pImage ? m_pImage->ViewScale() : 1.0;
    return qMax(1.0, nScreenPixels / dScale);
}

int CAllView::ShapeHit(const CShape& shape, const QPoint& ptLogical) const {
    if (!m_pImage || !shape.IsVisible())
        return CRectTracker::hitNothing;
    const CRectTracker frame(m_pImage->PictureToView(shape.Tracker().NormalizedRect()),
                             shape.Tracker().m_nStyle);
    const int nHit = frame.HitTest(ptLogical);
    if (shape.Kind() != SHAPE_ARROW ||
        (nHit >= CRectTracker::hitTopLeft && nHit <= CRectTracker::hitBottomLeft))
        return nHit; // the corners are the arrow's ends
    // On the shaft the arrow moves, even where the handle of a level arrow's edge lies on it.
    if (static_cast<const CArrow&>(shape).NearShaft(m_pImage->ViewToPicture(ptLogical),
                                                    PictureTolerance(4)))
        return CRectTracker::hitMiddle;
    return nHit;
}

void CAllView::ActivateTextBox(CTextBox* pBox) {
    if (!m_pImage || !pBox || !pBox->IsVisible())
        return;
    if (pBox == m_pActiveTextBox && m_pEdit)
        return;
    DeactivateTextBox();
    m_pActiveTextBox = pBox;
    m_pEdit = new CTextBoxEdit(*this, *m_pImage, *pBox);
    connect(m_pEdit, &CTextBoxEdit::deletePressed, this,
            [this] { emit sendCommand(ID_SHAPE_DELETE); });
    connect(m_pEdit, &CTextBoxEdit::focusLeft, this, &CAllView::DeactivateTextBox,
            Qt::QueuedConnection);
    m_pSelfPainted = pBox;
    m_pEdit->show();
    if (!pBox->IsMovable())
        m_pEdit->setFocus(Qt::MouseFocusReason);
    RepaintPicture(pBox->PaintBounds());
}

CTextBoxEdit* CAllView::TextBoxEdit() const {
    return m_pEdit;
}

void CAllView::DeactivateTextBox() {
    CTextBox* pBox = m_pActiveTextBox;
    m_pActiveTextBox = nullptr;
    m_pSelfPainted = nullptr;
    m_bForwardToEdit = false;
    if (m_pEdit) {
        CTextBoxEdit* pEdit = m_pEdit;
        m_pEdit = nullptr;
        disconnect(pEdit, nullptr, this, nullptr);
        pEdit->hide();
        pEdit->deleteLater();
    }
    if (pBox)
        RepaintPicture(pBox->PaintBounds());
}

CTextBox* CAllView::TextBoxToActivate(const QPoint& ptLogical) const {
    if (!m_pImage)
        return nullptr;
    const QPoint pt = m_pImage->ViewToPicture(ptLogical);
    for (const auto& pEntry : m_pImage->Shapes()) {
        const CShape* pShape = pEntry.get();
        if (!pShape->IsVisible())
            continue;
        if (pShape->Kind() == SHAPE_TEXTBOX) {
            auto* pBox = static_cast<CTextBox*>(pEntry.get());
            if (pBox->Rect().contains(pt))
                return pBox;
        } else if (pShape->Tracker().NormalizedRect().contains(pt)) {
            return nullptr; // an arrow or stroke drawn earlier covers the point
        }
    }
    return nullptr;
}

const VIEWSTATE& CAllView::CurrentState() const {
    return m_pImage ? m_pImage->CurrentState() : kNoState;
}

QRect CAllView::StateViewRect(const VIEWSTATE& state) {
    return CSBImage::StateViewRect(state);
}

bool CAllView::IsInsidePicture(const QPoint& pt) const {
    return pt.x() >= 0 && pt.x() < m_sizeExtent.width() && pt.y() >= 0 &&
           pt.y() < m_sizeExtent.height();
}

QPoint CAllView::ScrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CAllView::ResetView() {
    CancelDrag();
    m_levels.Clear();
    m_sizeExtent = QSize(0, 0);
    m_rcBand = QRect();
    m_ptSavedScroll = QPoint();
    SetScrollSizes(QSize(0, 0)); // no scroll bars
    viewport()->update();
}

void CAllView::TakePictureExtent() {
    // The display has the picture's size, also while its rows are still arriving.
    const QImage* pPicture = (m_pImage && m_pImage->Display()) ? m_pImage->Display() : nullptr;
    m_sizeExtent = pPicture ? pPicture->size() : QSize(0, 0);
    emit zoomTextChanged(m_pImage ? m_pImage->Zoom() : 0);
    SetScrollSizes(m_sizeExtent);
    viewport()->update();
}

void CAllView::UpdateExtent() {
    m_sizeExtent = StateViewRect(CurrentState()).size();
    // An open text box follows the zoom and the cut-out.
    if (m_pEdit)
        m_pEdit->Place();
    SetScrollSizes(m_sizeExtent);
    // A page still arriving has its final size already: the pane shows it from the start.
    if (m_pImage && (m_pImage->IsLoaded() || m_pImage->IsLoading()))
        emit showPaneValue(ID_PANE_PICTURE_SIZE, m_sizeExtent.width(), m_sizeExtent.height());
    else
        emit clearPane(ID_PANE_PICTURE_SIZE);
    viewport()->update();
}

void CAllView::SetScrollSizes(const QSize& sizeTotal) {
    m_sizeTotal = QSize(qMax(0, sizeTotal.width()), qMax(0, sizeTotal.height()));
    UpdateScrollBars();
}

void CAllView::UpdateScrollBars() {
    const QSize sizeClient = viewport()->size();
    // A page is a tenth of the total and a line a hundredth, but never more than what is seen
    // (a page) or a tenth of it (a line): at a high zoom the tenth of a long page would jump
    // over screens of it.
    m_sizePage = QSize(qMin(m_sizeTotal.width() / 10, qMax(0, sizeClient.width())),
                       qMin(m_sizeTotal.height() / 10, qMax(0, sizeClient.height())));
    m_sizeLine = QSize(qMin(m_sizeTotal.width() / 100, qMax(0, sizeClient.width()) / 10),
                       qMin(m_sizeTotal.height() / 100, qMax(0, sizeClient.height()) / 10));
    QScrollBar* pHorz = horizontalScrollBar();
    QScrollBar* pVert = verticalScrollBar();
    pHorz->setRange(0, qMax(0, m_sizeTotal.width() - sizeClient.width()));
    pVert->setRange(0, qMax(0, m_sizeTotal.height() - sizeClient.height()));
    // The thumb shows the visible share; page requests use the scroll view's page size.
    pHorz->setPageStep(qMax(1, sizeClient.width()));
    pVert->setPageStep(qMax(1, sizeClient.height()));
    pHorz->setSingleStep(qMax(1, m_sizeLine.width()));
    pVert->setSingleStep(qMax(1, m_sizeLine.height()));
}

void CAllView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void CAllView::ApplyZoom(int nNewZoom) {
    emit zoomTextChanged(nNewZoom);
    if (m_pImage)
        m_pImage->ApplyZoom(nNewZoom); // the page reports the new extent
    else
        UpdateExtent();
}

void CAllView::ZoomIn() {
    ApplyZoom(qMin(CurrentState().nZoom + 10, 1000));
}

void CAllView::ZoomOut() {
    ApplyZoom(qMax(CurrentState().nZoom - 10, 1));
}

void CAllView::SetZoom(int nPercent) {
    ApplyZoom(qBound(1, nPercent, 1000));
}

int CAllView::FitZoom() {
    const VIEWSTATE& state = CurrentState();
    const QRect rcCut = state.rcCut;
    if (rcCut.width() <= 0 || rcCut.height() <= 0)
        return state.nZoom; // nothing to fit
    const int W = width(), H = height();
    if (W <= 0 || H <= 0)
        return state.nZoom;
    qint64 nZoom;
    if (float(rcCut.height()) / float(rcCut.width()) < float(H) / float(W))
        nZoom = qint64(state.nCutZoom) * W / rcCut.width();
    else
        nZoom = qint64(state.nCutZoom) * H / rcCut.height();
    nZoom = qBound<qint64>(1, nZoom, qint64(INT_MAX / 2));
    ApplyZoom(int(nZoom));
    return int(nZoom);
}

void CAllView::ScrollBack() {
    ScrollToPosition(m_ptSavedScroll);
    viewport()->update();
}

void CAllView::ScrollToPosition(const QPoint& pt) {
    horizontalScrollBar()->setValue(pt.x());
    verticalScrollBar()->setValue(pt.y());
}

bool CAllView::OnScroll(unsigned int nScrollCode, int nPos) {
    const QPoint ptOld = ScrollPosition();
    const int x = NewScrollPos(nScrollCode & 0xFF, ptOld.x(), nPos, m_sizeLine.width(),
                               m_sizePage.width(), horizontalScrollBar()->maximum());
    const int y = NewScrollPos((nScrollCode >> 8) & 0xFF, ptOld.y(), nPos, m_sizeLine.height(),
                               m_sizePage.height(), verticalScrollBar()->maximum());
    ScrollToPosition(QPoint(x, y));
    return true;
}

void CAllView::OnScrollBarAction(Qt::Orientation orientation, int nAction) {
    unsigned int nCode;
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepSub:
        nCode = SB_LINEBACK;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        nCode = SB_LINEFORWARD;
        break;
    case QAbstractSlider::SliderPageStepSub:
        nCode = SB_PAGEBACK;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        nCode = SB_PAGEFORWARD;
        break;
    case QAbstractSlider::SliderToMinimum:
        nCode = SB_TOSTART;
        break;
    case QAbstractSlider::SliderToMaximum:
        nCode = SB_TOEND;
        break;
    default:
        return; // thumb drags go straight through
    }
    // The slider already moved by its own steps; put it where the scroll codes say.
    QScrollBar* pBar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const bool bHorz = orientation == Qt::Horizontal;
    const int nPos =
        NewScrollPos(nCode, pBar->value(), 0, bHorz ? m_sizeLine.width() : m_sizeLine.height(),
                     bHorz ? m_sizePage.width() : m_sizePage.height(), pBar->maximum());
    pBar->setSliderPosition(nPos);
}

void CAllView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // Shapes keep logical coordinates: they follow the picture by themselves; the edit window
    // of a text box is a child window and is put back over its box.
    if (m_pEdit)
        m_pEdit->Place();
    viewport()->update();
}

void CAllView::wheelEvent(QWheelEvent* pEvent) {
    const QSize sizeClient = viewport()->size();
    const bool bVertical =
        m_sizeExtent.width() < sizeClient.width() || sizeClient.height() < m_sizeExtent.height();
    QScrollBar* pBar = bVertical ? verticalScrollBar() : horizontalScrollBar();
    pEvent->accept();
    if (pBar->maximum() <= 0)
        return; // no scroll bar in that direction
    const QPoint ptAngle = pEvent->angleDelta();
    const int nDelta = ptAngle.y() != 0 ? ptAngle.y() : ptAngle.x();
    pBar->setValue(int(qBound<qint64>(0, qint64(pBar->value()) - nDelta, qint64(pBar->maximum()))));
}

bool CAllView::focusNextPrevChild(bool bNext) {
    // Not for a child's Tab (the text box being typed in).
    QWidget* pFocus = QApplication::focusWidget();
    if (!(pFocus && isAncestorOf(pFocus)) && m_pImage && !m_pDragTool)
        if (CPageTool* pTool = ActiveTool(); pTool && pTool->TabStep(*m_pImage, bNext))
            return true;
    return QAbstractScrollArea::focusNextPrevChild(bNext);
}

void CAllView::keyPressEvent(QKeyEvent* pEvent) {
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    const int nKey = pEvent->key();
    // The current tool first (the range tool's keyboard band), unless the mouse is dragging.
    if (CPageTool* pTool = ActiveTool();
        pTool && !m_pDragTool && pTool->Key(*m_pImage, nKey, mods)) {
        pEvent->accept();
        return;
    }
    // Shift+F10 opens what the menu key opens, as on other desktops.
    if (nKey == Qt::Key_F10 && (mods & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, KeyboardMenuPoint(),
                                    viewport()->mapToGlobal(KeyboardMenuPoint()));
        contextMenuEvent(&menuEvent);
        pEvent->accept();
        return;
    }
    // Ctrl+Shift+X cuts the page out to the range selection: the keyboard's way to a cut-out
    // (Shift+arrows and Enter make the selection).
    if (nKey == Qt::Key_X && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        if (m_pImage && m_pImage->IsLoaded() && m_pImage->Picture() && m_pImage->Annotate() &&
            m_pImage->Tool() == TOOL_RANGE && !m_pImage->Selection().IsEmpty())
            m_pImage->PushCutout(m_pImage->Selection().NormalizedRect());
        pEvent->accept();
        return;
    }
    if (mods & Qt::ControlModifier) {
        if (nKey == Qt::Key_Y)
            emit sendCommand(ID_SHAPE_REDO);
        else if (nKey == Qt::Key_Z)
            emit sendCommand(ID_SHAPE_UNDO);
        else if (nKey == Qt::Key_C)
            emit sendCommand(ID_RANGE_COPY); // copies the range, as the menu command does
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    const bool bAnnotate = m_pImage && m_pImage->Annotate();
    if (nKey == Qt::Key_Delete) {
        if (bAnnotate)
            emit sendCommand(m_pImage->Tool() == TOOL_RANGE ? ID_RANGE_ERASE : ID_SHAPE_DELETE);
    } else if (nKey == Qt::Key_F5) {
        emit sendCommand(ID_VIEW_STEP_BACK);
    } else if (nKey == Qt::Key_F6) {
        emit sendCommand(ID_VIEW_STEP_FORWARD);
    } else if (nKey == Qt::Key_Plus) {
        emit sendCommand(ID_ZOOM_IN);
    } else if (nKey == Qt::Key_Minus &&
               (!(mods & Qt::ShiftModifier) || (mods & Qt::KeypadModifier))) {
        emit sendCommand(ID_ZOOM_OUT);
    }
    // Arrow keys scroll one line where there is a scroll bar; Home and End go to the top and
    // the bottom.
    switch (nKey) {
    case Qt::Key_Home:
        OnScroll(ScrollCode(SB_NONE, SB_TOSTART), 0);
        pEvent->accept();
        return;
    case Qt::Key_End:
        OnScroll(ScrollCode(SB_NONE, SB_TOEND), 0);
        pEvent->accept();
        return;
    case Qt::Key_Up:
        if (verticalScrollBar()->maximum() > 0)
            OnScroll(ScrollCode(SB_NONE, SB_LINEBACK), 0);
        pEvent->accept();
        return;
    case Qt::Key_Down:
        if (verticalScrollBar()->maximum() > 0)
            OnScroll(ScrollCode(SB_NONE, SB_LINEFORWARD), 0);
        pEvent->accept();
        return;
    case Qt::Key_Left:
        if (horizontalScrollBar()->maximum() > 0)
            OnScroll(ScrollCode(SB_LINEBACK, SB_NONE), 0);
        pEvent->accept();
        return;
    case Qt::Key_Right:
        if (horizontalScrollBar()->maximum() > 0)
            OnScroll(ScrollCode(SB_LINEFORWARD, SB_NONE), 0);
        pEvent->accept();
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(pEvent);
}

void CAllView::RenderClient(QImage& image, const QRect& rcDirty, qreal dRatio) {
    const QSize sizeClient = viewport()->size();
    const QPoint ptOrigin = ScrollPosition();
    if (!(dRatio > 0))
        dRatio = viewport()->devicePixelRatioF();
    // On a high-density screen the picture has the screen's pixels, not logical ones doubled;
    // the painter keeps logical coordinates.
    const QSize sizeDevice = dRatio == 1.0 ? sizeClient
                                           : QSize(int(std::ceil(sizeClient.width() * dRatio)),
                                                   int(std::ceil(sizeClient.height() * dRatio)));
    const bool bSame = image.size() == sizeDevice && image.format() == QImage::Format_RGB32 &&
                       image.devicePixelRatio() == dRatio;
    // Only the dirty part is painted again while the image still shows the same scroll
    // position; anything else repaints it all.
    const bool bPart = !rcDirty.isEmpty() && bSame && ptOrigin == m_ptOrigin;
    if (!bSame) {
        image = QImage(sizeDevice, QImage::Format_RGB32);
        image.setDevicePixelRatio(dRatio);
    }
    if (image.isNull())
        return;
    m_ptOrigin = ptOrigin;
    QPainter dc(&image);
    if (bPart)
        dc.setClipRect(rcDirty);
    if (!m_pImage) {
        dc.fillRect(image.rect(), QColor(128, 128, 128));
        return;
    }
    // Made once per display picture (and remade after it changes), in the background; not
    // from a picture whose rows are still being written.
    if (m_pImage->Display() && !m_pImage->IsLoading())
        m_levels.Build(*m_pImage->Display(), m_pImage->DisplayGeneration());
    CPageRenderer::PaintView(dc, *m_pImage, sizeClient, m_ptOrigin, m_pSelfPainted, &m_levels);
    // Rubber bands and the shape being drawn lie over the page.
    if (const CPageTool* pTool = m_pDragTool ? m_pDragTool : ActiveTool())
        pTool->PaintOverlay(dc, m_ptOrigin);
    if (IsLoadHintShown())
        PaintLoadHint(dc);
}

void CAllView::paintEvent(QPaintEvent* pEvent) {
    const QRect rcDirty = pEvent->rect();
    const bool bAll = rcDirty.contains(viewport()->rect()) || !m_bBackValid;
    const qreal dRatio = viewport()->devicePixelRatioF();
    // At a fractional ratio a logical rectangle's edges fall inside device pixels: a pixel more
    // all round is painted so those pixels are whole.
    const QRect rcPaint = bAll                           ? QRect()
                          : dRatio == std::floor(dRatio) ? rcDirty
                                                         : rcDirty.adjusted(-1, -1, 1, 1);
    RenderClient(m_imgBack, rcPaint, dRatio);
    m_bBackValid = true;
    QPainter dc(viewport());
    if (bAll || dRatio != 1.0)
        dc.drawImage(0, 0, m_imgBack); // the painter is clipped to what needs painting
    else
        dc.drawImage(rcDirty.topLeft(), m_imgBack, rcDirty);
}

void CAllView::EnsureVisible(const QRect& rc) {
    const QPoint ptScroll = ScrollPosition();
    const QSize size = viewport()->size();
    const auto axis = [](int nPos, int nLow, int nHigh, int nView) {
        if (nHigh > nPos + nView)
            nPos = nHigh - nView;
        return qMin(nPos, nLow);
    };
    ScrollToPosition(QPoint(axis(ptScroll.x(), rc.left(), RectRight(rc), size.width()),
                            axis(ptScroll.y(), rc.top(), RectBottom(rc), size.height())));
}

void CAllView::RepaintLogical(const QRect& rc) {
    if (rc.isEmpty())
        viewport()->update();
    else
        viewport()->update(rc.translated(-ScrollPosition()));
}

QCursor CAllView::CursorForPoint(const QPoint& ptWindow) const {
    if (!m_pImage)
        return QCursor(Qt::ArrowCursor);
    const QPoint pt = ptWindow + ScrollPosition();
    const QRect rcView = StateViewRect(CurrentState());
    const bool bInside = pt.x() >= rcView.left() && pt.x() <= RectRight(rcView) &&
                         pt.y() >= rcView.top() && pt.y() <= RectBottom(rcView);
    if (!bInside)
        return QCursor(Qt::ArrowCursor);
    if (!m_pImage->Annotate())
        return m_curDraw; // cut-out mode over the picture
    switch (m_pImage->Tool()) {
    case TOOL_SELECT:
        // The first visible shape whose frame is under the point gives its move or resize
        // cursor.
        for (const auto& pEntry : m_pImage->Shapes()) {
            const int nHit = ShapeHit(*pEntry, pt);
            if (nHit != CRectTracker::hitNothing)
                return CursorForHit(nHit);
        }
        return QCursor(Qt::ArrowCursor);
    case TOOL_ARROW:
    case TOOL_TEXTBOX:
        return m_curDraw;
    case TOOL_RANGE: {
        const CSelectionRect& sel = m_pImage->Selection();
        if (sel.IsEmpty())
            return m_curDraw;
        // The selection is kept in logical coordinates; hit-test it where it is on screen.
        CRectTracker tracker(sel.m_rect.translated(-ScrollPosition()), sel.m_nStyle);
        const int nHit = tracker.HitTest(ptWindow);
        return nHit == CRectTracker::hitNothing ? m_curDraw : CursorForHit(nHit);
    }
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

QCursor CAllView::CursorForHit(int nHit) const {
    switch (nHit) {
    case CRectTracker::hitTopLeft:
    case CRectTracker::hitBottomRight:
        return m_curSizeNWSE;
    case CRectTracker::hitTopRight:
    case CRectTracker::hitBottomLeft:
        return m_curSizeNESW;
    case CRectTracker::hitTop:
    case CRectTracker::hitBottom:
        return m_curSizeNS;
    case CRectTracker::hitRight:
    case CRectTracker::hitLeft:
        return m_curSizeWE;
    default:
        return m_curMove;
    }
}

void CAllView::UpdateViewportCursor(const QPoint& ptWindow) {
    viewport()->setCursor(CursorForPoint(ptWindow));
}

bool CAllView::viewportEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::Enter)
        UpdateViewportCursor(viewport()->mapFromGlobal(QCursor::pos()));
    return QAbstractScrollArea::viewportEvent(pEvent);
}

void CAllView::mousePressEvent(QMouseEvent* pEvent) {
    setFocus(Qt::MouseFocusReason);
    if (pEvent->button() != Qt::LeftButton || !m_pImage || m_pDragTool) {
        QAbstractScrollArea::mousePressEvent(pEvent);
        return;
    }
    const CToolEvent event = ToolEvent(pEvent->position().toPoint(), pEvent->modifiers());
    // A press anywhere ends every selection of shapes.
    m_pImage->DeselectAll();
    // A page whose rows are still arriving is only looked at.
    if (!IsInsidePicture(event.ptLogical) || m_pImage->IsLoading()) {
        QAbstractScrollArea::mousePressEvent(pEvent);
        return;
    }
    // A press on a painted text box opens it (the range tool and cut-out mode keep the press).
    if (m_pImage->Annotate() && m_pImage->Tool() != TOOL_RANGE) {
        if (CTextBox* pBox = TextBoxToActivate(event.ptLogical)) {
            ActivateTextBox(pBox);
            if (m_pEdit) {
                m_bForwardToEdit = true;
                m_pEdit->TakePress(m_pEdit->mapFrom(viewport(), event.ptWindow), event.modifiers);
            }
            pEvent->accept();
            return;
        }
        DeactivateTextBox();
    }
    CPageTool* pTool = ActiveTool();
    if (pTool && pTool->Press(*m_pImage, event)) {
        m_pDragTool = pTool;
        pTool->Move(*m_pImage, event);
        pEvent->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(pEvent);
}

void CAllView::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint ptWindow = pEvent->position().toPoint();
    UpdateViewportCursor(ptWindow);
    const QPoint pt = WindowToLogical(ptWindow);
    const bool bInside = IsInsidePicture(pt);
    if (bInside && !m_pDragTool && m_pImage && m_pImage->IsReady())
        emit showPaneValue(ID_PANE_POSITION, pt.x(), pt.y());
    if (m_bForwardToEdit && m_pEdit) {
        m_pEdit->TakeMove(m_pEdit->mapFrom(viewport(), ptWindow), pEvent->modifiers());
    } else if (m_pDragTool && m_pImage) {
        // A drag stays on the picture: off it, the tool gets the nearest point on it (the
        // pointer itself is left where it is, which some desktops would not allow anyway).
        const QPoint ptOn = bInside ? pt
                                    : QPoint(qBound(0, pt.x(), qMax(0, m_sizeExtent.width() - 1)),
                                             qBound(0, pt.y(), qMax(0, m_sizeExtent.height() - 1)));
        m_pDragTool->Move(*m_pImage, ToolEvent(LogicalToWindow(ptOn), pEvent->modifiers()));
    }
    QAbstractScrollArea::mouseMoveEvent(pEvent);
}

void CAllView::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::LeftButton && m_bForwardToEdit) {
        m_bForwardToEdit = false;
        if (m_pEdit)
            m_pEdit->TakeRelease(m_pEdit->mapFrom(viewport(), pEvent->position().toPoint()),
                                 pEvent->modifiers());
        pEvent->accept();
        return;
    }
    if (pEvent->button() == Qt::LeftButton && m_pDragTool && m_pImage) {
        CPageTool* pTool = m_pDragTool;
        m_pDragTool = nullptr;
        const QPoint ptWindow = pEvent->position().toPoint();
        pTool->Release(*m_pImage, ToolEvent(ptWindow, pEvent->modifiers()));
        emit clearPane(ID_PANE_RANGE_SIZE);
        pEvent->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(pEvent);
}

CToolEvent CAllView::ToolEvent(const QPoint& ptWindow, Qt::KeyboardModifiers modifiers) const {
    const QPoint ptLogical = WindowToLogical(ptWindow);
    return CToolEvent{ptLogical, ptWindow, modifiers,
                      m_pImage ? m_pImage->ViewToPicture(ptLogical) : ptLogical};
}

void CAllView::ClearSelection() {
    if (m_pImage)
        m_pImage->ClearSelection();
}

void CAllView::StepBack() {
    if (m_pImage)
        m_pImage->StepBack();
}

void CAllView::StepForward() {
    if (m_pImage)
        m_pImage->StepForward();
}

void CAllView::CopyRange() {
    if (!m_pImage)
        return;
    const QImage range = m_pImage->RangeImage();
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (range.isNull() || !pClipboard)
        return;
    pClipboard->setImage(range);
}

void CAllView::EraseRange() {
    if (!m_pImage)
        return;
    m_pImage->EraseRange();
    viewport()->repaint();
}

bool CAllView::IsPicturePopupPoint(const QPoint& ptWindow) const {
    if (!m_pImage || !m_pImage->Annotate() || m_pImage->Tool() != TOOL_RANGE ||
        m_pImage->Selection().IsEmpty())
        return false;
    return m_pImage->Selection().NormalizedRect().contains(WindowToLogical(ptWindow));
}

QPoint CAllView::KeyboardMenuPoint() const {
    // The middle of the range selection where it is in sight, else of the page shown.
    const QRect rcClient = viewport()->rect();
    if (m_pImage && !m_pImage->Selection().IsEmpty()) {
        const QRect rcSelection =
            m_pImage->Selection().NormalizedRect().translated(-ScrollPosition()) & rcClient;
        if (!rcSelection.isEmpty())
            return rcSelection.center();
    }
    return rcClient.center();
}

void CAllView::contextMenuEvent(QContextMenuEvent* pEvent) {
    pEvent->accept();
    // From the keyboard (the menu key, Shift+F10) the menu is for the selection wherever the
    // point Qt chose lies.
    const QPoint pt =
        pEvent->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPoint() : pEvent->pos();
    if (!IsPicturePopupPoint(pt))
        return;
    // Menu 210 "Picture Popup": its one item erases the range.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("Picture Popup"));
    QAction* pErase = menu.addAction(QStringLiteral("選択された範囲の消去"));
    pErase->setData(ID_RANGE_ERASE);
    if (menu.exec(viewport()->mapToGlobal(pt)) == pErase)
        emit sendCommand(ID_RANGE_ERASE);
}
