#pragma once

#include "page/CShape.h"

#include <QVector>
#include <cstdint>

// One freehand line of the pen tool (pens, highlighters, eraser differ only in colour/width).
// The points never change once the stroke is finished; moving it moves the tracker rectangle
// and drawing shifts every point by the tracker's corner minus the bounds' corner.
class CStroke : public CShape {
public:
    CStroke(uint32_t nWidth, uint32_t crColor);

    int Kind() const override;
    void AddPoint(int x, int y);
    // Fixes the bounds (points widened by the pen width) and puts the tracker on them.
    void Finish();
    bool Draw(QPainter& dc, int nMode) const override;
    QRect PaintBounds() const override;
    // Pen width (picture pixels) and colour (0xAARRGGBB); another pen only before the first
    // point.
    uint32_t Width() const { return m_nWidth; }
    uint32_t Color() const { return m_crColor; }
    void SetPen(uint32_t nWidth, uint32_t crColor);
    // The points as drawn (picture coordinates, not moved with the stroke).
    const QVector<QPoint>& Points() const { return m_points; }

private:
    uint32_t m_nWidth;
    uint32_t m_crColor = 0xFF000000;
    QVector<QPoint> m_points;
    QRect m_rcBounds;
};

// Width and colour of the eight pen kinds.
struct PENKIND {
    uint32_t crColor;
    uint32_t nWidth;
};
const PENKIND& PenKindInfo(int nKind);
// The process-wide current pen kind, 0..7 (commands 32821..32828).
int GetCurrentPenKind();
void SetCurrentPenKind(int nKind);
