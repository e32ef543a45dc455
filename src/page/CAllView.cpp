/*
 * Shows one page picture in a scroll area. PrepareDisplay turns the loaded picture into a 32-bit
 * display kept on a bitmap stack, and each paint draws the current view state's part of that
 * display, the range selection and the shapes into a reused off-screen image before copying it to
 * the viewport. Zoom changes rescale the current state's view rectangle and go through
 * UpdateExtent, which sets the scroll sizes. Bar clicks and keys both step through NewScrollPos,
 * so they share one line size and one page size.
 */
#include "page/CAllView.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "controls/SharedFont.h"
#include "page/CPictureCodec.h"
#include "page/CSBImage.h"
#include "page/PageCursors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <climits>

namespace {

// Shown both when CPictureCodec::IsTooLarge refuses the size and when making the display picture
// yields a null image.
const char* const kTooLarge = "画像が大き過ぎるため作成に失敗しました。";
// Fills every part of the client area that the picture does not cover.
const QColor kGreyField(128, 128, 128);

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

// Example: ScrollCode(SB_NONE, SB_LINEBACK) = 0xFF | (0 << 8) = 0x00FF, which scrolls up one line
// and leaves the horizontal position alone.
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

} // namespace

// Mouse tracking lets the cursor and the position pane follow the mouse while no button is held.
// The cursors are built once here and then reused.
CAllView::CAllView(QWidget* pParent) : QAbstractScrollArea(pParent) {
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
    // Puts all view state, bitmaps and scroll sizes into their empty starting values.
    ResetView();
}

CAllView::~CAllView() {
    FreeBitmaps();
}

VIEWSTATE& CAllView::CurrentState() {
    // The index comes from the picture and is clamped to 0..999, so a stray value reads the first
    // or last state instead of leaving the array. Without a picture, state 0 is used.
    const int nIndex = m_pImage ? qBound(0, m_pImage->m_nViewState, VIEWSTATE_COUNT - 1) : 0;
    return m_states[size_t(nIndex)];
}

const VIEWSTATE& CAllView::CurrentState() const {
    const int nIndex = m_pImage ? qBound(0, m_pImage->m_nViewState, VIEWSTATE_COUNT - 1) : 0;
    return m_states[size_t(nIndex)];
}

QRect CAllView::StateViewRect(const VIEWSTATE& state) {
    // At the zoom where the cut-out was made, its rectangle is what is shown; at any other zoom,
    // rcView is shown.
    return state.nZoom == state.nCutZoom ? state.rcCut : state.rcView;
}

QPoint CAllView::ScrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Leaves the stack empty, with top -1, count 0 and no display, which is the state BitmapBack and
// BitmapForward treat as having nothing to step to.
void CAllView::FreeBitmaps() {
    for (auto& pBitmap : m_bitmaps)
        pBitmap.reset();
    m_pDisplay = nullptr;
    m_nBitmapTop = -1;
    m_nBitmapCount = 0;
}

void CAllView::ResetView() {
    m_sizeExtent = QSize(0, 0);
    m_states.fill(VIEWSTATE());
    m_nTopState = 0;
    FreeBitmaps();
    m_pPrintPicture.reset();
    m_rcBand = QRect();
    m_rcCutout = QRect();
    m_ptCutStart = m_ptCutPrev = m_ptCutCur = QPoint();
    m_pNewStroke = nullptr;
    m_pNewArrow = nullptr;
    m_pNewTextBox = nullptr;
    m_ptLastPen = QPoint();
    m_nAxisLock = 0;
    m_pActiveTextBox = nullptr;
    m_ptSavedScroll = QPoint();
    // With a total of 0 x 0, both scroll ranges become 0.
    SetScrollSizes(QSize(0, 0)); // no scroll bars
    viewport()->update();
}

