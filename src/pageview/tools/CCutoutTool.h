#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>
#include <QTimer>

// The cut-out mode: a drag marks a rectangle, shown inverted, that becomes the page's new
// visible extent (a view state pushed on the page's stack). The view scrolls one line toward
// the pointer when it leaves the visible part, and goes on scrolling while the pointer stays
// out there (the pointer itself is never moved: the band's corner stays at the visible edge).
class CCutoutTool : public CPageTool {
public:
    explicit CCutoutTool(CAllView& view);

    // How often the view scrolls a line while the pointer rests beyond the visible part.
    static constexpr int AUTO_SCROLL_MS = 50;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override;
    bool IsAutoScrolling() const { return m_scrollTimer.isActive(); }

private:
    // Scrolls toward the pointer when it is beyond the visible part, keeps the band's corner at
    // the visible edge and shows the band.
    void FollowPointer();

    bool m_bDragging = false;
    QPoint m_ptWindow; // the pointer, in viewport coordinates
    QTimer m_scrollTimer;
    QPoint m_ptStart;
    QPoint m_ptCurrent;
};
