#include "pageview/tools/CRangeTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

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

} // namespace

bool CRangeTool::Press(CSBImage& image, const CToolEvent& event) {
    CSelectionRect& sel = image.m_selection;
    const int nHit = sel.IsEmpty() ? CRectTracker::hitNothing : sel.HitTest(event.ptLogical);
    if (nHit == CRectTracker::hitNothing) {
        if (sel.HasLifted())
            image.DropLifted();
        image.ClearSelection();
    } else {
        // The first touch lifts the pixels; the place they came from turns white.
        if (!sel.HasLifted() && !image.LiftAndErase()) {
            m_view.RepaintLogical(QRect());
            return false;
        }
        image.SetModified();
        m_rcStart = sel.m_rect.normalized();
    }
    m_nHit = nHit;
    m_ptStart = event.ptLogical;
    m_bTracking = true;
    m_view.RepaintLogical(QRect());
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
    CSelectionRect& sel = image.m_selection;
    // An undo during the drag took the lifted selection away: nothing left to move.
    if (m_nHit != CRectTracker::hitNothing && sel.IsEmpty()) {
        m_bTracking = false;
        return;
    }
    sel.m_rect = Tracked(pt);
    m_view.RepaintLogical(QRect());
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
    CSelectionRect& sel = image.m_selection;
    if (m_nHit == CRectTracker::hitNothing)
        sel.m_rect = sel.m_rect.normalized() & QRect(QPoint(0, 0), size);
    else if (!sel.IsEmpty())
        sel.m_rect = sel.m_rect.normalized();
    m_view.RepaintLogical(QRect());
}
