#include "page/CArrow.h"

#include "page/PageTypes.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

CArrow::CArrow() = default;

void CArrow::Normalize() {
    const QRect rc = m_tracker.m_rect;
    const int x1 = rc.x(), y1 = rc.y(), x2 = RectRight(rc), y2 = RectBottom(rc);
    if (x2 >= x1)
        m_nDirection = (y2 >= y1) ? 0 : 1;
    else
        m_nDirection = (y2 < y1) ? 2 : 3;
    m_tracker.m_rect = QRect(qMin(x1, x2), qMin(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

void CArrow::Draw(QPainter& dc, const QPoint& ptWindowToLogical, bool bRubberBand, int dx, int dy,
                  bool bNoFrame) const {
    const QRect rc = m_tracker.m_rect;
    if (!m_bVisible || (rc.width() == 0 && rc.height() == 0))
        return;
    const int x1 = rc.x() + ptWindowToLogical.x(), y1 = rc.y() + ptWindowToLogical.y();
    const int x2 = x1 + rc.width(), y2 = y1 + rc.height();
    QPoint ptTail(x1, y1), ptHead(x2, y2);
    if (!bRubberBand) {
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
    const double fx = ptTail.x() - ptHead.x(), fy = ptTail.y() - ptHead.y();
    const double dLength = std::sqrt(fx * fx + fy * fy);
    const double phi = std::atan2(fy, fx);
    const double dWing = 0.26179938783333334;
    const QPoint ptWing1(int(ptHead.x() + 20 * std::cos(phi - dWing)),
                         int(ptHead.y() + 20 * std::sin(phi - dWing)));
    const QPoint ptWing2(int(ptHead.x() + 20 * std::cos(phi + dWing)),
                         int(ptHead.y() + 20 * std::sin(phi + dWing)));
    const QPoint ptOffset(dx, dy);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (bRubberBand)
        dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::black);
    dc.drawLine(ptTail + ptOffset, ptHead + ptOffset);
    if (dLength > 20) {
        const QPoint head[3] = {ptHead + ptOffset, ptWing1 + ptOffset, ptWing2 + ptOffset};
        dc.drawPolygon(head, 3);
    }
    dc.restore();
    if (m_bSelected && !bNoFrame) {
        dc.save();
        dc.setPen(QPen(Qt::black, 1, Qt::DotLine));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(QRect(x1 + dx, y1 + dy, rc.width(), rc.height()).adjusted(0, 0, -1, -1));
        dc.restore();
    }
}
