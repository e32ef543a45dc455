#pragma once

#include "page/CRectTracker.h"

#include <QPoint>
#include <QRect>

class QPainter;

// How a shape is drawn: as it is saved and printed (no frame), on the screen (with the
// selection frame when selected), or as the rubber band of a drag in progress.
enum : int {
    DRAW_PAGE = 0,
    DRAW_SCREEN = 1,
    DRAW_RUBBERBAND = 2,
};

// One annotation on a page picture: a stroke, an arrow or a text box. Positions are logical
// view coordinates (the cut-out's top-left corner is (0, 0), one unit one pixel of the view at
// the zoom the shape was drawn at); scrolling moves nothing, the view adds its scroll position.
class CShape {
public:
    explicit CShape(int nTrackerStyle) : m_tracker(QRect(), nTrackerStyle) {}
    virtual ~CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // SHAPE_STROKE, SHAPE_ARROW or SHAPE_TEXTBOX.
    virtual int Kind() const = 0;
    // Draws the shape shifted by ptOffset; false when it is not visible.
    virtual bool Draw(QPainter& dc, const QPoint& ptOffset, int nMode) const = 0;
    // Whether the logical point lies on the shape (its tracker rectangle).
    virtual bool HitTest(const QPoint& pt) const {
        return m_bVisible && m_tracker.NormalizedRect().contains(pt);
    }
    virtual void Move(int dx, int dy) { m_tracker.m_rect.translate(dx, dy); }
    virtual void SetVisible(int bVisible) { m_bVisible = bVisible; }
    int IsVisible() const { return m_bVisible; }
    virtual int IsSelected() const { return m_bSelected; }
    void SetSelected(int bSelected) { m_bSelected = bSelected; }
    // Everything Draw may paint in any mode, frame and handles included (logical).
    virtual QRect PaintBounds() const { return m_tracker.DrawnRect().adjusted(-1, -1, 1, 1); }

    CRectTracker m_tracker; // selection frame, logical
    int m_bVisible = 1;
    int m_bSelected = 0;
};
