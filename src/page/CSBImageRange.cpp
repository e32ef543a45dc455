// Range selection of a page picture: lifting, dropping, erasing and copying its pixels, and the
// cut-out push. Every operation works on the display picture's pixels under the selection as
// the current view state shows them, at full resolution whatever the zoom.
#include "page/CEraseItem.h"
#include "page/CPageRenderer.h"
#include "page/CSBImage.h"
#include "page/HistoryItems.h"

#include <QPainter>
#include <algorithm>

namespace {

const char* const kTooLarge = "画像が大き過ぎるため作成に失敗しました。";

// a / b rounded toward minus infinity (b > 0): a selection moved left of the page maps left.
qint64 FloorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void FillWhite(QImage& display, const QRect& rc) {
    for (int y = rc.top(); y < RectBottom(rc); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(display.scanLine(y));
        std::fill(pLine + rc.left(), pLine + RectRight(rc), qRgb(255, 255, 255));
    }
}

} // namespace

// Over 6,000 erases of 400 x 400 pixels, or ten erases of a whole 1280 x 20000 page.
qint64 CSBImage::s_nKeptLimit = qint64(1) << 30;

bool CSBImage::KeepPixels(CEraseItem& item, const QRect& rc) {
    const QRect rcInside = rc & m_pDisplay->rect();
    const qint64 nBytes = qint64(rcInside.width()) * rcInside.height() * 4;
    const qint64 nBefore = item.KeptBytes();
    if (m_nKeptBytes + nBytes > s_nKeptLimit || !item.Keep(*m_pDisplay, rcInside)) {
        emit errorOccurred(QString::fromUtf8(kTooLarge));
        return false;
    }
    m_nKeptBytes += item.KeptBytes() - nBefore;
    return true;
}

QRect CSBImage::MapToPicture(const QRect& rcLogical) const {
    const VIEWSTATE& state = CurrentState();
    const QRect rc = rcLogical.normalized();
    const qint64 z = qMax(1, state.nZoom);
    const auto map = [z](int n) { return FloorDiv(qint64(n) * 100, z); };
    const qint64 nLeft = state.rcSource.left() + map(rc.left());
    const qint64 nTop = state.rcSource.top() + map(rc.top());
    qint64 nRight = state.rcSource.left() + map(RectRight(rc));
    qint64 nBottom = state.rcSource.top() + map(RectBottom(rc));
    // Above 100 % a narrow selection still covers the pixel it lies on.
    if (!rc.isEmpty()) {
        nRight = qMax(nRight, nLeft + 1);
        nBottom = qMax(nBottom, nTop + 1);
    }
    const auto clamp = [](qint64 n) { return int(qBound(-(qint64(1) << 29), n, qint64(1) << 29)); };
    return RectFromEdges(clamp(nLeft), clamp(nTop), clamp(nRight), clamp(nBottom));
}

QRect CSBImage::SelectionPicture() const {
    if (!m_pDisplay || m_selection.IsEmpty())
        return QRect();
    return MapToPicture(m_selection.m_rect) & CurrentState().rcSource & m_pDisplay->rect();
}

QRect CSBImage::LiftedTarget() const {
    QRect rcTarget = MapToPicture(m_selection.m_rect);
    // Moved only: the pixels land one to one, never resampled (at 35 % the mapped size could
    // differ by a pixel). Resized: they are stretched to the new size.
    if (m_selection.m_pLifted &&
        m_selection.m_rect.normalized().size() == m_selection.m_rcLifted.normalized().size())
        rcTarget.setSize(m_selection.m_pLifted->size());
    return rcTarget;
}

void CSBImage::SetSelectionRect(const QRect& rcLogical) {
    if (rcLogical == m_selection.m_rect)
        return;
    const QRect rcBefore = m_selection.NormalizedRect();
    m_selection.m_rect = rcLogical;
    const QRect rcBoth = rcBefore | m_selection.NormalizedRect();
    if (!rcBoth.isEmpty())
        emit selectionChanged(rcBoth);
}

void CSBImage::ClearSelection() {
    const bool bWasShown = !m_selection.IsEmpty() || m_selection.HasLifted();
    const QRect rcBefore = m_selection.NormalizedRect();
    m_selection.Clear();
    // Lifted pixels are drawn inside the selection.
    if (bWasShown)
        emit selectionChanged(rcBefore);
}

void CSBImage::DropLifted() {
    if (!m_pDisplay || m_selection.IsEmpty())
        return;
    if (m_selection.m_rcLifted.isEmpty())
        m_selection.m_rcLifted = m_selection.m_rect;
    if (!m_selection.m_pLifted || m_selection.m_pLifted->isNull())
        return;
    const QImage& lifted = *m_selection.m_pLifted;
    const QRect rcTarget = LiftedTarget();
    // What lands outside the cut-out is not on the page the user sees.
    const QRect rcClip = CurrentState().rcSource & m_pDisplay->rect();
    const QRect rcChanged = rcTarget & rcClip;
    if (rcChanged.isEmpty())
        return;
    // The old pixels go with the erase that lifted these, so one undo takes back the move.
    // A drop is not held to the budget: refusing it would lose the lifted pixels. Should even
    // its old pixels find no memory, the pixels still land where the user put them; only the
    // undo then leaves them there.
    CEraseItem* pItem = m_selection.m_pLiftItem;
    if (pItem && pItem->IsApplied()) {
        const qint64 nBefore = pItem->KeptBytes();
        pItem->Keep(*m_pDisplay, rcChanged);
        m_nKeptBytes += pItem->KeptBytes() - nBefore;
    }

    DisplayChanging();
    {
        QPainter dc(m_pDisplay);
        dc.setClipRect(rcClip);
        if (rcTarget.size() == lifted.size())
            dc.drawImage(rcTarget.topLeft(), lifted);
        else
            dc.drawImage(QRectF(rcTarget), lifted);
    }
    DisplayChanged(rcChanged);
}

