#pragma once

#include "pageview/tools/CPageTool.h"

class CStroke;

// Freehand strokes with the current pen kind; Shift locks the line to the axis it started on.
class CPenTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override;

private:
    // The point after the axis lock; it sets the lock from the first Shift move.
    QPoint Locked(const QPoint& pt, Qt::KeyboardModifiers modifiers);
    void Append(CSBImage& image, const QPoint& pt);

    CStroke* m_pStroke = nullptr; // being drawn; owned by the page's stroke list
    QPoint m_ptLast;
    int m_nAxisLock = 0; // 0 none, 1 horizontal (y held), 2 vertical (x held)
};
