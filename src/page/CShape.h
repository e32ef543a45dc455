#pragma once

#include "page/CRectTracker.h"

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QtMath>

// How a shape is drawn: as it is saved and printed (no frame), on the screen (with the
// selection frame when selected), or as the rubber band of a drag in progress.
enum : int {
    DRAW_PAGE = 0,
    DRAW_SCREEN = 1,
    DRAW_RUBBERBAND = 2,
};

// One annotation on a page picture: a stroke, an arrow or a text box. Positions, pen widths and
// text sizes are in picture pixels of the display picture (not of the cut-out or the zoom the
// shape was drawn at), so the shape stays on the content it was drawn on: the view scales it by
// the zoom, a cut-out only clips it, and saving and printing draw it one to one.
class CShape {
public:
    explicit CShape(int nTrackerStyle) : m_tracker(QRect(), nTrackerStyle) {}
    virtual ~CShape() = default;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // SHAPE_STROKE, SHAPE_ARROW or SHAPE_TEXTBOX.
    virtual int Kind() const = 0;
    // Draws the shape in picture coordinates (the painter maps them to its device); false when
    // it is not visible. Selection frames are the view's: they keep their screen size.
    virtual bool Draw(QPainter& dc, int nMode) const = 0;
    // Whether the picture point lies on the shape (its tracker rectangle).
    virtual bool HitTest(const QPoint& pt) const {
        return m_bVisible && m_tracker.NormalizedRect().contains(pt);
    }
    virtual void Move(int dx, int dy) { m_tracker.m_rect.translate(dx, dy); }
    // Where the shape is: what moving and resizing change, and what their undo puts back.
    virtual QRect Frame() const { return m_tracker.m_rect; }
    virtual void SetFrame(const QRect& rc) { m_tracker.m_rect = rc; }
    virtual void SetVisible(int bVisible) { m_bVisible = bVisible; }
    int IsVisible() const { return m_bVisible; }
    virtual int IsSelected() const { return m_bSelected; }
    void SetSelected(int bSelected) { m_bSelected = bSelected; }
    // Everything Draw may paint in any mode (picture coordinates).
    virtual QRect PaintBounds() const { return m_tracker.NormalizedRect().adjusted(-1, -1, 1, 1); }
    // The frame drawn around the shape when it is selected, and its style (picture coordinates;
    // while an arrow is drawn its rectangle runs from tail to head).
    const CRectTracker& Tracker() const { return m_tracker; }

    // A pen width in picture pixels, widened to at least one device pixel: a painter that
    // shrinks the page would otherwise draw thin lines faded, as partly covered pixels.
    static qreal DeviceWidth(const QPainter& dc, qreal dWidth);

protected:
    void SetTrackerRect(const QRect& rc) { m_tracker.m_rect = rc; }

private:
    CRectTracker m_tracker; // the shape's frame, picture coordinates
    int m_bVisible = 1;
    int m_bSelected = 0;
};

inline qreal CShape::DeviceWidth(const QPainter& dc, qreal dWidth) {
    const qreal dScale = qSqrt(qAbs(dc.transform().determinant()));
    return dScale > 0 && dWidth * dScale < 1 ? 1 / dScale : dWidth;
}