void CSBImage::SettleSelection() {
    if (m_selection.HasLifted())
        DropLifted();
    ClearSelection();
}

bool CSBImage::LiftAndErase() {
    if (!m_pDisplay || m_selection.IsEmpty() || m_selection.HasLifted())
        return false;
    const QRect rc = SelectionPicture();
    if (rc.isEmpty())
        return false;
    auto pItem = std::make_unique<CEraseItem>();
    if (!KeepPixels(*pItem, rc))
        return false;
    // The lifted pixels are the erase's old pixels: one block of memory serves both.
    m_selection.m_pLifted = std::make_unique<QImage>(pItem->FirstKept());
    m_selection.m_rcLifted = m_selection.m_rect.normalized();
    m_selection.m_rcPicture = rc;
    m_selection.m_pLiftItem = pItem.get();
    DisplayChanging();
    FillWhite(*m_pDisplay, rc);
    Record(std::move(pItem));
    DisplayChanged(rc);
    return true;
}

bool CSBImage::EraseArea() {
    if (!m_pDisplay || m_selection.IsEmpty())
        return false;
    const QRect rc = m_selection.HasLifted() ? m_selection.m_rcPicture : SelectionPicture();
    if (rc.isEmpty())
        return false;
    // Without the old pixels the erase could not be undone: then it does not happen.
    auto pItem = std::make_unique<CEraseItem>();
    if (!KeepPixels(*pItem, rc))
        return false;
    DisplayChanging();
    FillWhite(*m_pDisplay, rc);
    Record(std::move(pItem));
    DisplayChanged(rc);
    return true;
}

void CSBImage::EraseRange() {
    if (!m_bAnnotate || m_nTool != TOOL_RANGE)
        return;
    if (EraseArea())
        emit modified(); // recorded: undo can take it back
    ClearSelection();    // lifted pixels are discarded, not dropped
}

QImage CSBImage::RangeImage() const {
    const QRect rc = SelectionPicture();
    if (rc.isEmpty())
        return QImage();
    QImage range = m_pDisplay->copy(rc);
    if (range.isNull())
        return range;
    QPainter dc(&range);
    dc.translate(-rc.topLeft());
    if (m_selection.m_pLifted && !m_selection.m_pLifted->isNull())
        dc.drawImage(QRectF(LiftedTarget()), *m_selection.m_pLifted);
    // Shapes lie on the picture, clipped to the cut-out, as saving draws them.
    dc.setClipRect(CurrentState().rcSource);
    CPageRenderer::PaintShapes(dc, *this, DRAW_PAGE);
    return range;
}

bool CSBImage::PushCutout(const QRect& rcCutLogical) {
    if (!rcCutLogical.isEmpty())
        m_rcCutout = rcCutLogical;
    const QRect rcExtent(QPoint(0, 0), Extent());
    const QRect rc = rcCutLogical.normalized() & rcExtent;
    if (rc.isEmpty() || !m_pDisplay)
        return false;
    SettleSelection();
    const VIEWSTATE old = CurrentState();
    // The cut is measured in the shown state's zoom (m_nZoom can lag behind it after a step).
    const qint64 z = qMax(1, old.nZoom);
    VIEWSTATE state;
    state.nZoom = state.nCutZoom = int(z);
    state.rcView = state.rcCut = QRect(0, 0, rc.width(), rc.height());
    const qint64 nLeft = old.rcSource.left() + qint64(rc.left()) * 100 / z;
    const qint64 nTop = old.rcSource.top() + qint64(rc.top()) * 100 / z;
    // At least one picture pixel, however high the zoom.
    const qint64 nWidth = qMax<qint64>(1, qint64(rc.width()) * 100 / z);
    const qint64 nHeight = qMax<qint64>(1, qint64(rc.height()) * 100 / z);
    state.rcSource = QRect(int(nLeft), int(nTop), int(nWidth), int(nHeight)) & old.rcSource;
    PutState(state);
    Record(std::make_unique<CCutoutItem>());
    emit extentChanged();
    emit modified(); // recorded: undo can take it back
    return true;
}

void CSBImage::PutState(const VIEWSTATE& state) {
    const size_t nNew = size_t(qBound(0, m_nViewState, int(m_states.size()) - 1)) + 1;
    if (nNew >= m_states.size())
        m_states.resize(nNew + 1); // no fixed limit: a view state is a few rectangles
    m_states[nNew] = state;
    m_nViewState = m_nTopState = int(nNew);
    m_nZoom = state.nZoom;
}

void CSBImage::PushViewState(const VIEWSTATE& state) {
    SettleSelection();
    PutState(state);
    emit extentChanged();
}
