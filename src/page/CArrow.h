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
    bool Draw(QPainter& dc, const QPoint& ptOffset, int nMode) const override;
    QRect PaintBounds() const override;
    // Tail and head as drawn (by m_nDirection; a rubber band reads them as they stand).
    void Ends(bool bRubberBand, QPoint& ptTail, QPoint& ptHead) const;

    int m_nDirection = 0;
};
