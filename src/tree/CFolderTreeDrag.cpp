/*
 * Drags the marked rows of the folder tree: Arm records a left press, MouseMove starts the drag
 * once the pointer has moved the system drag distance, and Begin builds a picture of the marks,
 * computes its hotspot, loads cursors and starts a timer aimed at the tree. While dragging, MoveTo
 * and Tick keep m_pDropTarget and the insertion line current, Tick also auto-scrolls and expands
 * folders, and PaintPicture draws the picture at PictureRect. End removes the picture and the
 * override cursor, then either moves or copies the marks into the target folder (DropIntoFolder)
 * or reorders them among siblings (Reorder). The tree must call Forget or Reset when items leave,
 * so the stored item pointers never dangle.
 */
#include "CFolderTreeDrag.h"

#include "CFolderItem.h"
#include "CFolderTreeCtrl.h"
#include "FOLDERINFO.h"
#include "FolderOpMessages.h"
#include "controls/CPrompt.h"
#include "store/FolderOps.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

CFolderTreeDrag::CFolderTreeDrag(CFolderTreeCtrl& tree, CFolderTreeMarks& marks)
    : m_tree(tree), m_marks(marks) {}

CFolderTreeDrag::~CFolderTreeDrag() = default;

// Only records the press; nothing is drawn and no cursor changes until MouseMove crosses the drag
// distance.
void CFolderTreeDrag::Arm(const QPoint& ptPress) {
    m_bPending = true;
    m_ptPress = ptPress;
}

