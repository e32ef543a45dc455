#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>
#include <vector>

class CArrow;
class CShape;

// Picks arrows and strokes: a click selects every one under the point; a drag moves the first
// one hit (arrows before strokes), or resizes an arrow by a handle, and leaves it alone selected.
// Moves and resizes are recorded in the history.
class CSelectTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    void Cancel() override;
    // From the keyboard: arrows move the selected shape a pixel (Shift: ten), Ctrl+arrows move
    // a selected arrow's head (resize it), each a step of the history; Esc clears the selection.
    // Tab and Shift+Tab select the next and previous shape in the order a click looks at them, and
    // past the last one let the focus go on.
    bool Key(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers) override;
    bool TabStep(CSBImage& image, bool bNext) override;

    // A rectangle resized by a handle (hit codes 0..7) by d, never turning over.
    static QRect Resized(const QRect& rc, int nHit, const QPoint& d);

private:
    // Arrows, then strokes, that are shown: the order a click looks at them.
    static std::vector<CShape*> Candidates(const CSBImage& image);
    // The arrow resized by the handle m_nHit by d (picture pixels) from where the drag began.
    void ResizeArrow(CArrow& arrow, const QPoint& d) const;

    std::vector<CShape*> m_hits;
    CShape* m_pTarget = nullptr;
    int m_nHit = -1;
    QPoint m_ptStart;        // picture point of the press
    QPoint m_ptStartLogical; // and where it was on the view
    QRect m_rcStart;         // the target's frame when the drag began
    int m_nStartDirection = 0;
    bool m_bMoved = false;
};
