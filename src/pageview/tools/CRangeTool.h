#pragma once

#include "pageview/tools/CPageTool.h"

#include <QRect>

// The range tool: a press away from the selection drops what is lifted and drags a new band; a
// press on the selection lifts its pixels (leaving white behind, recorded as an erase) and moves
// or resizes it, the lifted pixels following and stretching.
//
// From the keyboard: Shift+arrows grow a band from the middle of what the view shows, in
// picture pixels (KEY_STEP a key, KEY_STEP_LARGE with Ctrl); Enter makes it the selection and
// Esc lets it go.
class CRangeTool : public CPageTool {
public:
    using CPageTool::CPageTool;

    bool Press(CSBImage& image, const CToolEvent& event) override;
    void Move(CSBImage& image, const CToolEvent& event) override;
    void Release(CSBImage& image, const CToolEvent& event) override;
    bool Key(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers) override;
    void PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const override;
    void Cancel() override {
        m_bTracking = false;
        m_bKeyBand = false;
    }

    static constexpr int KEY_STEP = 10;
    static constexpr int KEY_STEP_LARGE = 100;

    // Whether a keyboard band is being grown, and its picture pixels.
    bool HasKeyBand() const { return m_bKeyBand; }
    QRect KeyBand(const CSBImage& image) const;

private:
    // The selection rectangle for the pointer at pt (logical), not yet normalised for a band.
    QRect Tracked(const QPoint& pt) const;
    void Track(CSBImage& image, const QPoint& pt);
    // Where a keyboard band starts: the middle of the part of the page the viewport shows.
    QPoint KeyAnchor(const CSBImage& image) const;
    void GrowKeyBand(CSBImage& image, int nKey, Qt::KeyboardModifiers modifiers);
    void EndKeyBand(CSBImage& image, bool bDrop);

    bool m_bTracking = false;
    int m_nHit = -1; // -1 a new band, 0..7 a handle, 8 the inside (move)
    QPoint m_ptStart;
    QRect m_rcStart; // the selection when the drag began
    bool m_bKeyBand = false;
    QPoint m_ptKeyAnchor; // picture pixels: the fixed corner of the keyboard band
    QPoint m_ptKeyPoint;  // and the corner the arrows move
};
