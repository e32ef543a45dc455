/*
 * Holds the eight pen kinds with the process-wide current kind, and implements the freehand
 * stroke. Points are appended while the user draws; Finish then fixes the bounds and puts the
 * tracker on them, and from then on moving changes only the tracker. Draw rebuilds the polyline on
 * each call by shifting every stored point by the tracker's offset from those bounds.
 */
#include "page/CStroke.h"

#include "page/PageTypes.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace {

const PENKIND s_penKinds[8] = {
    {0xFF000000u, 2},  // black thin
    {0xFF000000u, 10}, // black thick
    {0xFFFF0000u, 2},  // red thin
    {0x80FFFF00u, 10}, // yellow highlighter
    {0x8000FF00u, 10}, // green highlighter
    {0x800000FFu, 10}, // blue highlighter
    {0x80FF8080u, 10}, // pink highlighter
    {0xFFFFFFFFu, 10}, // eraser
};

int s_nCurrentPenKind = 0;

} // namespace

const PENKIND& PenKindInfo(int nKind) {
    // Any kind outside 0..7 reads as kind 0 rather than past the table.
    return s_penKinds[(nKind >= 0 && nKind < 8) ? nKind : 0];
}

int GetCurrentPenKind() {
    return s_nCurrentPenKind;
}

void SetCurrentPenKind(int nKind) {
    // An out-of-range kind is ignored and the current kind stays as it was.
    if (nKind >= 0 && nKind < 8)
        s_nCurrentPenKind = nKind;
}

CStroke::CStroke(uint32_t nWidth, uint32_t crColor)
    : CShape(CRectTracker::dottedLine), m_nWidth(nWidth), m_crColor(crColor) {}

int CStroke::Kind() const {
    return SHAPE_STROKE;
}

void CStroke::SetPen(uint32_t nWidth, uint32_t crColor) {
    // Once the first point is in, the pen is fixed: Finish widens the bounds by this width.
    if (!m_points.isEmpty())
        return;
    m_nWidth = nWidth;
    m_crColor = crColor;
}

void CStroke::AddPoint(int x, int y) {
    m_points.append(QPoint(x, y));
}

void CStroke::Finish() {
    if (m_points.isEmpty()) {
        m_rcBounds = QRect();
        return;
    }
    int nLeft = m_points[0].x(), nRight = nLeft, nTop = m_points[0].y(), nBottom = nTop;
    for (const QPoint& pt : m_points) {
        nLeft = qMin(nLeft, pt.x());
        nRight = qMax(nRight, pt.x());
        nTop = qMin(nTop, pt.y());
        nBottom = qMax(nBottom, pt.y());
    }
    const int w = int(m_nWidth);
    // Points (10,20) and (30,25) with width 2 give QRect(8, 18, 24, 9): the extremes widened by
    // the width on every side.
    m_rcBounds = QRect(nLeft - w, nTop - w, nRight - nLeft + 2 * w, nBottom - nTop + 2 * w);
    // The tracker starts on the bounds, so Draw's shift is zero until the stroke is moved.
    SetTrackerRect(m_rcBounds);
}

QRect CStroke::PaintBounds() const {
    if (!m_rcBounds.isNull())
        return CShape::PaintBounds();
    // Still being drawn: the points widened by the pen.
    QRect rc;
    for (const QPoint& pt : m_points)
        rc |= QRect(pt, QSize(1, 1));
    // One pixel more than the pen so the edges of a wide line are repainted too.
    const int w = int(m_nWidth) + 1;
    return rc.adjusted(-w, -w, w, w);
}

bool CStroke::Draw(QPainter& dc, int /*nMode*/) const {
    if (!IsVisible())
        return false;
    // After Move(5, 0) the tracker's corner is 5 right of the bounds' corner, so every point is
    // drawn 5 further right.
    const QPoint ptShift = Tracker().m_rect.topLeft() - m_rcBounds.topLeft();
    QPolygon polyline(m_points.size());
    for (int i = 0; i < m_points.size(); ++i)
        polyline[i] = m_points[i] + ptShift;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(QColor::fromRgba(m_crColor), DeviceWidth(dc, qreal(m_nWidth))));
    dc.drawPolyline(polyline);
    dc.restore();
    return true;
}
