/*
 * Draws a freehand stroke. Press creates it on the page, and each Move appends a point
 * (axis-locked while Shift is held) and repaints only the new segment. Release appends the last
 * point, finishes the stroke and places it. m_pStroke, m_ptLast and m_nAxisLock carry the drag
 * between calls, and Cancel only forgets the stroke pointer and the lock.
 */
#include "pageview/tools/CPenTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <cstdlib>

bool CPenTool::Press(CSBImage& image, const CToolEvent& event) {
    m_pStroke = image.NewStroke(GetCurrentPenKind());
    image.SetModified();
    m_pStroke->AddPoint(event.ptPicture.x(), event.ptPicture.y());
    m_ptLast = event.ptPicture;
    m_nAxisLock = 0;
    return true;
}

QPoint CPenTool::Locked(const QPoint& pt, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ShiftModifier)) {
        m_nAxisLock = 0;
        return pt;
    }
    if (m_nAxisLock == 0) {
        // The axis is the one the pointer moves along: not chosen before it has moved.
        const QPoint d = pt - m_ptLast;
        if (d.isNull())
            return pt;
        // A move of (5, 2) locks horizontally (1), holding y; a tie such as (3, 3) locks
        // vertically (2).
        m_nAxisLock = std::abs(d.y()) < std::abs(d.x()) ? 1 : 2;
    }
    return m_nAxisLock == 1 ? QPoint(pt.x(), m_ptLast.y()) : QPoint(m_ptLast.x(), pt.y());
}

void CPenTool::Append(CSBImage& image, const QPoint& pt) {
    m_pStroke->AddPoint(pt.x(), pt.y());
    // Only the new segment changed.
    const int w = int(m_pStroke->Width()) + 2;
    image.Changed(QRect(m_ptLast, pt).normalized().adjusted(-w, -w, w, w));
}

void CPenTool::Move(CSBImage& image, const CToolEvent& event) {
    if (!m_pStroke)
        return;
    const QPoint pt = Locked(event.ptPicture, event.modifiers);
    Append(image, pt);
    m_ptLast = pt;
    if (m_view.IsInsidePicture(event.ptLogical))
        m_view.ShowPane(ID_PANE_POSITION, event.ptLogical.x(), event.ptLogical.y());
}

void CPenTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_pStroke)
        return;
    const QPoint pt = Locked(event.ptPicture, event.modifiers);
    Append(image, pt);
    m_pStroke->Finish();
    image.PlaceShape(m_pStroke);
    m_pStroke = nullptr;
    m_nAxisLock = 0;
}

void CPenTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    if (m_pStroke)
        PaintShape(dc, ptOrigin, *m_pStroke, DRAW_SCREEN);
}

void CPenTool::Cancel() {
    m_pStroke = nullptr;
    m_nAxisLock = 0;
}
