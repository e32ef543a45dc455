#include "pageview/tools/CSelectTool.h"

#include "pageview/CAllView.h"
#include "page/CSBImage.h"

bool CSelectTool::Press(CSBImage& image, const CToolEvent& event) {
    Cancel();
    // Arrows first, then strokes, each in their own order.
    const auto consider = [this, &event](CShape* pShape) {
        if (!pShape->m_bVisible)
            return;
        const int nHit = pShape->m_tracker.HitTest(event.ptLogical);
        if (nHit == CRectTracker::hitNothing)
            return;
        pShape->SetSelected(1);
        m_view.RepaintLogical(pShape->PaintBounds());
        if (!m_pTarget) {
            m_pTarget = pShape;
            m_nHit = nHit;
        }
        m_hits.push_back(pShape);
    };
    for (const auto& pArrow : image.m_arrows)
        consider(pArrow.get());
    for (const auto& pStroke : image.m_strokes)
        consider(pStroke.get());
    if (!m_pTarget)
        return false;
    m_ptStart = event.ptLogical;
    m_rcStart = m_pTarget->m_tracker.m_rect;
    return true;
}

QRect CSelectTool::Resized(const QRect& rc, int nHit, const QPoint& d) {
    int l = rc.left(), t = rc.top(), r = RectRight(rc), b = RectBottom(rc);
    const bool bLeft = nHit == CRectTracker::hitTopLeft || nHit == CRectTracker::hitBottomLeft ||
                       nHit == CRectTracker::hitLeft;
    const bool bRight = nHit == CRectTracker::hitTopRight || nHit == CRectTracker::hitBottomRight ||
                        nHit == CRectTracker::hitRight;
    const bool bTop = nHit == CRectTracker::hitTopLeft || nHit == CRectTracker::hitTopRight ||
                      nHit == CRectTracker::hitTop;
    const bool bBottom = nHit == CRectTracker::hitBottomLeft ||
                         nHit == CRectTracker::hitBottomRight || nHit == CRectTracker::hitBottom;
    // An edge stops at the opposite one: the rectangle never turns over.
    if (bLeft)
        l = qMin(l + d.x(), r);
    if (bRight)
        r = qMax(r + d.x(), l);
    if (bTop)
        t = qMin(t + d.y(), b);
    if (bBottom)
        b = qMax(b + d.y(), t);
    return RectFromEdges(l, t, r, b);
}

void CSelectTool::Move(CSBImage& /*image*/, const CToolEvent& event) {
    if (!m_pTarget || (!m_bMoved && event.ptLogical == m_ptStart))
        return;
    if (!m_bMoved) {
        m_bMoved = true;
        // A drag is for the first shape hit alone.
        for (CShape* pShape : m_hits)
            if (pShape != m_pTarget) {
                pShape->SetSelected(0);
                m_view.RepaintLogical(pShape->PaintBounds());
            }
    }
    const QPoint d = event.ptLogical - m_ptStart;
    const QRect rcOld = m_pTarget->PaintBounds();
    const bool bResize = m_nHit != CRectTracker::hitMiddle &&
                         (m_pTarget->m_tracker.m_nStyle & CRectTracker::resizeOutside);
    if (bResize) {
        m_pTarget->m_tracker.m_rect = Resized(m_rcStart, m_nHit, d);
    } else {
        const QPoint ptNow = m_pTarget->m_tracker.m_rect.topLeft();
        const QPoint ptWanted = m_rcStart.topLeft() + d;
        m_pTarget->Move(ptWanted.x() - ptNow.x(), ptWanted.y() - ptNow.y());
    }
    m_view.RepaintLogical(rcOld | m_pTarget->PaintBounds());
}

void CSelectTool::Release(CSBImage& image, const CToolEvent& event) {
    Move(image, event);
    if (m_bMoved && m_pTarget->m_tracker.m_rect != m_rcStart)
        image.SetModified();
    Cancel();
}

void CSelectTool::Cancel() {
    m_hits.clear();
    m_pTarget = nullptr;
    m_nHit = -1;
    m_bMoved = false;
}