// Returns true while merely pending too, so the tree skips hot tracking. With a start distance of
// 10, a press at (10,10) and a move to (13,11) gives a length of 4 and only returns true; a move
// to (16,14) gives 10 and begins.
bool CFolderTreeDrag::MouseMove(const QPoint& pt, Qt::MouseButtons buttons,
                                Qt::KeyboardModifiers mods) {
    if (IsDragging()) {
        m_modifiers = mods;
        MoveTo(pt);
        return true;
    }
    if (!m_bPending || !(buttons & Qt::LeftButton))
        return false;
    if ((pt - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
        m_modifiers = mods;
        // Begins at the press point, not the current one, so the hotspot is where the row was
        // grabbed; MoveTo then catches up to pt.
        Begin(m_ptPress);
        // Begin can fail (no marks, no row under the press, no picture); the move is still
        // reported as taken.
        if (IsDragging())
            MoveTo(pt);
    }
    return true;
}

// pt is in viewport coordinates; a release outside the viewport's rectangle cancels instead of
// dropping.
void CFolderTreeDrag::Release(const QPoint& pt, Qt::KeyboardModifiers mods) {
    m_modifiers = mods;
    End(!m_tree.viewport()->rect().contains(pt));
}

// Lets Ctrl switch between the copy and move cursors at once; with no drop target ChooseCursor
// leaves the cursor as it is.
void CFolderTreeDrag::SetModifiers(Qt::KeyboardModifiers mods) {
    m_modifiers = mods;
    ChooseCursor(m_pDropTarget);
}

// The timer was started with the tree as receiver, so the tree forwards every timer id here and
// only the drag's own id is consumed.
bool CFolderTreeDrag::TimerTick(int nTimerId) {
    if (nTimerId != m_timer.timerId())
        return false;
    Tick();
    return true;
}

// Clears only the pointers that equal pItem; other feedback stays as it is.
void CFolderTreeDrag::Forget(QTreeWidgetItem* pItem) {
    if (m_pDropTarget == pItem)
        m_pDropTarget = nullptr;
    if (m_pInsertMark == pItem)
        m_pInsertMark = nullptr;
}

void CFolderTreeDrag::Reset() {
    m_pDropTarget = m_pInsertMark = nullptr;
}

// Draws one row per non-null mark. Example: widest label 100 px, font height 14, three marks gives
// nW = 124 and a 126 x 48 pixmap. Returns false when nothing is marked or the pixmap cannot be
// made.
bool CFolderTreeDrag::BuildImage() {
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItem* pItem : m_marks.List())
        if (pItem)
            items.append(pItem);
    if (items.isEmpty())
        return false;
    const QFontMetrics metrics(m_tree.font());
    int nTextWidth = 0;
    for (QTreeWidgetItem* pItem : items)
        nTextWidth = qMax(nTextWidth, metrics.horizontalAdvance(pItem->text(0)));
    // The label frame starts right of the icon; wide enough that no label is cut.
    const int nW = nTextWidth + 16 + 8;
    const int nH = metrics.height();
    const int nK = items.size();
    // Each row is nH + 2 high, with a one-pixel margin round the whole picture.
    QPixmap pixmap(nW + 2, nK * (nH + 2));
    if (pixmap.isNull())
        return false;
    // The white background becomes transparent through the mask Begin sets.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setFont(m_tree.font());
    for (int i = 0; i < nK; ++i) {
        const int nTop = 1 + i * (nH + 2);
        painter.setPen(Qt::black);
        // Vertical connector at x 1: every row but the last runs 18 px down towards the next row,
        // the last stops at the 8 px branch drawn next.
        painter.drawLine(1, nTop, 1, nTop + (i == nK - 1 ? 8 : 18));
        painter.drawLine(1, nTop + 8, 6, nTop + 8);
        const QIcon icon =
            CFolderTreeCtrl::TreeImages().value(CFolderTreeCtrl::GetItemImage(items[i]));
        painter.drawPixmap(4, nTop, icon.pixmap(16, 16));
        // The label frame starts at x 20, just past the 16 px icon drawn at x 4.
        const QRect rcLabel(20, nTop, nW - 20, nH);
        painter.fillRect(rcLabel, Qt::white);
        painter.drawRect(rcLabel.adjusted(0, 0, -1, -1));
        painter.drawText(rcLabel.adjusted(2, 0, -2, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, items[i]->text(0));
    }
    painter.end();
    m_dragPixmap = pixmap;
    return true;
}

// Returns early when the cursor is unchanged. The first call pushes an override cursor and later
// calls replace it, so End needs just one restore; a cursor with no pixmap, other than the arrow,
// is shown as the arrow.
void CFolderTreeDrag::SetCursor(DragCursor nCursor) {
    if (nCursor == m_nCurrentCursor)
        return;
    m_nCurrentCursor = nCursor;
    const QCursor cursor = m_cursors[nCursor].pixmap().isNull() && nCursor != CURSOR_ARROW
                               ? QCursor(Qt::ArrowCursor)
                               : m_cursors[nCursor];
    if (!m_bOverrideCursor) {
        QGuiApplication::setOverrideCursor(cursor);
        m_bOverrideCursor = true;
    } else {
        QGuiApplication::changeOverrideCursor(cursor);
    }
}

// A null target keeps the previous cursor. Scrap rows only accept reordering, so they show move
// when they share a parent with the marks and no-drop otherwise; folders show copy while Ctrl is
// held.
void CFolderTreeDrag::ChooseCursor(QTreeWidgetItem* pTarget) {
    if (!pTarget)
        return;
    if (CFolderTreeCtrl::IsScrapItem(pTarget))
        SetCursor(m_marks.ShareParent(pTarget) ? CURSOR_MOVE : CURSOR_NODROP);
    else
        SetCursor((m_modifiers & Qt::ControlModifier) ? CURSOR_COPY : CURSOR_MOVE);
}

// Hotspot example: a row two levels deep (two parents, nDepth 3), indentation 20, no horizontal
// scroll, press x 70: hotspot x = 70 - 40 = 30, and y is the offset of the press within its row.
// An invalid row rectangle gives (8,8).
bool CFolderTreeDrag::Begin(const QPoint& pt) {
    if (m_marks.IsEmpty())
        return false;
    QTreeWidgetItem* pHit = m_tree.itemAt(pt);
    if (!pHit || !BuildImage()) {
        m_bPending = false;
        return false;
    }
    m_pDropTarget = nullptr;
    int nDepth = 1;
    for (QTreeWidgetItem* p = pHit->parent(); p; p = p->parent())
        ++nDepth;
    const QRect rcRow = m_tree.visualItemRect(pHit);
    m_ptHotspot = rcRow.isValid() ? QPoint(m_tree.horizontalScrollBar()->value() + pt.x() -
                                               (nDepth - 1) * m_tree.indentation(),
                                           pt.y() - rcRow.top())
                                  : QPoint(8, 8);
    // Cursor images are loaded once per drag object, on the first drag; missing images fall back
    // to standard shapes.
    if (!m_bCursorsLoaded) {
        m_cursors[CURSOR_ARROW] = QCursor(Qt::ArrowCursor);
        const QPixmap nodrop(QStringLiteral(":/tree/cursor_nodrop.png"));
        const QPixmap move(QStringLiteral(":/tree/cursor_move.png"));
        const QPixmap copy(QStringLiteral(":/tree/cursor_copy.png"));
        m_cursors[CURSOR_NODROP] =
            nodrop.isNull() ? QCursor(Qt::ForbiddenCursor) : QCursor(nodrop, 0, 0);
        m_cursors[CURSOR_MOVE] = move.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(move, 0, 0);
        m_cursors[CURSOR_COPY] = copy.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(copy, 0, 0);
        m_bCursorsLoaded = true;
    }
    // CURSOR_NONE matches no real cursor, so the first ChooseCursor always reaches the override
    // code in SetCursor.
    m_nCurrentCursor = CURSOR_NONE;
    ChooseCursor(pHit);

    // White is transparent: the picture shows the tree through it.
    m_dragPixmap.setMask(m_dragPixmap.createMaskFromColor(Qt::white));
    m_bDragging = true;
    m_ptLast = pt;
    // Paints the picture at once and starts the timer that drives auto-scroll and folder
    // expansion.
    m_tree.viewport()->update(PictureRect());
    m_timer.start(m_nTimerInterval, &m_tree);
    m_nHoverTicks = 0;
    return true;
}

// The picture's top-left is the pointer minus the hotspot, so the grabbed point stays under the
// pointer.
QRect CFolderTreeDrag::PictureRect() const {
    return m_bDragging ? QRect(m_ptLast - m_ptHotspot, m_dragPixmap.size()) : QRect();
}

void CFolderTreeDrag::PaintPicture(QPainter& painter) const {
    if (m_bDragging)
        painter.drawPixmap(PictureRect().topLeft(), m_dragPixmap);
}

// Both the old and the new rectangle are invalidated, so the old picture is erased and the new one
// drawn. Outside the viewport the drop target and cursor are left unchanged.
void CFolderTreeDrag::MoveTo(const QPoint& pt) {
    // The picture follows the pointer; outside the list it is cut at the list's edge.
    m_tree.viewport()->update(PictureRect());
    m_ptLast = pt;
    m_tree.viewport()->update(PictureRect());
    if (!m_tree.viewport()->rect().contains(pt))
        return;
    QTreeWidgetItem* pTarget = m_tree.itemAt(pt);
    // Called before the assignment so the old target's highlight can still be removed.
    SetDropFeedback(m_pDropTarget, pTarget);
    ChooseCursor(pTarget);
    m_pDropTarget = pTarget;
}

// Unhighlights the old target unless it is itself a mark, then clears the line and repaints the
// whole viewport, since the line may be anywhere. Folder targets are highlighted by selecting
// them, scrap siblings of the marks get a line after them, and other scraps get no feedback.
void CFolderTreeDrag::SetDropFeedback(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew) {
    if (pOld && !m_marks.Contains(pOld))
        m_marks.Show(pOld, false);
    m_pInsertMark = nullptr;
    m_tree.viewport()->update();
    if (!pNew)
        return;
    QTreeWidgetItem* pFirst = m_marks.First();
    if (pFirst && pNew == pFirst->parent()) {
        // Dropped on their own folder: they go first, so the line stands below the folder.
        m_pInsertMark = m_tree.itemBelow(pNew);
        m_bInsertAfter = false;
        if (!m_pInsertMark) {
            m_pInsertMark = pNew;
            m_bInsertAfter = true;
        }
        return;
    }
    if (!CFolderTreeCtrl::IsScrapItem(pNew)) {
        pNew->setSelected(true);
        return;
    }
    if (m_marks.ShareParent(pNew)) {
        m_pInsertMark = pNew;
        m_bInsertAfter = true;
    }
}

// Auto-scrolls by one step while the pointer lies in the top or bottom row band. Example: rows 20
// high, viewport 200 high: y 1 to 19 scrolls up, y 181 to 199 scrolls down, and with nVisible 10
// the target becomes the ninth row below the first visible one. y 0 does not scroll.
void CFolderTreeDrag::Tick() {
    if (!IsDragging())
        return;
    const QPoint pt = m_ptLast;
    QTreeWidgetItem* pFirstVisible = m_tree.itemAt(QPoint(1, 1));
    const int nH = pFirstVisible ? m_tree.visualItemRect(pFirstVisible).height() : 0;
    const int nBottom = m_tree.viewport()->height();
    if (pFirstVisible && nH > 0 && pt.y() > 0 && pt.y() < nH) {
        m_tree.verticalScrollBar()->setValue(m_tree.verticalScrollBar()->value() - 1);
        m_tree.EnsureVisibleKeepScroll(pFirstVisible);
        SetDropFeedback(m_pDropTarget, pFirstVisible);
        m_pDropTarget = pFirstVisible;
    } else if (pFirstVisible && nH > 0 && pt.y() > nBottom - nH && pt.y() < nBottom) {
        m_tree.verticalScrollBar()->setValue(m_tree.verticalScrollBar()->value() + 1);
        const int nVisible = qMax(1, nBottom / nH);
        QTreeWidgetItem* pItem = pFirstVisible;
        for (int i = 0; i < nVisible - 1 && pItem && m_tree.itemBelow(pItem); ++i)
            pItem = m_tree.itemBelow(pItem);
        SetDropFeedback(m_pDropTarget, pItem);
        m_tree.EnsureVisibleKeepScroll(pItem);
        m_pDropTarget = pItem;
    }
    // The count grows on each tick over a collapsed folder with children; the tick that finds 3
    // expands it and restarts the count, about 1.2 s at the default 300 ms interval.
    if (m_nHoverTicks == 3) {
        m_nHoverTicks = 0;
        if (m_pDropTarget)
            m_pDropTarget->setExpanded(true);
    }
    if (m_pDropTarget && m_pDropTarget->childCount() > 0 && !m_pDropTarget->isExpanded())
        ++m_nHoverTicks;
}

// Tears down in a fixed order: stop the timer, erase the picture, clear the feedback, restore the
// cursor, repaint the marks; only then does it act on the drop.
void CFolderTreeDrag::End(bool bCancel) {
    m_timer.stop();
    m_tree.viewport()->update(PictureRect());
    m_bDragging = false;
    m_bPending = false;
    // Kept before SetDropFeedback and the reset below clear it.
    QTreeWidgetItem* pTarget = m_pDropTarget;
    SetDropFeedback(m_pDropTarget, nullptr);
    m_pDropTarget = nullptr;
    if (m_bOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_bOverrideCursor = false;
    }
    m_nCurrentCursor = CURSOR_ARROW;
    m_marks.ShowAll();
    if (bCancel || !pTarget || m_marks.IsEmpty())
        return;
    QTreeWidgetItem* pFirst = m_marks.First();
    // Folders other than the marks' own parent receive the marks; a drop on their own parent or on
    // a scrap goes to Reorder, which checks the case itself.
    if ((!pFirst || pTarget != pFirst->parent()) && !CFolderTreeCtrl::IsScrapItem(pTarget))
        DropIntoFolder(pTarget);
    else
        Reorder(pTarget);
}

// The first child whose label matches exactly, or null.
QTreeWidgetItem* CFolderTreeDrag::FindChildByText(QTreeWidgetItem* pParent,
                                                  const QString& strText) const {
    // Names differing only in case are different folders here.
    for (int i = 0; i < pParent->childCount(); ++i)
        if (pParent->child(i)->text(0) == strText)
            return pParent->child(i);
    return nullptr;
}

// Moves (or with Ctrl copies) each mark into pTarget on disk, then mirrors the change in the tree.
// Items that failed are skipped and keep their place; their messages are shown after redrawing. A
// name already present in the target reuses that existing row rather than adding a second one.
void CFolderTreeDrag::DropIntoFolder(QTreeWidgetItem* pTarget) {
    FOLDERINFO* pTargetInfo = CFolderTreeCtrl::GetItemInfo(pTarget);
    if (!pTargetInfo)
        return;
    // The selection's path is taken before paths change and is updated below when the selected
    // item is moved, so SelectPath finds it afterwards.
    QTreeWidgetItem* pSelected = m_tree.currentItem();
    QString strSelect = m_tree.GetItemPath(pSelected);
    const QString strTarget = pTargetInfo->strPath;
    const bool bCopy = m_modifiers & Qt::ControlModifier;
    m_tree.SetRedraw(false);
    m_tree.setCurrentItem(nullptr);
    QStringList messages;
    const QList<QTreeWidgetItem*> marks = m_marks.List();
    // Iterates a copy, because Replace and DeleteNodeItem change the live mark list.
    for (QTreeWidgetItem* pItem : marks) {
        // An item that went with an earlier one (it lay below it) is gone.
        const int nIndex = m_marks.List().indexOf(pItem);
        // The target itself and top-level items are never moved.
        if (!pItem || nIndex < 0 || pItem == pTarget || !pItem->parent())
            continue;
        m_marks.Show(pItem, false);
        const QString strName = pItem->text(0);
        QString strNewPath;
        const FolderOpResult result =
            bCopy ? CopyFolderInto(m_tree.GetItemPath(pItem), strTarget, &strNewPath)
                  : MoveFolderInto(m_tree.GetItemPath(pItem), strTarget, &strNewPath);
        if (result != FolderOpResult::Ok) {
            // Refused or failed: the item stays where it is, marked as before.
            messages.append(FolderOpMessage(FolderOpKind::Drop, result, strName, pTarget->text(0)));
            continue;
        }
        QTreeWidgetItem* pNew = nullptr;
        QTreeWidgetItem* pExisting = FindChildByText(pTarget, strName);
        if (!bCopy) {
            // Emitted with the old path, before strPath is overwritten.
            emit m_tree.folderMoved(m_tree.GetItemPath(pItem), strNewPath);
            FOLDERINFO* pInfo = CFolderTreeCtrl::GetItemInfo(pItem);
            pInfo->strPath = strNewPath;
            UnlinkFolderInfo(pInfo);
            LinkFolderInfo(pTargetInfo, pInfo);
            if (!pExisting) {
                m_tree.ReinsertItem(pItem, pTarget, CFolderTreeCtrl::INSERT_LAST, nullptr);
                pNew = pItem;
            } else {
                m_tree.DeleteNodeItem(pItem);
                pNew = pExisting;
            }
        } else if (!pExisting) {
            pNew = m_tree.InsertNode(strNewPath, pTarget, CFolderTreeCtrl::INSERT_LAST);
            m_tree.FillChildren(strNewPath, pNew);
        } else {
            pNew = pExisting;
        }
        // The new row takes the old one's place in the list, so the marks keep their order.
        m_marks.Replace(pItem, pNew, nIndex);
        if (pItem == pSelected)
            strSelect = m_tree.GetItemPath(pNew);
        // Sort type 3 lies outside the 0 to 2 of the sort menu, so no sort entry is shown checked
        // for this folder.
        pTargetInfo->nSortType = 3;
    }
    m_tree.RenumberChildren(pTarget);
    m_tree.SetRedraw(true);
    m_tree.SelectPath(strSelect);
    m_marks.ShowAll();
    // Errors come after redraw is back on, so the tree is up to date behind the dialog.
    for (const QString& strMessage : messages)
        CPrompt::Error(&m_tree, strMessage);
}

// Places the marks, in list order, either first in their own parent (target is that parent) or
// right after a sibling target. Nothing happens when any mark lies in another folder. Example:
// children A B C D, marks [D, B], target A: D goes after A, then B after D, giving A D B C.
void CFolderTreeDrag::Reorder(QTreeWidgetItem* pTarget) {
    QTreeWidgetItem* pFirst = m_marks.First();
    QTreeWidgetItem* pFolder = nullptr;
    QTreeWidgetItem* pAfter = nullptr;
    CFolderTreeCtrl::InsertPos pos = CFolderTreeCtrl::INSERT_FIRST;
    if (pFirst && pTarget == pFirst->parent()) {
        pFolder = pTarget;
    } else if (m_marks.ShareParent(pTarget)) {
        pFolder = pTarget->parent();
        pos = CFolderTreeCtrl::INSERT_AFTER;
        pAfter = pTarget;
    }
    if (!pFolder)
        return;
    for (QTreeWidgetItem* pItem : m_marks.List())
        if (pItem && pItem->parent() != pFolder)
            return;
    const QString strSelect = m_tree.GetItemPath(m_tree.currentItem());
    m_tree.SetRedraw(false);
    const int nX = m_tree.horizontalScrollBar()->value();
    m_tree.setCurrentItem(nullptr);
    FOLDERINFO* pFolderInfo = CFolderTreeCtrl::GetItemInfo(pFolder);
    const QList<QTreeWidgetItem*> marks = m_marks.List();
    for (QTreeWidgetItem* pItem : marks) {
        if (!pItem || !m_marks.Contains(pItem))
            continue;
        // A target that is itself a mark stays put, and the following marks chain after it.
        if (pItem != pAfter)
            m_tree.ReinsertItem(pItem, pFolder, pos, pAfter);
        pos = CFolderTreeCtrl::INSERT_AFTER;
        pAfter = pItem;
        if (pFolderInfo)
            pFolderInfo->nSortType = 3;
    }
    m_tree.RenumberChildren(pFolder);
    m_tree.SetRedraw(true);
    m_tree.SelectPath(strSelect);
    m_marks.ShowAll();
    // Restores the horizontal scroll saved before reinserting.
    m_tree.horizontalScrollBar()->setValue(nX);
}
