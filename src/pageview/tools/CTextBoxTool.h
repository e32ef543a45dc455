#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>

class CTextBox;

// Draws a text box's rectangle as a rubber band; on release the box opens for typing.
class CTextBoxTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override { m_pBox = nullptr; }

    // The window rectangle of a box drawn from ptStart to ptEnd: normalised, and 120 x 80
    // from its left-top corner when smaller than 10 x 10.
    static QRect BoxRect(const QPoint& ptStart, const QPoint& ptEnd);

private:
    CTextBox* m_pBox = nullptr; // being drawn; owned by the page's text box list
};
