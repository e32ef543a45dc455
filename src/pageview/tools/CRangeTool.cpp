#include "pageview/tools/CRangeTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QKeyEvent>
#include <utility>

namespace {

constexpr int kMin = CSelectionRect::MIN_SIZE;

// The rubber band from the start point to pt, at least kMin on each side toward the pointer
// once the pointer has moved (a click alone makes no band).
QRect Band(const QPoint& ptStart, const QPoint& pt) {
    if (pt == ptStart)
        return QRect();
    int dx = pt.x() - ptStart.x(), dy = pt.y() - ptStart.y();
    if (qAbs(dx) < kMin)
        dx = dx < 0 ? -kMin : kMin;
    if (qAbs(dy) < kMin)
        dy = dy < 0 ? -kMin : kMin;
    return RectFromEdges(qMin(ptStart.x(), ptStart.x() + dx), qMin(ptStart.y(), ptStart.y() + dy),
                         qMax(ptStart.x(), ptStart.x() + dx), qMax(ptStart.y(), ptStart.y() + dy));
}

// The picture pixels the current view state shows.
QRect PageRect(const CSBImage& image) {
    return image.Display() ? image.CurrentState().rcSource & image.Display()->rect() : QRect();
}

// A keyboard band's side from the anchor a: the distance d the arrows moved, at least kMin,
// turned back when the page ends before kMin (the band starts at the page's edge).
int KeySide(int d, int a, int nEnd) {
    if (qAbs(d) >= kMin)
        return d;
    if (d < 0)
        return -kMin;
    return a + kMin <= nEnd ? kMin : -kMin;
}

// One side of the view rectangle that selects the picture pixels [p0, p1) of a keyboard band:
// the selection is kept in view coordinates and read back by rounding down (MapToPicture), so
// rounding the band outward would add a pixel at most zooms. Each edge goes to the view
// coordinate that reads back onto it (there is one at 100 % and above); below 100 % not every
// picture coordinate has one, and the band then keeps its size and moves by a pixel.
std::pair<int, int> ViewSide(int p0, int p1, int nSource, int nZoom) {
    const qint64 z = qMax(1, nZoom);
    const auto floorDiv = [](qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const auto back = [&](qint64 v) { return nSource + floorDiv(v * 100, z); };
    const auto first = [&](qint64 p) { return -floorDiv(-(p - nSource) * z, 100); }; // ceiling
    const qint64 v0 = first(p0), v1 = first(p1);
    qint64 nBest0 = v0, nBest1 = v1, nBestCost = -1;
    for (qint64 a = v0 - 1; a <= v0 + 1; ++a)
        for (qint64 b = v1 - 1; b <= v1 + 1; ++b) {
            if (b <= a)
                continue;
            const qint64 m0 = back(a), m1 = qMax(back(b), m0 + 1);
            const qint64 nCost = qAbs((m1 - m0) - (p1 - p0)) * 4 + qAbs(m0 - p0);
            if (nBestCost < 0 || nCost < nBestCost) {
                nBestCost = nCost;
                nBest0 = a;
                nBest1 = b;
            }
        }
    return {int(nBest0), int(nBest1)};
}

} // namespace

bool CRangeTool::Press(CSBImage& image, const CToolEvent& event) {
    m_bKeyBand = false; // the mouse takes over from the keys
    const CSelectionRect& sel = image.Selection();
    const int nHit = sel.IsEmpty() ? CRectTracker::hitNothing : sel.HitTest(event.ptLogical);
    if (nHit == CRectTracker::hitNothing) {
        image.SettleSelection();
    } else {
        // The first touch lifts the pixels; the place they came from turns white.
        if (!sel.HasLifted() && !image.LiftAndErase())
            return false;
        image.SetModified();
        m_rcStart = sel.m_rect.normalized();
    }
    m_nHit = nHit;
    m_ptStart = event.ptLogical;
    m_bTracking = true;
    // What the press changed (the selection cleared, pixels lifted) the page tells the view.
    return true;
}

QRect CRangeTool::Tracked(const QPoint& pt) const {
    if (m_nHit == CRectTracker::hitNothing)
        return Band(m_ptStart, pt);
    const QPoint d = pt - m_ptStart;
    if (m_nHit == CRectTracker::hitMiddle)
        return m_rcStart.translated(d);
    int nLeft = m_rcStart.left(), nTop = m_rcStart.top();
    int nRight = RectRight(m_rcStart), nBottom = RectBottom(m_rcStart);
    const bool bLeft = m_nHit == CRectTracker::hitTopLeft ||
                       m_nHit == CRectTracker::hitBottomLeft || m_nHit == CRectTracker::hitLeft;
    const bool bRight = m_nHit == CRectTracker::hitTopRight ||
                        m_nHit == CRectTracker::hitBottomRight || m_nHit == CRectTracker::hitRight;
    const bool bTop = m_nHit == CRectTracker::hitTopLeft || m_nHit == CRectTracker::hitTopRight ||
                      m_nHit == CRectTracker::hitTop;
    const bool bBottom = m_nHit == CRectTracker::hitBottomLeft ||
                         m_nHit == CRectTracker::hitBottomRight ||
                         m_nHit == CRectTracker::hitBottom;
    // A handle moves its edges; the rectangle neither turns over nor gets smaller than kMin.
    if (bLeft)
        nLeft = qMin(nLeft + d.x(), nRight - kMin);
    if (bRight)
        nRight = qMax(nRight + d.x(), nLeft + kMin);
    if (bTop)
        nTop = qMin(nTop + d.y(), nBottom - kMin);
    if (bBottom)
        nBottom = qMax(nBottom + d.y(), nTop + kMin);
    return RectFromEdges(nLeft, nTop, nRight, nBottom);
}

void CRangeTool::Track(CSBImage& image, const QPoint& pt) {
    // An undo during the drag took the lifted selection away: nothing left to move.
    if (m_nHit != CRectTracker::hitNothing && image.Selection().IsEmpty()) {
        m_bTracking = false;
        return;
    }
    image.SetSelectionRect(Tracked(pt)); // the view repaints as the selection changes
}

void CRangeTool::Move(CSBImage& image, const CToolEvent& event) {
    if (m_bTracking)
        Track(image, event.ptLogical);
}

void CRangeTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_bTracking)
        return;
    m_bTracking = false;
    // The release may come from outside the picture; a band stays on the picture.
    const QSize size = image.Extent();
    const QPoint pt(qBound(0, event.ptLogical.x(), size.width()),
                    qBound(0, event.ptLogical.y(), size.height()));
    Track(image, pt);
    const QRect rc = image.Selection().m_rect;
    if (m_nHit == CRectTracker::hitNothing)
        image.SetSelectionRect(rc.normalized() & QRect(QPoint(0, 0), size));
    else if (!image.Selection().IsEmpty())
        image.SetSelectionRect(rc.normalized());
}

