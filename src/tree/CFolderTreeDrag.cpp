// Dragging the marked items of the folder tree: into a folder (move, or copy with Ctrl) or to
// another place among their siblings (the custom order).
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
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

void CFolderTreeCtrl::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    if (IsDragging()) {
        m_dragModifiers = pEvent->modifiers();
        DragMoveTo(pt);
        pEvent->accept();
        return;
    }
    if (m_nPendingDrag && (pEvent->buttons() & Qt::LeftButton)) {
        if ((pt - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragModifiers = pEvent->modifiers();
            BeginDrag(m_ptPress);
            if (IsDragging())
                DragMoveTo(pt);
        }
        pEvent->accept();
        return;
    }
    SetHotItem(itemAt(pt));
    pEvent->accept();
}

void CFolderTreeCtrl::leaveEvent(QEvent* pEvent) {
    if (!IsDragging())
        SetHotItem(nullptr);
    QTreeWidget::leaveEvent(pEvent);
}

bool CFolderTreeCtrl::event(QEvent* pEvent) {
    // Esc must reach the drag even when a shortcut elsewhere would take it.
    if (pEvent->type() == QEvent::ShortcutOverride && IsDragging()) {
        pEvent->accept();
        return true;
    }
    return QTreeWidget::event(pEvent);
}

bool CFolderTreeCtrl::BuildDragImage() {
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItem* pItem : m_marks)
        if (pItem)
            items.append(pItem);
    if (items.isEmpty())
        return false;
    const QFontMetrics metrics(font());
    int nTextWidth = 0;
    for (QTreeWidgetItem* pItem : items)
        nTextWidth = qMax(nTextWidth, metrics.horizontalAdvance(pItem->text(0)));
    // The label frame starts right of the icon; wide enough that no label is cut.
    const int nW = nTextWidth + 16 + 8;
    const int nH = metrics.height();
    const int nK = items.size();
    QPixmap pixmap(nW + 2, nK * (nH + 2));
    if (pixmap.isNull())
        return false;
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setFont(font());
    for (int i = 0; i < nK; ++i) {
        const int nTop = 1 + i * (nH + 2);
        painter.setPen(Qt::black);
        painter.drawLine(1, nTop, 1, nTop + (i == nK - 1 ? 8 : 18));
        painter.drawLine(1, nTop + 8, 6, nTop + 8);
        const QIcon icon = TreeImages().value(GetItemImage(items[i]));
        painter.drawPixmap(4, nTop, icon.pixmap(16, 16));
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

void CFolderTreeCtrl::SetDragCursor(DragCursor nCursor) {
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

void CFolderTreeCtrl::ChooseDragCursor(QTreeWidgetItem* pTarget) {
    if (!pTarget)
        return;
    if (IsScrapItem(pTarget))
        SetDragCursor(ShareParent(pTarget) ? CURSOR_MOVE : CURSOR_NODROP);
    else
        SetDragCursor((m_dragModifiers & Qt::ControlModifier) ? CURSOR_COPY : CURSOR_MOVE);
}

bool CFolderTreeCtrl::BeginDrag(const QPoint& pt) {
    if (m_marks.isEmpty())
        return false;
    QTreeWidgetItem* pHit = itemAt(pt);
    if (!pHit || !BuildDragImage()) {
        m_nPendingDrag = 0;
        return false;
    }
    m_pDropTarget = nullptr;
    int nDepth = 1;
    for (QTreeWidgetItem* p = pHit->parent(); p; p = p->parent())
        ++nDepth;
    const QRect rcRow = visualItemRect(pHit);
    m_ptHotspot =
        rcRow.isValid()
            ? QPoint(horizontalScrollBar()->value() + pt.x() - (nDepth - 1) * indentation(),
                     pt.y() - rcRow.top())
            : QPoint(8, 8);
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
    m_nCurrentCursor = CURSOR_NONE;
    ChooseDragCursor(pHit);

    // The picture follows the mouse over the whole screen, above every window.
    m_pDragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                                         Qt::WindowTransparentForInput);
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pDragImage->setPixmap(m_dragPixmap);
    m_pDragImage->setMask(m_dragPixmap.createMaskFromColor(Qt::white));
    m_pDragImage->resize(m_dragPixmap.size());
    m_pDragImage->move(viewport()->mapToGlobal(pt) - m_ptHotspot);
    m_pDragImage->show();
    m_ptLastDrag = pt;
    viewport()->grabMouse();
    m_dragTimer.start(m_nDragTimerInterval, this);
    m_nHoverTicks = 0;
    return true;
}

void CFolderTreeCtrl::DragMoveTo(const QPoint& pt) {
    m_ptLastDrag = pt;
    if (m_pDragImage)
        m_pDragImage->move(viewport()->mapToGlobal(pt) - m_ptHotspot);
    if (!viewport()->rect().contains(pt))
        return;
    QTreeWidgetItem* pTarget = itemAt(pt);
    SetDropFeedback(m_pDropTarget, pTarget);
    ChooseDragCursor(pTarget);
    m_pDropTarget = pTarget;
}

void CFolderTreeCtrl::SetDropFeedback(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew) {
    if (pOld && !m_marks.contains(pOld))
        SetMark(pOld, false);
    m_pInsertMark = nullptr;
    viewport()->update();
    if (!pNew)
        return;
    QTreeWidgetItem* pFirst = m_marks.isEmpty() ? nullptr : m_marks.first();
    if (pFirst && pNew == pFirst->parent()) {
        // Dropped on their own folder: they go first, so the line stands below the folder.
        m_pInsertMark = itemBelow(pNew);
        m_bInsertAfter = false;
        if (!m_pInsertMark) {
            m_pInsertMark = pNew;
            m_bInsertAfter = true;
        }
        return;
    }
    if (!IsScrapItem(pNew)) {
        pNew->setSelected(true);
        return;
    }
    if (ShareParent(pNew)) {
        m_pInsertMark = pNew;
        m_bInsertAfter = true;
    }
}

void CFolderTreeCtrl::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() == m_dragTimer.timerId()) {
        DragTimerTick();
        return;
    }
    QTreeWidget::timerEvent(pEvent);
}

