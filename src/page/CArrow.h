#pragma once

#include "page/CShape.h"

// A straight black arrow; the tracker's corners are its ends. While it is drawn the tracker
// holds tail (left-top) and head (right-bottom) as they are; Normalize turns it into a normal
// rectangle and m_nDirection tells which corner is the head.
class CArrow : public CShape {
public:
    CArrow();

    int Kind() const override;
    void Normalize();
    bool Draw(QPainter& dc, int nMode) const override;
    QRect PaintBounds() const override;
    // Whether the picture point lies within dTolerance of the shaft (a level or upright arrow
    // has no inside to be grabbed by).
    bool NearShaft(const QPoint& pt, double dTolerance) const;
    // Tail and head as drawn (by m_nDirection; a rubber band reads them as they stand).
    void Ends(bool bRubberBand, QPoint& ptTail, QPoint& ptHead) const;
    // Which corner of the normalized frame is the head (0..3); moving and resizing change it.
    int Direction() const { return m_nDirection; }
    void SetDirection(int nDirection) { m_nDirection = nDirection; }

private:
    int m_nDirection = 0;
};
