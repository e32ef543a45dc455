#pragma once

#include <QPoint>
#include <Qt>

class CAllView;
class CSBImage;
class CShape;
class QPainter;

// One mouse event as a tool sees it: the point in logical view coordinates (scroll position
// added), in the viewport's own coordinates and on the picture, and the keyboard modifiers held.
struct CToolEvent {
    QPoint ptLogical;
    QPoint ptWindow;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QPoint ptPicture; // the picture pixel under the pointer, where shapes are kept
};

// One tool of the whole-page view: what a press, the moves while the button is held and the
// release do to the page. The view does what every tool shares (focus, deselecting, keeping
// the pointer inside the picture, the position pane) and hands the rest to the tool of the
// page's m_nTool (or to the cut-out tool in cut-out mode).
class CPageTool {
public:
    explicit CPageTool(CAllView& view) : m_view(view) {}
    virtual ~CPageTool() = default;
    CPageTool(const CPageTool&) = delete;
    CPageTool& operator=(const CPageTool&) = delete;

    // Button down inside the picture. True: the tool holds the mouse until Release.
    virtual bool Press(CSBImage& image, const CToolEvent& event) = 0;
    // A move while the tool holds the mouse; the point is inside the picture.
    virtual void Move(CSBImage& /*image*/, const CToolEvent& /*event*/) {}
    virtual void Release(CSBImage& /*image*/, const CToolEvent& /*event*/) {}
    // Rubber bands and shapes in the making, painted over the page; ptOrigin is the logical
    // point of the viewport's top-left corner.
    virtual void PaintOverlay(QPainter& /*dc*/, const QPoint& /*ptOrigin*/) const {}
    // A key pressed in the view while this tool is current and holds no mouse drag; true when
    // the tool took it.
    virtual bool Key(CSBImage& /*image*/, int /*nKey*/, Qt::KeyboardModifiers /*modifiers*/) {
        return false;
    }
    // Tab (bNext) or Shift+Tab in the view: true when the tool moved within the page (to the
    // next shape); false lets the focus leave the view.
    virtual bool TabStep(CSBImage& /*image*/, bool /*bNext*/) { return false; }
    // Forgets the drag in progress (the page's shapes are going, or another page is shown).
    virtual void Cancel() {}

protected:
    // Draws a shape in the making over the view (its picture coordinates at the zoom).
    void PaintShape(QPainter& dc, const QPoint& ptOrigin, const CShape& shape, int nMode) const;

    CAllView& m_view;
};
