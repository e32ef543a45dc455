#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>
#include <vector>

class CShape;

// Picks arrows and strokes: a click selects every one under the point; a drag moves the first
// one hit (arrows before strokes), or resizes an arrow by a handle, and leaves it alone selected.
class CSelectTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void Cancel() override;

    // A rectangle resized by a handle (hit codes 0..7) by d, never turning over.
    static QRect Resized(const QRect& rc, int nHit, const QPoint& d);

private:
    std::vector<CShape*> m_hits;
    CShape* m_pTarget = nullptr;
    int m_nHit = -1;
    QPoint m_ptStart;
    QRect m_rcStart;
    bool m_bMoved = false;
};
