/*
 * Draws a straight arrow whose ends are two corners of the shape's tracker rectangle, and tests
 * whether a point lies near its shaft. While the arrow is dragged out, the tracker holds tail and
 * head as raw corners. Normalize then gives the rectangle a non-negative size and records in
 * m_nDirection which corner became the head. Ends reads the two points back by that direction, and
 * Draw and NearShaft both take their points from Ends, so they agree with it.
 */
#include "page/CArrow.h"

#include "page/PageTypes.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

constexpr double kWing = 0.26179938783333334; // 15 degrees
constexpr int kHeadLength = 20;

} // namespace

CArrow::CArrow() : CShape(CRectTracker::dottedLine | CRectTracker::resizeOutside) {}

int CArrow::Kind() const {
    return SHAPE_ARROW;
}

void CArrow::Normalize() {
    const QRect rc = Tracker().m_rect;
    const int x1 = rc.x(), y1 = rc.y(), x2 = RectRight(rc), y2 = RectBottom(rc);
    // Example: a drag from (10,50) to (40,20) has x2 >= x1 and y2 < y1, so the direction is 1, and
    // Ends later puts the tail at left-bottom (10,50) and the head at right-top (40,20) of the
    // normalized frame.
    if (x2 >= x1)
        m_nDirection = (y2 >= y1) ? 0 : 1;
    else
        m_nDirection = (y2 < y1) ? 2 : 3;
    SetTrackerRect(QRect(qMin(x1, x2), qMin(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)));
}

void CArrow::Ends(bool bRubberBand, QPoint& ptTail, QPoint& ptHead) const {
    const QRect rc = Tracker().m_rect;
    const int x1 = rc.x(), y1 = rc.y(), x2 = RectRight(rc), y2 = RectBottom(rc);
    ptTail = QPoint(x1, y1);
    ptHead = QPoint(x2, y2);
    if (bRubberBand)
        return;
    switch (m_nDirection) {
    case 1:
        ptTail = QPoint(x1, y2);
        ptHead = QPoint(x2, y1);
        break;
    case 2:
        ptTail = QPoint(x2, y2);
        ptHead = QPoint(x1, y1);
        break;
    case 3:
        ptTail = QPoint(x2, y1);
        ptHead = QPoint(x1, y2);
        break;
    default:
        break;
    }
}

QRect CArrow::PaintBounds() const {
    // The head reaches up to 20 units beyond the shaft's rectangle.
    const QRect rc = Tracker().m_rect.normalized();
    const int s = kHeadLength + 2;
    return rc.adjusted(-s, -s, s, s);
}

bool CArrow::NearShaft(const QPoint& pt, double dTolerance) const {
    if (!IsVisible())
        return false;
    QPoint ptTail, ptHead;
    Ends(false, ptTail, ptHead);
    // Distance from the point to the segment tail-head.
    const double ax = ptTail.x(), ay = ptTail.y();
    const double dx = ptHead.x() - ax, dy = ptHead.y() - ay;
    const double dLength2 = dx * dx + dy * dy;
    // t projects the point onto the tail-to-head line and is clamped to the segment, so the
    // nearest shaft point is found; a zero-length arrow measures from the tail. Squared distances
    // are compared, so no square root is taken.
    double t = dLength2 > 0 ? ((pt.x() - ax) * dx + (pt.y() - ay) * dy) / dLength2 : 0.0;
    t = qBound(0.0, t, 1.0);
    const double ex = ax + t * dx - pt.x(), ey = ay + t * dy - pt.y();
    return ex * ex + ey * ey <= dTolerance * dTolerance;
}

bool CArrow::Draw(QPainter& dc, int nMode) const {
    const QRect rc = Tracker().m_rect;
    if (!IsVisible() || (rc.width() == 0 && rc.height() == 0))
        return false;
    QPoint ptTail, ptHead;
    Ends(nMode == DRAW_RUBBERBAND, ptTail, ptHead);
    const double fx = ptTail.x() - ptHead.x(), fy = ptTail.y() - ptHead.y();
    const double dLength = std::sqrt(fx * fx + fy * fy);
    // phi points from the head back toward the tail, so wings at plus and minus kWing from it
    // trail behind the head along the shaft.
    const double phi = std::atan2(fy, fx);
    const QPoint ptWing1(int(ptHead.x() + kHeadLength * std::cos(phi - kWing)),
                         int(ptHead.y() + kHeadLength * std::sin(phi - kWing)));
    const QPoint ptWing2(int(ptHead.x() + kHeadLength * std::cos(phi + kWing)),
                         int(ptHead.y() + kHeadLength * std::sin(phi + kWing)));
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(Qt::black, DeviceWidth(dc, 1)));
    dc.setBrush(Qt::black);
    dc.drawLine(ptTail, ptHead);
    // An arrow no longer than its head gets only the line, so the wings never reach past the tail.
    if (dLength > kHeadLength) {
        const QPoint head[3] = {ptHead, ptWing1, ptWing2};
        dc.drawPolygon(head, 3);
    }
    dc.restore();
    return true;
}
