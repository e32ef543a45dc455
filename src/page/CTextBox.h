#pragma once

#include "page/CRectTracker.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

class CAllView;
class QPainter;
class QPlainTextEdit;

// A text annotation: an edit window over the page while typing, painted text otherwise.
class CTextBox {
public:
    CTextBox() = default;
    virtual ~CTextBox(); // destroys the edit window

    void SetVisible(int bVisible);
    void SetMovable(int bMovable) { m_bMovable = bMovable; }
    int IsSelected() const { return m_bDragging; }
    void Render(QPainter& dc, const QPoint& ptWindowToLogical, bool bRubberBand, int dx, int dy,
                bool bText) const;

    CAllView* m_pView = nullptr;
    QPointer<QPlainTextEdit> m_pEdit; // the edit window, a child of the view
    int m_bMovable = 0;
    QPoint m_ptDragStart;
    int m_bDragging = 0;
    QRect m_rcFrame;
    CRectTracker m_tracker{QRect(), CRectTracker::dottedLine | CRectTracker::resizeOutside};
    QRect m_rcBand;
    QRect m_rcCreate;
    int m_bVisible = 1;
    int m_nHitBorder = -1;
    int m_nResizing = -1;
    QPoint m_ptLast;
};