bool CAllView::PrepareDisplay() {
    VIEWSTATE& state0 = m_states[0];
    // State 0 and the picture's state index are reset before any check, so a failed call leaves no
    // display and a blank first state.
    state0 = VIEWSTATE();
    m_nTopState = 0;
    if (m_pImage)
        m_pImage->m_nViewState = 0;
    FreeBitmaps();

    if (!m_pImage || !m_pImage->m_pPicture)
        return false;
    const QImage& picture = *m_pImage->m_pPicture;
    const int nWidth = picture.width(), nHeight = picture.height();
    if (nWidth == 0 || nHeight == 0)
        return false;
    if (CPictureCodec::IsTooLarge(nWidth, nHeight)) {
        CPrompt::Error(this, QString::fromUtf8(kTooLarge));
        return false;
    }

    // The display starts as the picture itself: a 32-bit picture is shared, not copied, until
    // a range edit writes into the display.
    QImage display;
    if (picture.format() == QImage::Format_RGB32) {
        display = picture;
    } else if (picture.hasAlphaChannel()) {
        // A picture with alpha is drawn over black, so its transparent pixels show as black.
        display = QImage(nWidth, nHeight, QImage::Format_RGB32);
        if (!display.isNull()) {
            display.fill(Qt::black);
            QPainter dc(&display);
            dc.drawImage(0, 0, picture);
        }
    } else {
        display = picture.convertToFormat(QImage::Format_RGB32);
    }
    // A null result here means the pixel buffer could not be allocated, so the too-large message
    // is shown as well.
    if (display.isNull()) {
        CPrompt::Error(this, QString::fromUtf8(kTooLarge));
        return false;
    }
    m_bitmaps[0] = std::make_unique<QImage>(std::move(display));
    m_pDisplay = m_bitmaps[0].get();
    m_nBitmapTop = 0;
    m_nBitmapCount = 1;

    // Source, view and cut rectangles all start as the whole picture at 100 %.
    state0.rcSource = state0.rcView = state0.rcCut = QRect(0, 0, nWidth, nHeight);
    state0.nZoom = 100;
    emit showPaneValue(ID_PANE_PICTURE_SIZE, nWidth, nHeight);
    return true;
}

void CAllView::TakePictureExtent() {
    const QImage* pPicture =
        (m_pImage && m_pImage->m_pPicture) ? m_pImage->m_pPicture.get() : nullptr;
    m_sizeExtent = pPicture ? pPicture->size() : QSize(0, 0);
    // A picture with a zero width or height gets zoom 0, which the zoom box shows as empty.
    const int nZoom = (m_sizeExtent.width() != 0 && m_sizeExtent.height() != 0) ? 100 : 0;
    if (m_pImage)
        m_pImage->m_nZoom = nZoom;
    emit zoomTextChanged(nZoom);
    SetScrollSizes(m_sizeExtent);
    viewport()->update();
}

void CAllView::UpdateExtent() {
    m_sizeExtent = StateViewRect(CurrentState()).size();
    SetScrollSizes(m_sizeExtent);
    // The picture-size pane shows a value only once the picture is loaded; otherwise it is
    // cleared.
    if (m_pImage && m_pImage->m_bLoaded)
        emit showPaneValue(ID_PANE_PICTURE_SIZE, m_sizeExtent.width(), m_sizeExtent.height());
    else
        emit clearPane(ID_PANE_PICTURE_SIZE);
    viewport()->update();
}

void CAllView::SetScrollSizes(const QSize& sizeTotal) {
    // Negative sizes are clamped to 0.
    m_sizeTotal = QSize(qMax(0, sizeTotal.width()), qMax(0, sizeTotal.height()));
    // The scroll view's defaults: a page is a tenth of the total, a line a tenth of a page.
    m_sizePage = QSize(m_sizeTotal.width() / 10, m_sizeTotal.height() / 10);
    m_sizeLine = QSize(m_sizePage.width() / 10, m_sizePage.height() / 10);
    UpdateScrollBars();
}