void CFolderTreeCtrl::DragTimerTick() {
    if (!IsDragging())
        return;
    const QPoint pt = m_ptLastDrag;
    if (m_pDragImage)
        m_pDragImage->move(viewport()->mapToGlobal(pt) - m_ptHotspot);
    QTreeWidgetItem* pFirstVisible = itemAt(QPoint(1, 1));
    const int nH = pFirstVisible ? visualItemRect(pFirstVisible).height() : 0;
    const int nBottom = viewport()->height();
    if (pFirstVisible && nH > 0 && pt.y() > 0 && pt.y() < nH) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        EnsureVisibleKeepScroll(pFirstVisible);
        SetDropFeedback(m_pDropTarget, pFirstVisible);
        m_pDropTarget = pFirstVisible;
    } else if (pFirstVisible && nH > 0 && pt.y() > nBottom - nH && pt.y() < nBottom) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        const int nVisible = qMax(1, nBottom / nH);
        QTreeWidgetItem* pItem = pFirstVisible;
        for (int i = 0; i < nVisible - 1 && pItem && itemBelow(pItem); ++i)
            pItem = itemBelow(pItem);
        SetDropFeedback(m_pDropTarget, pItem);
        EnsureVisibleKeepScroll(pItem);
        m_pDropTarget = pItem;
    }
    if (m_nHoverTicks == 3) {
        m_nHoverTicks = 0;
        if (m_pDropTarget)
            m_pDropTarget->setExpanded(true);
    }
    if (m_pDropTarget && m_pDropTarget->childCount() > 0 && !m_pDropTarget->isExpanded())
        ++m_nHoverTicks;
}

void CFolderTreeCtrl::EndDrag(const QPoint& pt, bool bCancel) {
    (void)pt;
    m_dragTimer.stop();
    viewport()->releaseMouse();
    m_pDragImage.reset();
    m_nPendingDrag = 0;
    QTreeWidgetItem* pTarget = m_pDropTarget;
    SetDropFeedback(m_pDropTarget, nullptr);
    m_pDropTarget = nullptr;
    if (m_bOverrideCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_bOverrideCursor = false;
    }
    m_nCurrentCursor = CURSOR_ARROW;
    MarkAllListed();
    if (bCancel || !pTarget || m_marks.isEmpty())
        return;
    QTreeWidgetItem* pFirst = m_marks.first();
    if ((!pFirst || pTarget != pFirst->parent()) && !IsScrapItem(pTarget))
        DropIntoFolder(pTarget);
    else
        Reorder(pTarget);
}

QTreeWidgetItem* CFolderTreeCtrl::FindChildByText(QTreeWidgetItem* pParent,
                                                  const QString& strText) const {
    // Names differing only in case are different folders here.
    for (int i = 0; i < pParent->childCount(); ++i)
        if (pParent->child(i)->text(0) == strText)
            return pParent->child(i);
    return nullptr;
}