bool CRangeTool::Key(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers) {
    if (m_bTracking || !image.Annotate() || PageRect(image).isEmpty())
        return false;
    switch (nKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (!m_bKeyBand)
            return false;
        EndKeyBand(image, nKey != Qt::Key_Escape);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Plain arrows keep scrolling the page.
        if (!(modifiers & Qt::ShiftModifier))
            return false;
        GrowKeyBand(image, nKey, modifiers);
        return true;
    default:
        return false;
    }
}

QPoint CRangeTool::KeyAnchor(const CSBImage& image) const {
    const QRect rcShown = QRect(m_view.ScrollPosition(), m_view.viewport()->size()) &
                          CSBImage::StateViewRect(image.CurrentState());
    const QRect rcPage = PageRect(image);
    const QPoint pt = image.ViewToPicture(rcShown.isEmpty() ? QPoint() : rcShown.center());
    // A pixel of the page, so that the band always covers some of it.
    return QPoint(qBound(rcPage.left(), pt.x(), rcPage.right()),
                  qBound(rcPage.top(), pt.y(), rcPage.bottom()));
}

QRect CRangeTool::KeyBand(const CSBImage& image) const {
    if (!m_bKeyBand)
        return QRect();
    const QRect rcPage = PageRect(image);
    const QPoint a = m_ptKeyAnchor;
    const int dx = KeySide(m_ptKeyPoint.x() - a.x(), a.x(), RectRight(rcPage));
    const int dy = KeySide(m_ptKeyPoint.y() - a.y(), a.y(), RectBottom(rcPage));
    return RectFromEdges(qMin(a.x(), a.x() + dx), qMin(a.y(), a.y() + dy), qMax(a.x(), a.x() + dx),
                         qMax(a.y(), a.y() + dy)) &
           rcPage;
}

void CRangeTool::GrowKeyBand(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers) {
    if (!m_bKeyBand) {
        // A new band, as a press away from the selection starts one.
        image.SettleSelection();
        m_ptKeyAnchor = m_ptKeyPoint = KeyAnchor(image);
        m_bKeyBand = true;
    }
    const int nStep = (modifiers & Qt::ControlModifier) ? KEY_STEP_LARGE : KEY_STEP;
    QPoint d;
    if (nKey == Qt::Key_Left)
        d.setX(-nStep);
    else if (nKey == Qt::Key_Right)
        d.setX(nStep);
    else if (nKey == Qt::Key_Up)
        d.setY(-nStep);
    else
        d.setY(nStep);
    const QRect rcPage = PageRect(image);
    const QPoint pt = m_ptKeyPoint + d;
    m_ptKeyPoint = QPoint(qBound(rcPage.left(), pt.x(), RectRight(rcPage)),
                          qBound(rcPage.top(), pt.y(), RectBottom(rcPage)));
    const QRect rcBand = KeyBand(image);
    m_view.ShowPane(ID_PANE_RANGE_SIZE, rcBand.width(), rcBand.height());
    // The moving corner stays in sight.
    m_view.EnsureVisible(image.PictureToView(QRect(m_ptKeyPoint, QSize(1, 1))));
    m_view.RepaintLogical(QRect());
}

void CRangeTool::EndKeyBand(CSBImage& image, bool bDrop) {
    if (bDrop) {
        const QRect rcBand = KeyBand(image);
        const VIEWSTATE& state = image.CurrentState();
        const auto [nLeft, nRight] =
            ViewSide(rcBand.left(), RectRight(rcBand), state.rcSource.left(), state.nZoom);
        const auto [nTop, nBottom] =
            ViewSide(rcBand.top(), RectBottom(rcBand), state.rcSource.top(), state.nZoom);
        const QRect rc =
            RectFromEdges(nLeft, nTop, nRight, nBottom) & QRect(QPoint(0, 0), image.Extent());
        if (!rc.isEmpty())
            image.SetSelectionRect(rc);
    }
    m_bKeyBand = false;
    m_view.ClearPane(ID_PANE_RANGE_SIZE);
    m_view.RepaintLogical(QRect());
}

void CRangeTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    if (!m_bKeyBand || !m_view.m_pImage)
        return;
    // A frame without handles: it is not the selection until Enter.
    const CRectTracker frame(m_view.m_pImage->PictureToView(KeyBand(*m_view.m_pImage)),
                             CRectTracker::dottedLine);
    frame.Draw(dc, -ptOrigin);
}
