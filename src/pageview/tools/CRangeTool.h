#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>

// The range tool: a press away from the selection drops what is lifted and drags a new band; a
// press on the selection lifts its pixels (leaving white behind, recorded as an erase) and moves
// or resizes it, the lifted pixels following and stretching.
class CRangeTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void Cancel() override { m_bTracking = false; }

private:
    // The selection rectangle for the pointer at pt (logical), not yet normalised for a band.
    QRect Tracked(const QPoint& pt) const;
    void Track(CSBImage& image, const QPoint& pt);

    bool m_bTracking = false;
    int m_nHit = -1; // -1 a new band, 0..7 a handle, 8 the inside (move)
    QPoint m_ptStart;
    QRect m_rcStart; // the selection when the drag began
};
