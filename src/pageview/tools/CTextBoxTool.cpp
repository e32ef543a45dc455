/*
 * Drags out a text box. Press creates a box with an empty band at the pointer, and each Move
 * stretches the band from its fixed top-left corner and shows its size. Release turns the band
 * into the box's rectangle, places it and opens it for editing.
 */
#include "pageview/tools/CTextBoxTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <cstdlib>

bool CTextBoxTool::Press(CSBImage& image, const CToolEvent& event) {
    m_pBox = image.NewTextBox();
    image.SetModified();
    m_pBox->SetBand(QRect(event.ptPicture, QSize(0, 0)));
    return true;
}

void CTextBoxTool::Move(CSBImage& image, const CToolEvent& event) {
    if (!m_pBox)
        return;
    const QRect rcBand = m_pBox->Band();
    const QPoint pt = event.ptPicture;
    // The band's far corner is already at the pointer: nothing to edit or show.
    if (pt == QPoint(RectRight(rcBand), RectBottom(rcBand)))
        return;
    if (m_view.IsInsidePicture(event.ptLogical))
        m_view.ShowPane(ID_PANE_RANGE_SIZE, std::abs(pt.x() - rcBand.left()),
                        std::abs(pt.y() - rcBand.top()));
    image.EditShape(m_pBox, [&] {
        m_pBox->SetBand(
            QRect(rcBand.left(), rcBand.top(), pt.x() - rcBand.left(), pt.y() - rcBand.top()));
    });
}

QRect CTextBoxTool::BoxRect(const QPoint& ptStart, const QPoint& ptEnd) {
    QRect rc = RectFromEdges(qMin(ptStart.x(), ptEnd.x()), qMin(ptStart.y(), ptEnd.y()),
                             qMax(ptStart.x(), ptEnd.x()), qMax(ptStart.y(), ptEnd.y()));
    // A drag under 10 pixels both ways counts as a click; a 4 by 6 drag gets the default size at
    // its top-left corner.
    if (rc.width() < 10 && rc.height() < 10)
        rc.setSize(QSize(CTextBox::DEFAULT_WIDTH, CTextBox::DEFAULT_HEIGHT));
    return rc;
}

void CTextBoxTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_pBox)
        return;
    CTextBox* pBox = m_pBox;
    // Cleared first so that PaintOverlay stops drawing it as a rubber band.
    m_pBox = nullptr;
    image.EditShape(pBox, [&] {
        pBox->SetRect(BoxRect(pBox->Band().topLeft(), event.ptPicture));
        pBox->SetBand(QRect());
    });
    image.PlaceShape(pBox); // numbers it
    m_view.ActivateTextBox(pBox);
}

void CTextBoxTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    if (m_pBox)
        PaintShape(dc, ptOrigin, *m_pBox, DRAW_RUBBERBAND);
}
