#pragma once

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

    QRect m_rect;
    int m_nStyle = 0;
    int m_nHandleSize = 7;
};