void CFolderTreeCtrl::DropIntoFolder(QTreeWidgetItem* pTarget) {
    FOLDERINFO* pTargetInfo = GetItemInfo(pTarget);
    if (!pTargetInfo)
        return;
    QTreeWidgetItem* pSelected = currentItem();
    QString strSelect = GetItemPath(pSelected);
    const QString strTarget = pTargetInfo->strPath;
    const bool bCopy = m_dragModifiers & Qt::ControlModifier;
    SetRedraw(false);
    setCurrentItem(nullptr);
    QStringList messages;
    const QList<QTreeWidgetItem*> marks = m_marks;
    for (QTreeWidgetItem* pItem : marks) {
        // An item that went with an earlier one (it lay below it) is gone.
        const int nIndex = m_marks.indexOf(pItem);
        if (!pItem || nIndex < 0 || pItem == pTarget || !pItem->parent())
            continue;
        SetMark(pItem, false);
        const QString strName = pItem->text(0);
        QString strNewPath;
        const FolderOpResult result =
            bCopy ? CopyFolderInto(GetItemPath(pItem), strTarget, &strNewPath)
                  : MoveFolderInto(GetItemPath(pItem), strTarget, &strNewPath);
        if (result != FolderOpResult::Ok) {
            // Refused or failed: the item stays where it is, marked as before.
            messages.append(FolderOpMessage(FolderOpKind::Drop, result, strName));
            continue;
        }
        QTreeWidgetItem* pNew = nullptr;
        QTreeWidgetItem* pExisting = FindChildByText(pTarget, strName);
        if (!bCopy) {
            emit folderMoved(GetItemPath(pItem), strNewPath);
            FOLDERINFO* pInfo = GetItemInfo(pItem);
            pInfo->strPath = strNewPath;
            UnlinkFolderInfo(pInfo);
            LinkFolderInfo(pTargetInfo, pInfo);
            if (!pExisting) {
                ReinsertItem(pItem, pTarget, INSERT_LAST, nullptr);
                pNew = pItem;
            } else {
                DeleteNodeItem(pItem);
                pNew = pExisting;
            }
        } else if (!pExisting) {
            pNew = InsertNode(strNewPath, pTarget, INSERT_LAST);
            FillChildren(strNewPath, pNew);
        } else {
            pNew = pExisting;
        }
        const int nNow = m_marks.indexOf(pItem);
        if (nNow >= 0)
            m_marks[nNow] = pNew;
        else if (pNew && !m_marks.contains(pNew))
            m_marks.insert(qMin(nIndex, m_marks.size()), pNew);
        if (pItem == pSelected)
            strSelect = GetItemPath(pNew);
        pTargetInfo->nSortType = 3;
    }
    RenumberChildren(pTarget);
    SetRedraw(true);
    SelectPath(strSelect);
    MarkAllListed();
    for (const QString& strMessage : messages)
        CPrompt::Error(this, strMessage);
}

void CFolderTreeCtrl::Reorder(QTreeWidgetItem* pTarget) {
    QTreeWidgetItem* pFirst = m_marks.isEmpty() ? nullptr : m_marks.first();
    QTreeWidgetItem* pFolder = nullptr;
    QTreeWidgetItem* pAfter = nullptr;
    InsertPos pos = INSERT_FIRST;
    if (pFirst && pTarget == pFirst->parent()) {
        pFolder = pTarget;
    } else if (ShareParent(pTarget)) {
        pFolder = pTarget->parent();
        pos = INSERT_AFTER;
        pAfter = pTarget;
    }
    if (!pFolder)
        return;
    for (QTreeWidgetItem* pItem : m_marks)
        if (pItem && pItem->parent() != pFolder)
            return;
    const QString strSelect = GetItemPath(currentItem());
    SetRedraw(false);
    const int nX = horizontalScrollBar()->value();
    setCurrentItem(nullptr);
    FOLDERINFO* pFolderInfo = GetItemInfo(pFolder);
    const QList<QTreeWidgetItem*> marks = m_marks;
    for (QTreeWidgetItem* pItem : marks) {
        if (!pItem || !m_marks.contains(pItem))
            continue;
        if (pItem != pAfter)
            ReinsertItem(pItem, pFolder, pos, pAfter);
        pos = INSERT_AFTER;
        pAfter = pItem;
        if (pFolderInfo)
            pFolderInfo->nSortType = 3;
    }
    RenumberChildren(pFolder);
    SetRedraw(true);
    SelectPath(strSelect);
    MarkAllListed();
    horizontalScrollBar()->setValue(nX);
}