void CAllView::UpdateScrollBars() {
    const QSize sizeClient = viewport()->size();
    QScrollBar* pHorz = horizontalScrollBar();
    QScrollBar* pVert = verticalScrollBar();
    // The range is what does not fit in the viewport. Example: a page 5000 tall in a 600-high
    // viewport gives a vertical maximum of 4400; a page smaller than the viewport gives 0 and no
    // scrolling.
    pHorz->setRange(0, qMax(0, m_sizeTotal.width() - sizeClient.width()));
    pVert->setRange(0, qMax(0, m_sizeTotal.height() - sizeClient.height()));
    // The thumb shows the visible share; page requests use the scroll view's page size.
    pHorz->setPageStep(qMax(1, sizeClient.width()));
    pVert->setPageStep(qMax(1, sizeClient.height()));
    // Steps are kept at least 1, because a total under 100 pixels gives a line of 0.
    pHorz->setSingleStep(qMax(1, m_sizeLine.width()));
    pVert->setSingleStep(qMax(1, m_sizeLine.height()));
}

void CAllView::resizeEvent(QResizeEvent* pEvent) {
    QAbstractScrollArea::resizeEvent(pEvent);
    UpdateScrollBars();
}

void CAllView::ApplyZoom(int nNewZoom) {
    VIEWSTATE& state = CurrentState();
    const int nOld = state.nZoom;
    // When the old zoom is 0, rescaling would divide by zero, so the state just takes the new
    // percent. Example: rcView 800 wide at 100 % becomes 880 at 110 %. Sizes are capped at INT_MAX
    // / 2, and the left and top stay where they were.
    if (nNewZoom != nOld && nOld != 0) {
        // 64-bit products: a long page at 1000 % would overflow 32 bits.
        const QRect rc = state.rcView;
        const qint64 nWidth = qint64(nNewZoom) * rc.width() / nOld;
        const qint64 nHeight = qint64(nNewZoom) * rc.height() / nOld;
        state.rcView = QRect(rc.left(), rc.top(), int(qMin<qint64>(nWidth, INT_MAX / 2)),
                             int(qMin<qint64>(nHeight, INT_MAX / 2)));
    }
    state.nZoom = nNewZoom;
    if (m_pImage)
        m_pImage->m_nZoom = nNewZoom;
    emit zoomTextChanged(nNewZoom);
    UpdateExtent();
}

