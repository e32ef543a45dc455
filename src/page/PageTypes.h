#pragma once

#include "picture/PictureFormat.h"

#include <QRect>

// Tools of a page picture (m_nTool).
enum : int {
    TOOL_NONE = -1,
    TOOL_SELECT = 0,
    TOOL_PEN = 1,
    TOOL_ARROW = 2,
    TOOL_TEXTBOX = 3,
    TOOL_RANGE = 4,
};

// Shape kinds (CShape::Kind, HISITEM::nType).
enum : int {
    SHAPE_STROKE = 0,
    SHAPE_ARROW = 1,
    SHAPE_TEXTBOX = 2,
};

// History actions (HISITEM::nAction).
enum : int {
    HIS_PLACE = 0,
    HIS_DELETE = 2,
    HIS_CUTOUT = 3,
    HIS_ERASE = 4,
    HIS_MOVE = 5, // a shape moved or resized
};

// Status-bar panes the page view writes into.
enum : int {
    ID_PANE_POSITION = 59143,
    ID_PANE_RANGE_SIZE = 59144,
    ID_PANE_PICTURE_SIZE = 59145,
};

// A save to a .pdf path names no writer: it fails when writing.
enum : int { PICTURE_PDF = 256 };

class CShape;
class CSBImage;

// One edit-history entry: a command that undoes and redoes itself on its picture (see
// HistoryItems.h and CEraseItem.h for the kinds). Its shape is not owned and is null for cut-out
// and erase entries.
class HISITEM {
public:
    HISITEM(int nTypeOf, CShape* pShapeOf, int nActionOf)
        : m_nType(nTypeOf), m_pShape(pShapeOf), m_nAction(nActionOf) {}
    virtual ~HISITEM() = default;
    HISITEM(const HISITEM&) = delete;
    HISITEM& operator=(const HISITEM&) = delete;
    virtual void Undo(CSBImage& image) = 0;
    virtual void Redo(CSBImage& image) = 0;

    // The shape kind, the shape (null for cut-out and erase entries) and the action.
    int Type() const { return m_nType; }
    CShape* Shape() const { return m_pShape; }
    int Action() const { return m_nAction; }

private:
    int m_nType = SHAPE_STROKE;
    CShape* m_pShape = nullptr;
    int m_nAction = HIS_PLACE;
};

// One cut-out and zoom state of a page view. Rectangles are left/top inclusive and
// right/bottom exclusive in the sense of RectRight/RectBottom below; rcView starts at (0, 0).
struct VIEWSTATE {
    int nZoom = 100;    // zoom percent of this state
    int nCutZoom = 100; // zoom percent at which rcCut is exact
    QRect rcSource;     // picture pixels shown
    QRect rcView;       // view rectangle at nZoom
    QRect rcCut;        // view rectangle at nCutZoom
};

// Edges of a QRect as exclusive right/bottom coordinates (QRect::right() is inclusive).
inline int RectRight(const QRect& rc) {
    return rc.x() + rc.width();
}
inline int RectBottom(const QRect& rc) {
    return rc.y() + rc.height();
}
// A rectangle from its four edges, right and bottom exclusive.
inline QRect RectFromEdges(int nLeft, int nTop, int nRight, int nBottom) {
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}
