#include "pageview/tools/CArrowTool.h"

#include "pageview/CAllView.h"
#include "page/CSBImage.h"

bool CArrowTool::Press(CSBImage& image, const CToolEvent& event) {
    m_pArrow = image.NewArrow();
    image.SetModified();
    m_pArrow->m_tracker.m_rect = QRect(event.ptLogical, QSize(0, 0));
    return true;
}

void CArrowTool::SetHead(const QPoint& pt) {
    // While drawing, the rectangle's left-top is the tail and its right-bottom the head.
    const QRect rcOld = m_pArrow->PaintBounds();
    const QPoint ptTail = m_pArrow->m_tracker.m_rect.topLeft();
    m_pArrow->m_tracker.m_rect =
        QRect(ptTail.x(), ptTail.y(), pt.x() - ptTail.x(), pt.y() - ptTail.y());
    m_view.RepaintLogical(rcOld | m_pArrow->PaintBounds());
}

void CArrowTool::Move(CSBImage& /*image*/, const CToolEvent& event) {
    if (!m_pArrow)
        return;
    const QRect rc = m_pArrow->m_tracker.m_rect;
    const QPoint ptHead(RectRight(rc), RectBottom(rc));
    if (event.ptLogical == ptHead)
        return;
    if (m_view.IsInsidePicture(event.ptLogical))
        m_view.ShowPane(ID_PANE_RANGE_SIZE, event.ptLogical.x() - rc.x(),
                        event.ptLogical.y() - rc.y());
    SetHead(event.ptLogical);
}

void CArrowTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_pArrow)
        return;
    SetHead(event.ptLogical);
    m_pArrow->Normalize();
    image.PlaceShape(m_pArrow);
    m_pArrow = nullptr;
}

void CArrowTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    if (m_pArrow)
        m_pArrow->Draw(dc, -ptOrigin, DRAW_RUBBERBAND);
}
