#pragma once

#include "pageview/tools/CPageTool.h"

class CArrow;

// Straight arrows from the press point (tail) to the release point (head).
class CArrowTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override { m_pArrow = nullptr; }

private:
    void SetHead(CSBImage& image, const QPoint& pt);

    CArrow* m_pArrow = nullptr; // being drawn; owned by the page's arrow list
};
