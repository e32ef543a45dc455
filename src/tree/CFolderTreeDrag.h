#pragma once

#include <QBasicTimer>
#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <memory>

class CFolderTreeCtrl;
class CFolderTreeMarks;
class QPainter;
class QTreeWidgetItem;

// Dragging the marked items of the folder tree: into a folder (move, or copy with Ctrl) or to
// another place among their siblings (the custom order). The tree hands it the mouse, the
// Ctrl key and its timer ticks while a drag is pending or running. The picture of the dragged
// items is painted by the tree over its own rows, under the pointer: no window of its own is
// moved over the screen and the mouse is not grabbed (the pressed list keeps receiving the
// moves until the button comes up), which works where windows cannot place themselves.
class CFolderTreeDrag {
public:
    // The cursor shown during a drag.
    enum DragCursor { CURSOR_NONE, CURSOR_ARROW, CURSOR_NODROP, CURSOR_MOVE, CURSOR_COPY };

    CFolderTreeDrag(CFolderTreeCtrl& tree, CFolderTreeMarks& marks);
    ~CFolderTreeDrag();

    bool IsDragging() const { return m_bDragging; }
    DragCursor GetCursor() const { return m_nCurrentCursor; }
    QTreeWidgetItem* GetDropTarget() const { return m_pDropTarget; }
    // The row the insertion line stands before (none: no line).
    QTreeWidgetItem* GetInsertMark() const { return m_pInsertMark; }
    bool IsInsertMarkAfter() const { return m_bInsertAfter; }
    const QPixmap& GetPixmap() const { return m_dragPixmap; }
    // Where the picture is painted over the list's viewport (empty when not dragging).
    QRect PictureRect() const;
    // Paints the picture (the list's paint event calls it last).
    void PaintPicture(QPainter& painter) const;
    int GetTimerId() const { return m_timer.timerId(); }
    void SetTimerInterval(int nMilliseconds) { m_nTimerInterval = nMilliseconds; }

    // A left press on the list: moving far enough with the button down starts the drag.
    void Arm(const QPoint& ptPress);
    void Disarm() { m_bPending = false; }
    // The mouse moved: true when the drag (pending or running) took the move.
    bool MouseMove(const QPoint& pt, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    // The left button came up over pt: drop there (outside the list: cancel).
    void Release(const QPoint& pt, Qt::KeyboardModifiers mods);
    void Cancel() { End(true); }
    // Ctrl went down or up during the drag: copy or move.
    void SetModifiers(Qt::KeyboardModifiers mods);
    // A tick of the tree's timer: true when it was the drag's.
    bool TimerTick(int nTimerId);

    // The item leaves the tree: no handle to it stays.
    void Forget(QTreeWidgetItem* pItem);
    // The tree was cleared.
    void Reset();

private:
    bool Begin(const QPoint& pt);
    bool BuildImage();
    void MoveTo(const QPoint& pt);
    void End(bool bCancel);
    void Tick();
    void SetDropFeedback(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew);
    void ChooseCursor(QTreeWidgetItem* pTarget);
    void SetCursor(DragCursor nCursor);
    void DropIntoFolder(QTreeWidgetItem* pTarget);
    void Reorder(QTreeWidgetItem* pTarget);
    QTreeWidgetItem* FindChildByText(QTreeWidgetItem* pParent, const QString& strText) const;

    CFolderTreeCtrl& m_tree;
    CFolderTreeMarks& m_marks;
    bool m_bPending = false;
    QPoint m_ptPress;
    bool m_bDragging = false;
    QPixmap m_dragPixmap;
    QPoint m_ptHotspot;
    QTreeWidgetItem* m_pDropTarget = nullptr;
    QTreeWidgetItem* m_pInsertMark = nullptr;
    bool m_bInsertAfter = false;
    int m_nHoverTicks = 0;
    QBasicTimer m_timer;
    int m_nTimerInterval = 300;
    DragCursor m_nCurrentCursor = CURSOR_NONE;
    QCursor m_cursors[5];
    bool m_bCursorsLoaded = false;
    bool m_bOverrideCursor = false;
    Qt::KeyboardModifiers m_modifiers;
    QPoint m_ptLast;
};
