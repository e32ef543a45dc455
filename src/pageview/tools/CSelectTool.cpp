#include "pageview/tools/CSelectTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

bool CSelectTool::Press(CSBImage& image, const CToolEvent& event) {
    Cancel();
    // Arrows first, then strokes, each in their own order; frames and handles are hit where
    // the view shows them.
    const auto consider = [this, &image, &event](CShape* pShape) {
        const int nHit = m_view.ShapeHit(*pShape, event.ptLogical);
        if (nHit == CRectTracker::hitNothing)
            return;
        image.SelectShape(pShape, 1);
        if (!m_pTarget) {
            m_pTarget = pShape;
            m_nHit = nHit;
        }
        m_hits.push_back(pShape);
    };
    for (CArrow* pArrow : image.Arrows())
        consider(pArrow);
    for (CStroke* pStroke : image.Strokes())
        consider(pStroke);
    if (!m_pTarget)
        return false;
    m_ptStart = event.ptPicture;
    m_ptStartLogical = event.ptLogical;
    m_rcStart = m_pTarget->Frame();
    m_nStartDirection =
        m_pTarget->Kind() == SHAPE_ARROW ? static_cast<CArrow*>(m_pTarget)->Direction() : 0;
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

void CSelectTool::ResizeArrow(CArrow& arrow, const QPoint& d) const {
    // The handle moves the end (or ends) on its side; dragged past the other end the arrow
    // turns over and keeps pointing from its tail to its head.
    CArrow start;
    start.SetFrame(m_rcStart);
    start.SetDirection(m_nStartDirection);
    QPoint ptTail, ptHead;
    start.Ends(false, ptTail, ptHead);
    const int l = m_rcStart.left(), t = m_rcStart.top();
    const bool bLeft = m_nHit == CRectTracker::hitTopLeft ||
                       m_nHit == CRectTracker::hitBottomLeft || m_nHit == CRectTracker::hitLeft;
    const bool bRight = m_nHit == CRectTracker::hitTopRight ||
                        m_nHit == CRectTracker::hitBottomRight || m_nHit == CRectTracker::hitRight;
    const bool bTop = m_nHit == CRectTracker::hitTopLeft || m_nHit == CRectTracker::hitTopRight ||
                      m_nHit == CRectTracker::hitTop;
    const bool bBottom = m_nHit == CRectTracker::hitBottomLeft ||
                         m_nHit == CRectTracker::hitBottomRight ||
                         m_nHit == CRectTracker::hitBottom;
    // Which end is on which side; a level or upright arrow keeps its tail left or on top.
    const bool bTailLeft = ptTail.x() < ptHead.x() || (ptTail.x() == ptHead.x() && ptTail.x() == l);
    const bool bTailTop = ptTail.y() < ptHead.y() || (ptTail.y() == ptHead.y() && ptTail.y() == t);
    QPoint& ptLeft = bTailLeft ? ptTail : ptHead;
    QPoint& ptRight = bTailLeft ? ptHead : ptTail;
    if (bLeft)
        ptLeft.rx() += d.x();
    if (bRight)
        ptRight.rx() += d.x();
    QPoint& ptTop = bTailTop ? ptTail : ptHead;
    QPoint& ptBottom = bTailTop ? ptHead : ptTail;
    if (bTop)
        ptTop.ry() += d.y();
    if (bBottom)
        ptBottom.ry() += d.y();
    if (ptTail == ptHead)
        return; // a point is no arrow: it stays as it was last
    arrow.SetFrame(QRect(ptTail.x(), ptTail.y(), ptHead.x() - ptTail.x(), ptHead.y() - ptTail.y()));
    arrow.Normalize();
}

void CSelectTool::Move(CSBImage& image, const CToolEvent& event) {
    if (!m_pTarget || (!m_bMoved && event.ptLogical == m_ptStartLogical))
        return;
    if (!m_bMoved) {
        m_bMoved = true;
        // A drag is for the first shape hit alone.
        for (CShape* pShape : m_hits)
            if (pShape != m_pTarget)
                image.SelectShape(pShape, 0);
    }
    const QPoint d = event.ptPicture - m_ptStart;
    const bool bResize = m_nHit != CRectTracker::hitMiddle &&
                         (m_pTarget->Tracker().m_nStyle & CRectTracker::resizeOutside);
    image.EditShape(m_pTarget, [&] {
        if (bResize && m_pTarget->Kind() == SHAPE_ARROW) {
            ResizeArrow(*static_cast<CArrow*>(m_pTarget), d);
        } else if (bResize) {
            m_pTarget->SetFrame(Resized(m_rcStart, m_nHit, d));
        } else {
            const QPoint ptNow = m_pTarget->Frame().topLeft();
            const QPoint ptWanted = m_rcStart.topLeft() + d;
            m_pTarget->Move(ptWanted.x() - ptNow.x(), ptWanted.y() - ptNow.y());
        }
    });
}

void CSelectTool::Release(CSBImage& image, const CToolEvent& event) {
    Move(image, event);
    // A move or resize is a step of the history like placing the shape.
    if (m_bMoved)
        image.ShapeMoved(m_pTarget, m_rcStart, m_nStartDirection);
    Cancel();
}

void CSelectTool::Cancel() {
    m_hits.clear();
    m_pTarget = nullptr;
    m_nHit = -1;
    m_bMoved = false;
}

std::vector<CShape*> CSelectTool::Candidates(const CSBImage& image) {
    std::vector<CShape*> shapes;
    for (CArrow* pArrow : image.Arrows())
        if (pArrow->IsVisible())
            shapes.push_back(pArrow);
    for (CStroke* pStroke : image.Strokes())
        if (pStroke->IsVisible())
            shapes.push_back(pStroke);
    return shapes;
}

bool CSelectTool::TabStep(CSBImage& image, bool bNext) {
    const std::vector<CShape*> shapes = Candidates(image);
    if (shapes.empty())
        return false;
    // From the first selected shape; with none, from before the first (or after the last).
    int nAt = -1;
    for (int i = 0; i < int(shapes.size()); ++i)
        if (shapes[size_t(i)]->IsSelected()) {
            nAt = i;
            break;
        }
    const int nNext = nAt < 0 ? (bNext ? 0 : int(shapes.size()) - 1) : nAt + (bNext ? 1 : -1);
    image.DeselectAll();
    if (nNext < 0 || nNext >= int(shapes.size()))
        return false; // past the end: the focus goes on, nothing stays selected
    CShape* pShape = shapes[size_t(nNext)];
    image.SelectShape(pShape, 1);
    m_view.EnsureVisible(image.PictureToView(pShape->Frame().normalized()));
    return true;
}

bool CSelectTool::Key(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers) {
    CShape* pShape = nullptr;
    for (CShape* pCandidate : Candidates(image))
        if (pCandidate->IsSelected()) {
            pShape = pCandidate;
            break;
        }
    if (!pShape)
        return false; // arrows scroll as usual
    if (nKey == Qt::Key_Escape) {
        image.DeselectAll();
        return true;
    }
    const int nStep = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    QPoint d;
    if (nKey == Qt::Key_Left)
        d.setX(-nStep);
    else if (nKey == Qt::Key_Right)
        d.setX(nStep);
    else if (nKey == Qt::Key_Up)
        d.setY(-nStep);
    else if (nKey == Qt::Key_Down)
        d.setY(nStep);
    else
        return false;
    if (modifiers & Qt::AltModifier)
        return false;
    const bool bArrow = pShape->Kind() == SHAPE_ARROW;
    // With Ctrl an arrow's head moves and its tail stays (the arrow resized); other shapes
    // keep their size.
    const bool bResize = modifiers & Qt::ControlModifier;
    if (bResize && !bArrow)
        return false;
    const QRect rcOld = pShape->Frame();
    const int nOldDirection = bArrow ? static_cast<CArrow*>(pShape)->Direction() : 0;
    if (bResize) {
        auto* pArrow = static_cast<CArrow*>(pShape);
        QPoint ptTail, ptHead;
        pArrow->Ends(false, ptTail, ptHead);
        ptHead += d;
        if (ptHead == ptTail)
            return true; // a point is no arrow
        image.EditShape(pArrow, [&] {
            pArrow->SetFrame(
                QRect(ptTail.x(), ptTail.y(), ptHead.x() - ptTail.x(), ptHead.y() - ptTail.y()));
            pArrow->Normalize();
        });
    } else {
        image.EditShape(pShape, [&] { pShape->Move(d.x(), d.y()); });
    }
    image.ShapeMoved(pShape, rcOld, nOldDirection);
    m_view.EnsureVisible(image.PictureToView(pShape->Frame().normalized()));
    return true;
}
