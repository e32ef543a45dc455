#pragma once

#include <array>

#include <QPainter>
#include <QRect>

// Selection frame with optional resize handles around a rectangle; hit codes 0..8 as the
// page tools expect (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top, 5 right,
// 6 bottom, 7 left, 8 inside, -1 outside).
class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const QRect& rc, int nStyle) : m_rect(rc), m_nStyle(nStyle) {}
    virtual ~CRectTracker() = default;

    // The rectangle with left <= right and top <= bottom (QRect keeps a signed size).
    QRect NormalizedRect() const { return m_rect.normalized(); }
    // Where the point lies: a handle 0..7 (only with resize handles), inside 8, else -1.
    // The point is in the same coordinates as m_rect.
    int HitTest(const QPoint& pt) const {
        const QRect rc = NormalizedRect();
        if (m_nStyle & (resizeInside | resizeOutside)) {
            const std::array<QPoint, 8> corners = HandleCorners(rc);
            for (int i = 0; i < 8; ++i)
                if (QRect(corners[i], QSize(m_nHandleSize, m_nHandleSize)).contains(pt))
                    return i;
        }
        if (pt.x() >= rc.left() && pt.x() < rc.left() + rc.width() && pt.y() >= rc.top() &&
            pt.y() < rc.top() + rc.height())
            return hitMiddle;
        return hitNothing;
    }

    // Draws the dotted frame and, with resize handles, the eight handles; the rectangle is
    // shifted by ptOffset first.
    void Draw(QPainter& dc, const QPoint& ptOffset = QPoint()) const {
        const QRect rc = NormalizedRect().translated(ptOffset);
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setBrush(Qt::NoBrush);
        dc.setPen(QPen(Qt::black, 1, (m_nStyle & solidLine) ? Qt::SolidLine : Qt::DotLine));
        dc.drawRect(rc.adjusted(0, 0, -1, -1));
        if (m_nStyle & (resizeInside | resizeOutside)) {
            const int s = m_nHandleSize;
            for (const QPoint& pt : HandleCorners(rc))
                dc.fillRect(QRect(pt, QSize(s, s)), Qt::black);
        }
        dc.restore();
    }
    // The area Draw paints.
    QRect DrawnRect() const {
        const int s = (m_nStyle & resizeOutside) ? m_nHandleSize : 0;
        return NormalizedRect().adjusted(-s, -s, s, s);
    }

    QRect m_rect;
    int m_nStyle = 0;
    int m_nHandleSize = 7;

private:
    // Top-left corners of the eight handles of rc, in hit-code order. Outside handles sit just
    // beyond the corners and edge midpoints.
    std::array<QPoint, 8> HandleCorners(const QRect& rc) const {
        const int s = m_nHandleSize;
        const QRect rcHandles = (m_nStyle & resizeOutside) ? rc.adjusted(-s, -s, s, s) : rc;
        const int l = rcHandles.left(), t = rcHandles.top();
        const int r = rcHandles.left() + rcHandles.width() - s;
        const int b = rcHandles.top() + rcHandles.height() - s;
        const int cx = rc.left() + rc.width() / 2 - s / 2;
        const int cy = rc.top() + rc.height() / 2 - s / 2;
        return {{{l, t}, {r, t}, {r, b}, {l, b}, {cx, t}, {r, cy}, {cx, b}, {l, cy}}};
    }
};