void CAllView::ZoomIn() {
    // Steps of 10 %, never above 1000 %. ZoomOut steps down but never below 1 %.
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
    // The widget's outer size is used here, not the viewport's.
    const int W = width(), H = height();
    if (W <= 0 || H <= 0)
        return state.nZoom;
    qint64 nZoom;
    // The fit is set by whichever side runs out first. Example: a cut-out of 800 x 2000 at cut
    // zoom 100 in a 1000 x 600 widget has 2.5 against 0.6, so the height decides: 100 * 600 / 2000
    // = 30 %.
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
    // Both axes receive the same nPos as their thumb position; only their codes differ.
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
        // The mapped actions are replaced by this view's own line and page sizes. Example: on a
        // page 5000 tall, a page click moves 500 (a tenth of the total), not the 600-pixel
        // viewport height.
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

void CAllView::scrollContentsBy(int dx, int dy) {
    // Shape trackers are kept in window coordinates: they move against the scroll.
    MoveShapeTrackers(-dx, -dy);
    viewport()->update();
}

void CAllView::MoveShapeTrackers(int dx, int dy) {
    if (!m_pImage || (dx == 0 && dy == 0))
        return;
    for (const auto& pStroke : m_pImage->m_strokes)
        pStroke->Scroll(dx, dy);
    for (const auto& pArrow : m_pImage->m_arrows)
        pArrow->Scroll(dx, dy);
}

void CAllView::wheelEvent(QWheelEvent* pEvent) {
    const QSize sizeClient = viewport()->size();
    // The vertical bar is used when the page is narrower or taller than the viewport; otherwise
    // the horizontal bar is used.
    const bool bVertical =
        m_sizeExtent.width() < sizeClient.width() || sizeClient.height() < m_sizeExtent.height();
    QScrollBar* pBar = bVertical ? verticalScrollBar() : horizontalScrollBar();
    pEvent->accept();
    if (pBar->maximum() <= 0)
        return; // no scroll bar in that direction
    const QPoint ptAngle = pEvent->angleDelta();
    const int nDelta = ptAngle.y() != 0 ? ptAngle.y() : ptAngle.x();
    // Wheel up, a positive delta, lowers the value. Example: value 300 and a notch of 120 give
    // 180; the result is kept inside 0..maximum.
    pBar->setValue(int(qBound<qint64>(0, qint64(pBar->value()) - nDelta, qint64(pBar->maximum()))));
}

void CAllView::keyPressEvent(QKeyEvent* pEvent) {
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    const int nKey = pEvent->key();
    // Ctrl combinations send undo or redo and then still go to the base class, so they never reach
    // the keys below.
    if (mods & Qt::ControlModifier) {
        if (nKey == Qt::Key_Y)
            emit sendCommand(ID_SHAPE_REDO);
        else if (nKey == Qt::Key_Z)
            emit sendCommand(ID_SHAPE_UNDO);
        QAbstractScrollArea::keyPressEvent(pEvent);
        return;
    }
    const bool bAnnotate = m_pImage && m_pImage->m_bAnnotate;
    // Delete acts only in annotate mode: the range tool erases the range, and the other tools
    // delete the shape.
    if (nKey == Qt::Key_Delete) {
        if (bAnnotate)
            emit sendCommand(m_pImage->m_nTool == TOOL_RANGE ? ID_RANGE_ERASE : ID_SHAPE_DELETE);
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
    // Arrow keys scroll one line where there is a scroll bar.
    switch (nKey) {
    // Arrow keys are accepted even without a scroll bar, so the base class does not scroll the
    // page by its own step.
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

void CAllView::DrawViewState(QPainter& dc, const VIEWSTATE& state, const QRect& rcClient,
                             const QRect& rcVisible) {
    if (!m_pDisplay)
        return;
    const QRect rcView = StateViewRect(state);
    const QRect& rcSource = state.rcSource;
    if (rcView.isEmpty() || rcSource.isEmpty() || state.nZoom <= 0)
        return;
    // With an empty client rectangle, the whole view rectangle is drawn from the whole source.
    if (rcClient.isEmpty()) {
        dc.drawImage(QRectF(rcView), *m_pDisplay, QRectF(rcSource));
        return;
    }
    const QRect rcDest = rcView & rcClient;
    const QRect rcShown = rcView & rcVisible;
    if (rcDest.isEmpty() || rcShown.isEmpty())
        return;
    // Only the visible part of the source is stretched.
    const float f = 100.0f / float(state.nZoom);
    const int nLeft = rcSource.left() + int(f * float(rcShown.left()));
    const int nRight = rcSource.left() + int(f * float(RectRight(rcShown)));
    const int nTop = rcSource.top() + int(f * float(rcShown.top()));
    const int nBottom = rcSource.top() + int(f * float(RectBottom(rcShown)));
    const QRect rcFrom = RectFromEdges(nLeft, nTop, nRight, nBottom);
    if (rcFrom.isEmpty())
        return;
    // At equal sizes the pixels are copied unscaled; otherwise they are stretched into the
    // destination.
    if (rcFrom.size() == rcDest.size())
        dc.drawImage(rcDest.topLeft(), *m_pDisplay, rcFrom);
    else
        dc.drawImage(QRectF(rcDest), *m_pDisplay, QRectF(rcFrom));
}

void CAllView::RenderClient(QImage& image) {
    const QSize sizeClient = viewport()->size();
    // The off-screen image is made again only when the viewport size or its format changes.
    if (image.size() != sizeClient || image.format() != QImage::Format_RGB32)
        image = QImage(sizeClient, QImage::Format_RGB32);
    if (image.isNull())
        return;
    // The scroll position is stored per paint so the selection and the new stroke can be turned
    // from logical into window coordinates.
    m_ptOrigin = ScrollPosition();
    image.fill(kGreyField);
    QPainter dc(&image);
    const QRect rcClient(QPoint(0, 0), sizeClient);
    if (m_pImage && m_pDisplay)
        DrawViewState(dc, CurrentState(), rcClient, rcClient.translated(m_ptOrigin));
    if (!m_pImage)
        return;
    if (m_pImage->m_nTool == TOOL_RANGE && !m_pImage->m_selection.IsEmpty()) {
        const CSelectionRect& sel = m_pImage->m_selection;
        const QRect rc = sel.m_rect.translated(-m_ptOrigin);
        if (sel.m_pLifted)
            dc.drawImage(QRectF(rc), *sel.m_pLifted);
        dc.save();
        dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // The frame is shrunk by one pixel on the right and bottom so the dotted line falls inside
        // the selection.
        dc.drawRect(rc.adjusted(0, 0, -1, -1));
        dc.restore();
    }
    // Shapes keep window coordinates; they are drawn where they sit on the screen.
    dc.setFont(GetSharedUiFont());
    for (const auto& pEntry : m_pImage->m_shapes) {
        switch (pEntry->nType) {
        case SHAPE_STROKE:
            static_cast<const CStroke*>(pEntry->pShape)->Draw(dc, QPoint(0, 0), 0, 0, false);
            break;
        case SHAPE_ARROW:
            static_cast<const CArrow*>(pEntry->pShape)->Draw(dc, QPoint(0, 0), false, 0, 0, false);
            break;
        case SHAPE_TEXTBOX: {
            const auto* pBox = static_cast<const CTextBox*>(pEntry->pShape);
            // A text box whose editor is showing is not drawn, so the editor widget stays visible.
            if (!pBox->m_pEdit || !pBox->m_pEdit->isVisible())
                pBox->Render(dc, QPoint(0, 0), false, 0, 0, true);
            break;
        }
        default:
            break;
        }
    }
    // The stroke being drawn is offset by the negative scroll position.
    if (m_pNewStroke)
        m_pNewStroke->Draw(dc, QPoint(0, 0), -m_ptOrigin.x(), -m_ptOrigin.y(), false);
}

void CAllView::paintEvent(QPaintEvent* /*pEvent*/) {
    // Paints go through the reused image, which covers every pixel and matches the opaque-paint
    // attribute set in the constructor.
    RenderClient(m_imgBack);
    QPainter dc(viewport());
    dc.drawImage(0, 0, m_imgBack);
}

bool CAllView::RenderAnnotated(const QPoint& ptWindowToLogical, const QImage& source,
                               std::unique_ptr<QImage>& pOutput, int dx, int dy) {
    // The output is cleared first, so a false return always leaves it null.
    pOutput.reset();
    if (source.isNull())
        return false;
    // A 32-bit source is shared rather than converted, which the constBits comparison below
    // detects.
    pOutput = std::make_unique<QImage>(source.format() == QImage::Format_RGB32
                                           ? source
                                           : source.convertToFormat(QImage::Format_RGB32));
    if (pOutput->isNull())
        return false;
    if (!m_pImage)
        return true;
    bool bAnyVisible = false;
    for (const auto& pEntry : m_pImage->m_shapes) {
        const void* p = pEntry->pShape;
        if ((pEntry->nType == SHAPE_STROKE && static_cast<const CStroke*>(p)->m_bVisible) ||
            (pEntry->nType == SHAPE_ARROW && static_cast<const CArrow*>(p)->m_bVisible) ||
            (pEntry->nType == SHAPE_TEXTBOX && static_cast<const CTextBox*>(p)->m_bVisible))
            bAnyVisible = true;
    }
    if (!bAnyVisible)
        return true; // the output shares the source's pixels
    // The shapes go into a copy of their own; the display stays as it is.
    if (pOutput->constBits() == source.constBits())
        *pOutput = CPictureCodec::CopyPicture(*pOutput);
    // A failed copy gives false and a null picture in the output.
    if (pOutput->isNull())
        return false;
    QPainter dc(pOutput.get());
    dc.setFont(GetSharedUiFont());
    for (const auto& pEntry : m_pImage->m_shapes) {
        switch (pEntry->nType) {
        case SHAPE_STROKE:
            // Shapes get ptWindowToLogical and the extra offset, so they land on the picture
            // instead of the screen.
            static_cast<const CStroke*>(pEntry->pShape)->Draw(dc, ptWindowToLogical, dx, dy, true);
            break;
        case SHAPE_ARROW:
            static_cast<const CArrow*>(pEntry->pShape)
                ->Draw(dc, ptWindowToLogical, false, dx, dy, true);
            break;
        case SHAPE_TEXTBOX:
            static_cast<const CTextBox*>(pEntry->pShape)
                ->Render(dc, ptWindowToLogical, false, dx, dy, true);
            break;
        default:
            break;
        }
    }
    return true;
}

QCursor CAllView::CursorForPoint(const QPoint& ptWindow) const {
    if (!m_pImage)
        return QCursor(Qt::ArrowCursor);
    // Turned into logical coordinates so it can be tested against the view rectangle.
    const QPoint pt = ptWindow + ScrollPosition();
    const QRect rcView = StateViewRect(CurrentState());
    const bool bInside = pt.x() >= rcView.left() && pt.x() <= RectRight(rcView) &&
                         pt.y() >= rcView.top() && pt.y() <= RectBottom(rcView);
    if (!bInside)
        return QCursor(Qt::ArrowCursor);
    // Outside annotate mode, any point over the picture gets the draw cursor.
    if (!m_pImage->m_bAnnotate)
        return m_curDraw; // cut-out mode over the picture
    switch (m_pImage->m_nTool) {
    case TOOL_SELECT:
        // The first visible shape whose frame is under the point gives its move or resize
        // cursor; frames are kept in window coordinates.
        for (const auto& pEntry : m_pImage->m_shapes) {
            const CRectTracker* pTracker = nullptr;
            if (pEntry->nType == SHAPE_STROKE) {
                const auto* pStroke = static_cast<const CStroke*>(pEntry->pShape);
                pTracker = pStroke->m_bVisible ? &pStroke->m_tracker : nullptr;
            } else if (pEntry->nType == SHAPE_ARROW) {
                const auto* pArrow = static_cast<const CArrow*>(pEntry->pShape);
                pTracker = pArrow->m_bVisible ? &pArrow->m_tracker : nullptr;
            } else if (pEntry->nType == SHAPE_TEXTBOX) {
                const auto* pBox = static_cast<const CTextBox*>(pEntry->pShape);
                pTracker = pBox->m_bVisible ? &pBox->m_tracker : nullptr;
            }
            // The loop stops at the first hit, so an earlier shape in the list wins over later
            // ones that overlap it.
            const int nHit = pTracker ? pTracker->HitTest(ptWindow) : CRectTracker::hitNothing;
            if (nHit != CRectTracker::hitNothing)
                return CursorForHit(nHit);
        }
        return QCursor(Qt::ArrowCursor);
    case TOOL_ARROW:
    case TOOL_TEXTBOX:
        return m_curDraw;
    case TOOL_RANGE: {
        const CSelectionRect& sel = m_pImage->m_selection;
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

// Corners take the diagonal size cursors and edges the straight ones. Any other hit, such as the
// inside of the frame, gets the four-way move cursor.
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
    // No move event arrives on entering, so the cursor is set from the global mouse position.
    if (pEvent->type() == QEvent::Enter)
        UpdateViewportCursor(viewport()->mapFromGlobal(QCursor::pos()));
    return QAbstractScrollArea::viewportEvent(pEvent);
}

void CAllView::mousePressEvent(QMouseEvent* pEvent) {
    setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::mousePressEvent(pEvent);
}

void CAllView::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint ptWindow = pEvent->position().toPoint();
    UpdateViewportCursor(ptWindow);
    const QPoint pt = ptWindow + ScrollPosition();
    // The upper bounds are exclusive. Example: an extent 800 wide accepts x from 0 to 799.
    const bool bInside = pt.x() >= 0 && pt.x() < m_sizeExtent.width() && pt.y() >= 0 &&
                         pt.y() < m_sizeExtent.height();
    // The position pane changes only while no button is held and the picture is ready.
    if (bInside && pEvent->buttons() == Qt::NoButton && m_pImage && m_pImage->m_bReady)
        emit showPaneValue(ID_PANE_POSITION, pt.x(), pt.y());
    QAbstractScrollArea::mouseMoveEvent(pEvent);
}

void CAllView::mouseReleaseEvent(QMouseEvent* pEvent) {
    QAbstractScrollArea::mouseReleaseEvent(pEvent);
}

void CAllView::ClearSelection() {
    if (m_pImage)
        m_pImage->m_selection.Clear();
}

void CAllView::DropLifted() {
    if (!m_pImage || !m_pDisplay)
        return;
    CSelectionRect& sel = m_pImage->m_selection;
    if (sel.IsEmpty())
        return;
    // The lifted rectangle is filled in from the selection before the check for lifted pixels, so
    // it is set even when there is nothing to drop.
    if (sel.m_rcLifted.isEmpty())
        sel.m_rcLifted = sel.m_rect;
    if (!sel.m_pLifted)
        return;
    // The selection is in view coordinates; adding the source's top-left puts it on the display
    // picture.
    const QRect rcTarget = sel.m_rect.translated(CurrentState().rcSource.topLeft());
    QPainter dc(m_pDisplay);
    dc.drawImage(QRectF(rcTarget), *sel.m_pLifted);
}

void CAllView::StepBack() {
    if (!m_pImage)
        return;
    m_pImage->m_nPrevViewState = m_pImage->m_nViewState;
    // The previous index is kept before each step; stepping back stops at state 0.
    m_pImage->m_nViewState = qMax(0, m_pImage->m_nViewState - 1);
    UpdateExtent();
}

void CAllView::StepForward() {
    // Stepping forward stops at m_nTopState.
    if (!m_pImage || m_pImage->m_nViewState >= m_nTopState)
        return;
    m_pImage->m_nPrevViewState = m_pImage->m_nViewState;
    m_pImage->m_nViewState += 1;
    UpdateExtent();
}

void CAllView::BitmapBack() {
    if (m_nBitmapTop <= 0)
        return;
    // Lifted pixels are painted into the display being left before the selection is cleared, and
    // m_pDisplay then follows m_nBitmapTop.
    if (m_pImage && m_pImage->m_selection.HasLifted())
        DropLifted();
    ClearSelection();
    --m_nBitmapTop;
    m_pDisplay = m_bitmaps[size_t(m_nBitmapTop)].get();
    viewport()->update();
}

void CAllView::BitmapForward() {
    if (m_nBitmapTop >= m_nBitmapCount - 1)
        return;
    if (m_pImage && m_pImage->m_selection.HasLifted())
        DropLifted();
    ClearSelection();
    ++m_nBitmapTop;
    m_pDisplay = m_bitmaps[size_t(m_nBitmapTop)].get();
    viewport()->update();
}

void CAllView::CopyRange() {
    // The range tool arrives with the tools; until then there is no selection to copy.
}

void CAllView::EraseRange() {
    // The range tool arrives with the tools; until then there is no selection to erase.
}
