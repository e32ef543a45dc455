/*
 * Draws an arrow by a drag. Press creates it in the image with a zero-size frame at the press
 * point; Move and Release set its head through EditShape; Release then discards a zero-size arrow
 * or normalizes and places it. m_pArrow is non-null only between a press and a release or Cancel.
 */
#include "pageview/tools/CArrowTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

bool CArrowTool::Press(CSBImage& image, const CToolEvent& event) {
    m_pArrow = image.NewArrow();
    m_pArrow->SetFrame(QRect(event.ptPicture, QSize(0, 0)));
    return true;
}

void CArrowTool::SetHead(CSBImage& image, const QPoint& pt) {
    // While drawing, the rectangle's left-top is the tail and its right-bottom the head.
    const QPoint ptTail = m_pArrow->Tracker().m_rect.topLeft();
    image.EditShape(m_pArrow, [&] {
        // Width and height may be negative while drawing: tail (50, 50) and pointer (20, 70) give
        // width -30 and height 20; Release calls Normalize before placing.
        m_pArrow->SetFrame(QRect(ptTail.x(), ptTail.y(), pt.x() - ptTail.x(), pt.y() - ptTail.y()));
    });
}

void CArrowTool::Move(CSBImage& image, const CToolEvent& event) {
    if (!m_pArrow)
        return;
    const QRect rc = m_pArrow->Tracker().m_rect;
    const QPoint ptHead(RectRight(rc), RectBottom(rc));
    // A move that leaves the head where it is changes nothing.
    if (event.ptPicture == ptHead)
        return;
    if (m_view.IsInsidePicture(event.ptLogical))
        m_view.ShowPane(ID_PANE_RANGE_SIZE, event.ptPicture.x() - rc.x(),
                        event.ptPicture.y() - rc.y());
    SetHead(image, event.ptPicture);
}

void CArrowTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_pArrow)
        return;
    SetHead(image, event.ptPicture);
    CArrow* pArrow = m_pArrow;
    // Cleared before discarding or placing, so the tool holds no arrow once the release is done.
    m_pArrow = nullptr;
    // A click without a drag draws nothing: no arrow, no history step.
    if (pArrow->Tracker().m_rect.size().isNull()) {
        image.DiscardShape(pArrow);
        return;
    }
    pArrow->Normalize();
    image.SetModified();
    image.PlaceShape(pArrow);
}

void CArrowTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    if (m_pArrow)
        PaintShape(dc, ptOrigin, *m_pArrow, DRAW_RUBBERBAND);
}
