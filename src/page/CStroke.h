#pragma once

#include "page/CRectTracker.h"

#include <QPoint>
#include <QRect>
#include <QVector>
#include <cstdint>

class QPainter;

// One freehand line of the pen tool (pens, highlighters, eraser differ only in colour/width).
class CStroke {
public:
    CStroke(uint32_t nWidth, uint32_t crColor);
    virtual ~CStroke() = default;

    void AddPoint(int x, int y);
    // Fixes the bounds; ptLogicalToWindow converts logical view coordinates to window ones.
    void Finish(const QPoint& ptLogicalToWindow);
    // Draws the polyline; ptWindowToLogical converts the tracker's window coordinates to the
    // painter's logical ones, (dx, dy) is added on top. Returns false when not visible.
    bool Draw(QPainter& dc, const QPoint& ptWindowToLogical, int dx, int dy, bool bNoFrame) const;
    void Scroll(int dx, int dy) { m_tracker.m_rect.translate(-dx, -dy); }

    uint32_t m_nWidth;
    uint32_t m_crColor = 0xFF000000;
    QVector<QPoint> m_points;
    QRect m_rcBounds;
    CRectTracker m_tracker{QRect(), CRectTracker::dottedLine};
    int m_bVisible = 1;
    int m_bSelected = 0;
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
