#pragma once

#include "page/CRectTracker.h"

#include <QPoint>

class QPainter;

// A straight black arrow; the tracker's corners are its ends, m_nDirection tells which is the
// head once the rectangle is normalised.
class CArrow {
public:
    CArrow();
    virtual ~CArrow() = default;

    void Normalize();
    void Draw(QPainter& dc, const QPoint& ptWindowToLogical, bool bRubberBand, int dx, int dy,
              bool bNoFrame) const;
    void Scroll(int dx, int dy) { m_tracker.m_rect.translate(-dx, -dy); }

    CRectTracker m_tracker{QRect(), CRectTracker::dottedLine | CRectTracker::resizeOutside};
    int m_bSelected = 0;
    int m_bVisible = 1;
    int m_nDirection = 0;
};
