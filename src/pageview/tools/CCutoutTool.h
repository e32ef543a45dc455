#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>

// The cut-out mode: a drag marks a rectangle, shown inverted, that becomes the page's new
// visible extent (a view state pushed on the page's stack). The view scrolls one line toward
// the pointer when it leaves the visible part.
class CCutoutTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override;

private:
    bool m_bDragging = false;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
};
