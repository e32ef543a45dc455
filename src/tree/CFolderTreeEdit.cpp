// Editing the scrapbook from the folder tree: mouse and keys, the context menu and the commands
// new folder, rename, delete, move up and down, and undo of an order change.
#include "CFolderItem.h"
#include "CFolderTreeCtrl.h"
#include "FOLDERINFO.h"
#include "FolderOpMessages.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "store/FolderOps.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Mouse

void CFolderTreeCtrl::mousePressEvent(QMouseEvent* pEvent) {
    // A right press cancels any drag, marks only the row hit and opens the menu there, so the
    // commands act on that row.
    const QPoint pt = pEvent->position().toPoint();
    if (pEvent->button() == Qt::RightButton) {
        if (IsDragging())
            m_drag.Cancel();
        QTreeWidgetItem* pHit = itemAt(pt);
        m_marks.Clear();
        setCurrentItem(pHit);
        m_marks.Only(pHit);
        m_marks.RemoveNulls();
        ShowContextMenu(viewport()->mapToGlobal(pt));
        pEvent->accept();
        return;
    }
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->accept();
        return;
    }
    // The root label toggles the root and nothing else happens.
    if (HitRootLabel(pt)) {
        ToggleRoot();
        pEvent->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    QTreeWidgetItem* pHit = itemAt(pt);
    if (pHit && IsOnExpandButton(pHit, pt)) {
        if (pHit->childCount() > 0) {
            pHit->setExpanded(!pHit->isExpanded());
            m_marks.Clear(); // the control's click notification
        }
        pEvent->accept();
        return;
    }
    // Every other left press arms a drag; Begin later refuses it if no row lies under the press
    // point.
    m_drag.Arm(pt);
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    // Ctrl toggles the hit row, Shift extends to it, and a plain press narrows to one row only
    // when a single mark exists; several marks are narrowed on release instead.
    if (!m_marks.IsEmpty()) {
        if (mods & Qt::ControlModifier) {
            m_marks.Toggle(pHit);
        } else if (mods & Qt::ShiftModifier) {
            m_marks.Extend(pHit);
        } else {
            m_marks.SetLastItem(pHit);
            // Several marks stay until the release, so that they can be dragged together.
            if (m_marks.List().size() == 1) {
                m_marks.Clear();
                setCurrentItem(pHit);
                m_marks.Only(pHit);
            }
        }
    } else {
        m_marks.SetLastItem(pHit);
        setCurrentItem(pHit);
        m_marks.Only(pHit);
    }
    m_marks.RemoveNulls();
    pEvent->accept();
}

// Completes the deferred choice of a plain press: without a drag, the marks narrow to the last
// pressed row. Disarm follows so a later move with the button up cannot start a drag.
void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier)) && !IsDragging() &&
        !m_marks.IsEmpty()) {
        m_marks.Clear();
        setCurrentItem(m_marks.LastItem());
        m_marks.Only(m_marks.LastItem());
        m_marks.RemoveNulls();
    }
    if (IsDragging())
        m_drag.Release(pt, mods);
    m_drag.Disarm();
    pEvent->accept();
}

void CFolderTreeCtrl::mouseMoveEvent(QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    // Hot tracking runs only when the drag did not take the move.
    if (!m_drag.MouseMove(pt, pEvent->buttons(), pEvent->modifiers()))
        SetHotItem(itemAt(pt));
    pEvent->accept();
}

void CFolderTreeCtrl::leaveEvent(QEvent* pEvent) {
    // During a drag the hot row is kept when the pointer leaves the list.
    if (!IsDragging())
        SetHotItem(nullptr);
    QTreeWidget::leaveEvent(pEvent);
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    const QPoint pt = pEvent->position().toPoint();
    if (pEvent->button() == Qt::LeftButton && HitRootLabel(pt)) {
        ToggleRoot();
        pEvent->accept();
        return;
    }
    if (pEvent->button() == Qt::LeftButton) {
        QTreeWidgetItem* pHit = itemAt(pt);
        // The expand button is left out because the press already toggled it.
        if (pHit && !IsOnExpandButton(pHit, pt) && pHit->childCount() > 0)
            pHit->setExpanded(!pHit->isExpanded());
    }
    pEvent->accept();
}

void CFolderTreeCtrl::contextMenuEvent(QContextMenuEvent* pEvent) {
    // Mouse presses open the menu themselves; this is the keyboard's menu key.
    if (pEvent->reason() != QContextMenuEvent::Mouse)
        ShowContextMenuAtSelection();
    pEvent->accept();
}

void CFolderTreeCtrl::ShowContextMenuAtSelection() {
    QTreeWidgetItem* pItem = currentItem();
    QPoint pt = viewport()->rect().center();
    if (pItem) {
        const QRect rc = visualItemRect(pItem);
        const int nLabel = fontMetrics().horizontalAdvance(pItem->text(0));
        // Aims at the middle of the label: row left, plus icon width, plus 4, plus half the text
        // width; with no current item, the viewport's centre.
        pt = QPoint(rc.left() + iconSize().width() + 4 + nLabel / 2, rc.center().y());
    }
    ShowContextMenu(viewport()->mapToGlobal(pt));
}

// Each action carries its command id and gets its enabled and checked state from OnUpdate. After
// exec the state is checked again, and the command runs unless OnUpdate disables it; ids OnUpdate
// does not know (false) run regardless.
void CFolderTreeCtrl::ShowContextMenu(const QPoint& ptScreen) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TreePopup"));
    auto add = [this](QMenu* pMenu, int nID, const QString& strText) {
        QAction* pAction = pMenu->addAction(strText);
        pAction->setData(nID);
        CCmdUI cmdUI(nID);
        if (OnUpdate(nID, cmdUI)) {
            pAction->setEnabled(cmdUI.m_bEnabled);
            if (cmdUI.m_nCheck) {
                pAction->setCheckable(true);
                pAction->setChecked(true);
            }
        }
    };
    add(&menu, ID_TREE_NEW_FOLDER, QStringLiteral("フォルダ作成"));
    add(&menu, ID_TREE_DELETE, QStringLiteral("削除\tDel"));
    add(&menu, ID_TREE_RENAME, QStringLiteral("名前変更\tF2"));
    menu.addSeparator();
    QMenu* pSort = menu.addMenu(QStringLiteral("並び替え"));
    add(pSort, ID_TREE_SORT_DATE_ASC, QStringLiteral("日付昇順"));
    add(pSort, ID_TREE_SORT_DATE_DESC, QStringLiteral("日付降順"));
    add(pSort, ID_TREE_SORT_NAME, QStringLiteral("名前順"));
    add(&menu, ID_TREE_UNDO_ORDER, QStringLiteral("元に戻す"));
    add(&menu, ID_TREE_MOVE_UP, QStringLiteral("上へ\tAlt+↑"));
    add(&menu, ID_TREE_MOVE_DOWN, QStringLiteral("下へ\tAlt+↓"));
    menu.addSeparator();
    add(&menu, ID_TREE_MENU_EXPAND_ALL, QStringLiteral("フォルダを全て展開"));
    add(&menu, ID_TREE_MENU_COLLAPSE_ALL, QStringLiteral("フォルダを全て閉じる"));
    menu.addSeparator();
    add(&menu, ID_FULLTEXT_SEARCH, QStringLiteral("テキストの全文検索"));
    add(&menu, ID_TREE_REFRESH, QStringLiteral("最新の情報に更新\tF5"));
    QAction* pChosen = menu.exec(ptScreen);
    if (!pChosen)
        return;
    const int nID = pChosen->data().toInt();
    CCmdUI cmdUI(nID);
    if (OnUpdate(nID, cmdUI) && !cmdUI.m_bEnabled)
        return;
    OnCommand(nID);
}

// ---------------------------------------------------------------------------------------------
// Keys

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* pEvent) {
    // While a label is being edited, every key goes to the editor.
    if (state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(pEvent);
        return;
    }
    const int nKey = pEvent->key();
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    const bool bRootSelected = currentItem() && IsRootPath(GetItemPath(currentItem()));
    // Keeps the modifiers for commands run from here (Shift+Delete deletes for good); swallow
    // resets the sentinel -1, which means reading the live keyboard state.
    m_commandModifiers = mods;
    auto swallow = [this, pEvent]() {
        m_commandModifiers = Qt::KeyboardModifiers(-1);
        pEvent->accept();
    };
    if (nKey == Qt::Key_F10 && (mods & Qt::ShiftModifier)) {
        ShowContextMenuAtSelection();
        return swallow();
    }
    if (nKey == Qt::Key_Menu) {
        ShowContextMenuAtSelection();
        return swallow();
    }
    if (nKey == Qt::Key_Control && IsDragging()) {
        // Ctrl is ORed in so the copy cursor appears regardless of whether this press already
        // reports Ctrl among the modifiers.
        m_drag.SetModifiers(mods | Qt::ControlModifier);
        return swallow();
    }
    if (nKey == Qt::Key_Escape && IsDragging()) {
        m_drag.Cancel();
        return swallow();
    }
    // Left on the root is swallowed, so the base view never collapses the root or moves away from
    // it.
    if (nKey == Qt::Key_Left && bRootSelected)
        return swallow();
    if (mods & Qt::AltModifier) {
        if (nKey == Qt::Key_Up) {
            OnCommand(ID_TREE_MOVE_UP);
            return swallow();
        }
        if (nKey == Qt::Key_Down) {
            OnCommand(ID_TREE_MOVE_DOWN);
            return swallow();
        }
    }
    if ((nKey == Qt::Key_Up || nKey == Qt::Key_Down) && (mods & Qt::ShiftModifier)) {
        m_marks.ExtendByKey(nKey == Qt::Key_Down);
        return swallow();
    }
    if (nKey == Qt::Key_Delete) {
        OnCommand(ID_TREE_DELETE);
        return swallow();
    }
    if (nKey == Qt::Key_F2) {
        OnCommand(ID_TREE_RENAME);
        return swallow();
    }
    if (nKey == Qt::Key_F5) {
        Rebuild(QString());
        return swallow();
    }
    // Keys passed on to the base view run no command of ours, so the sentinel is restored.
    m_commandModifiers = Qt::KeyboardModifiers(-1);
    // Keys that only move the caret (or type) leave a single selection behind.
    switch (nKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
        break;
    default:
        // These keys can move the caret, so the marks and the last-pressed row are cleared first,
        // leaving the caret's row as the one meant.
        m_marks.SetLastItem(nullptr);
        m_marks.Clear();
        break;
    }
    QTreeWidget::keyPressEvent(pEvent);
}

void CFolderTreeCtrl::keyReleaseEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Control && IsDragging()) {
        m_drag.SetModifiers(pEvent->modifiers() & ~Qt::ControlModifier);
        pEvent->accept();
        return;
    }
    QTreeWidget::keyReleaseEvent(pEvent);
}

// -1 sets every bit, which no real key state reports; outside key handling (menu, mouse) the
// current keyboard state is asked for.
Qt::KeyboardModifiers CFolderTreeCtrl::CommandModifiers() const {
    if (m_commandModifiers != Qt::KeyboardModifiers(-1))
        return m_commandModifiers;
    return QGuiApplication::queryKeyboardModifiers();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CFolderTreeCtrl::OnUpdate(int nID, CCmdUI& cmdUI) {
    // Returns false for ids it does not handle. Delete and Rename are disabled only on the root
    // and stay enabled with no current item. A sort entry is checked when the folder's type equals
    // its offset from ID_TREE_SORT_DATE_ASC, the offset OnCommand hands to OnSort. Move up and
    // down need a parent and a sibling on that side.
    QTreeWidgetItem* pSel = currentItem();
    const FOLDERINFO* pInfo = GetItemInfo(pSel);
    switch (nID) {
    case ID_TREE_NEW_FOLDER:
    case ID_TREE_MENU_EXPAND_ALL:
    case ID_TREE_MENU_COLLAPSE_ALL:
    case ID_TREE_REFRESH:
    case ID_FULLTEXT_SEARCH:
        cmdUI.Enable(true);
        return true;
    case ID_TREE_DELETE:
    case ID_TREE_RENAME:
        cmdUI.Enable(!pSel || !IsRootPath(GetItemPath(pSel)));
        return true;
    case ID_TREE_SORT_DATE_ASC:
    case ID_TREE_SORT_DATE_DESC:
    case ID_TREE_SORT_NAME:
        cmdUI.Enable(true);
        cmdUI.SetRadio(pInfo && pInfo->nSortType == nID - ID_TREE_SORT_DATE_ASC);
        return true;
    case ID_TREE_UNDO_ORDER:
        cmdUI.Enable(m_pUndoItem != nullptr);
        return true;
    case ID_TREE_MOVE_UP:
        cmdUI.Enable(pSel && pSel->parent() && pSel->parent()->indexOfChild(pSel) > 0);
        return true;
    case ID_TREE_MOVE_DOWN:
        cmdUI.Enable(pSel && pSel->parent() &&
                     pSel->parent()->indexOfChild(pSel) < pSel->parent()->childCount() - 1);
        return true;
    default:
        return false;
    }
}

// Returns false for ids it does not handle, letting the caller look elsewhere.
bool CFolderTreeCtrl::OnCommand(int nID) {
    switch (nID) {
    case ID_TREE_NEW_FOLDER:
        OnNewFolder();
        return true;
    case ID_TREE_DELETE:
        OnDelete();
        return true;
    case ID_TREE_RENAME:
        OnRename();
        return true;
    case ID_TREE_SORT_DATE_ASC:
    case ID_TREE_SORT_DATE_DESC:
    case ID_TREE_SORT_NAME:
        OnSort(nID - ID_TREE_SORT_DATE_ASC);
        return true;
    case ID_TREE_UNDO_ORDER:
        OnUndoOrder();
        return true;
    case ID_TREE_MOVE_UP:
        OnMoveUp();
        return true;
    case ID_TREE_MOVE_DOWN:
        OnMoveDown();
        return true;
    case ID_TREE_MENU_EXPAND_ALL:
        ExpandAll();
        return true;
    case ID_TREE_MENU_COLLAPSE_ALL:
        CollapseAll();
        return true;
    case ID_TREE_REFRESH:
        Rebuild(QString());
        return true;
    case ID_FULLTEXT_SEARCH:
        // The search belongs to the main window.
        if (auto* pTarget = dynamic_cast<CCmdTarget*>(window()); pTarget && pTarget != this)
            pTarget->OnCommand(nID);
        return true;
    default:
        return false;
    }
}

// An undo is recorded only when the type changes, so repeating a sort keeps the earlier undo. Only
// one folder and one previous type are kept; the next change, in any folder, replaces them.
void CFolderTreeCtrl::OnSort(int nSortType) {
    QTreeWidgetItem* pSel = currentItem();
    FOLDERINFO* pInfo = GetItemInfo(pSel);
    if (!pInfo)
        return;
    if (pInfo->nSortType != nSortType) {
        m_pUndoItem = pSel;
        m_nUndoSortType = pInfo->nSortType;
    }
    pInfo->nSortType = nSortType;
    SortChildren(pSel);
}

void CFolderTreeCtrl::OnUndoOrder() {
    QTreeWidgetItem* pItem = m_pUndoItem;
    if (!pItem)
        return;
    setCurrentItem(pItem);
    // OnSort works on the current item, so the undo runs only if pItem really became current.
    if (currentItem() == pItem) {
        const int nOld = m_nUndoSortType;
        if (nOld == 0 || nOld == 1 || nOld == 2) {
            OnSort(nOld);
        } else if (FOLDERINFO* pInfo = GetItemInfo(pItem)) {
            // The custom order is the stored CustomSortIDs: sorting by them restores it.
            pInfo->nSortType = nOld;
            SortChildren(pItem);
        }
    }
    // OnSort above records a new undo; clearing it here keeps undo from toggling back and forth.
    m_pUndoItem = nullptr;
}

void CFolderTreeCtrl::OnNewFolder() {
    QTreeWidgetItem* pItem = currentItem();
    if (!pItem)
        return;
    // A new folder is never placed under a scrap; it goes under the root.
    if (IsScrapItem(pItem))
        pItem = GetRootItem();
    const QString strPath =
        MakeUniqueFolderPath(GetItemPath(pItem), QStringLiteral("新しいフォルダ"));
    QDir().mkdir(strPath);
    QTreeWidgetItem* pNew = InsertNode(strPath, pItem, INSERT_LAST);
    // The new folder is what a following Delete or drag should take, not older marks.
    m_marks.Clear();
    setCurrentItem(pNew);
    m_marks.Only(pNew);
    m_marks.SetLastItem(pNew);
    EnsureVisibleKeepScroll(pNew);
    // Opens the name editor at once; EndLabelEdit applies the chosen name.
    OnRename();
}

void CFolderTreeCtrl::OnRename() {
    QTreeWidgetItem* pItem = currentItem();
    // Neither the root nor top-level items can be renamed.
    if (!pItem || IsRootPath(GetItemPath(pItem)) || !pItem->parent())
        return;
    EnsureVisibleKeepScroll(pItem);
    editItem(pItem, 0);
}

// True accepts the new label, false rejects it. An unchanged text is accepted without touching the
// disk. The name is checked, then the reserved images name (compared ignoring case), then the
// folder is renamed on disk; only after success do the label, the subtree's paths and the signal
// follow.
bool CFolderTreeCtrl::EndLabelEdit(QTreeWidgetItem* pItem, const QString& strText) {
    if (!pItem || !pItem->parent())
        return false;
    if (strText == pItem->text(0))
        return true;
    if (!IsUsableFolderName(strText)) {
        CPrompt::Error(
            this,
            QStringLiteral("フォルダ名には、空の名前、「.」「..」や「/」を含む名前は使えません。"));
        return false;
    }
    if (CompareNoCase(strText, ScrapFiles::Images) == 0) {
        // Such a folder would vanish from the tree: it holds a scrap's pictures.
        CPrompt::Error(this,
                       QStringLiteral("「%1」という名前はフォルダ名に使えません。").arg(strText));
        return false;
    }
    const QString strFrom = GetItemPath(pItem);
    const QString strTo = GetItemPath(pItem->parent()) + u'/' + strText;
    const FolderOpResult result = RenameFolder(strFrom, strTo);
    if (result != FolderOpResult::Ok) {
        // The folder acted on is named by its present name; only a clash names the new one.
        CPrompt::Error(this,
                       FolderOpMessage(FolderOpKind::Rename, result, pItem->text(0), strText));
        return false;
    }
    pItem->setText(0, strText);
    RecomputePaths(pItem);
    emit folderMoved(strFrom, strTo);
    return true;
}

// Deletes the marks, or the caret's row when nothing is marked, after one question for all of
// them. Shift at the time of the command deletes for good, otherwise the folders go to the trash.
// The root and top-level items are skipped, and declining only clears the marks.
void CFolderTreeCtrl::OnDelete() {
    QList<QTreeWidgetItem*> items;
    QStringList paths;
    // Keys that move the caret clear the marks: then the caret's item is the one meant.
    const QList<QTreeWidgetItem*> marks = m_marks.IsEmpty() && currentItem()
                                              ? QList<QTreeWidgetItem*>{currentItem()}
                                              : m_marks.List();
    for (QTreeWidgetItem* pItem : marks) {
        if (!pItem || !pItem->parent() || IsRootPath(GetItemPath(pItem)))
            continue;
        items.append(pItem);
        paths.append(GetItemPath(pItem));
    }
    if (items.isEmpty()) {
        m_marks.Clear();
        return;
    }
    const bool bForGood = CommandModifiers() & Qt::ShiftModifier;
    QString strAsk;
    if (items.size() == 1)
        strAsk =
            bForGood
                ? QStringLiteral("フォルダ「%1」を完全に削除しますか?").arg(items[0]->text(0))
                : QStringLiteral("フォルダ「%1」をごみ箱に移動しますか?").arg(items[0]->text(0));
    else
        strAsk =
            bForGood
                ? QStringLiteral("これらの %1 個の項目を完全に削除しますか?").arg(items.size())
                : QStringLiteral("これらの %1 個の項目をごみ箱に移動しますか?").arg(items.size());
    if (!CPrompt::AskYesNo(this, strAsk)) {
        m_marks.Clear();
        return;
    }
    // Sent before anything is removed from disk, with every path that is about to be deleted.
    emit deletingItems(paths);
    QStringList failed;
    QList<QTreeWidgetItem*> gone;
    for (int i = 0; i < items.size(); ++i) {
        const bool bOk = bForGood ? DeleteFolderForGood(paths[i]) : TrashFolder(paths[i]);
        // A folder that is gone anyway leaves the tree as well.
        if (bOk || !QFileInfo::exists(paths[i]))
            gone.append(items[i]);
        else
            failed.append(items[i]->text(0));
    }
    m_marks.Clear();
    // An item below another deleted one goes with it: keep only the uppermost of each subtree.
    const QSet<QTreeWidgetItem*> goneSet(gone.begin(), gone.end());
    QList<QTreeWidgetItem*> uppermost;
    // Example: gone = [A, A/B, C] gives uppermost = [A, C], because A/B has A among its ancestors.
    for (QTreeWidgetItem* pItem : gone) {
        bool bBelowOther = false;
        for (QTreeWidgetItem* p = pItem->parent(); p && !bBelowOther; p = p->parent())
            bBelowOther = goneSet.contains(p);
        if (!bBelowOther)
            uppermost.append(pItem);
    }
    SetRedraw(false);
    for (QTreeWidgetItem* pItem : uppermost)
        DeleteNodeItem(pItem);
    SetRedraw(true);
    if (!failed.isEmpty())
        CPrompt::Error(
            this,
            QStringLiteral("次のフォルダを削除できませんでした。\n%1").arg(failed.join(u'\n')));
}

// Moves the previous sibling after the current row instead of moving the current row, so the
// selection stays on it. Example: children X Y Z with Z current: Y goes after Z, giving X Z Y. The
// parent then gets sort type 3.
void CFolderTreeCtrl::OnMoveUp() {
    QTreeWidgetItem* pSel = currentItem();
    QTreeWidgetItem* pParent = pSel ? pSel->parent() : nullptr;
    if (!pParent)
        return;
    const int nIndex = pParent->indexOfChild(pSel);
    if (nIndex <= 0)
        return;
    QTreeWidgetItem* pPrev = pParent->child(nIndex - 1);
    SetRedraw(false);
    ReinsertItem(pPrev, pParent, INSERT_AFTER, pSel);
    RenumberChildren(pParent);
    EnsureVisibleKeepScroll(pPrev);
    SetRedraw(true);
    GetItemInfo(pParent)->nSortType = 3;
}

void CFolderTreeCtrl::OnMoveDown() {
    QTreeWidgetItem* pSel = currentItem();
    QTreeWidgetItem* pParent = pSel ? pSel->parent() : nullptr;
    if (!pParent)
        return;
    const int nIndex = pParent->indexOfChild(pSel);
    if (nIndex < 0 || nIndex + 1 >= pParent->childCount())
        return;
    QTreeWidgetItem* pNext = pParent->child(nIndex + 1);
    SetRedraw(false);
    // Puts the next sibling before the current row: after the row above it, or first when the
    // current row is first. Example: X Y Z with X current: Y goes first, giving Y X Z.
    if (nIndex > 0)
        ReinsertItem(pNext, pParent, INSERT_AFTER, pParent->child(nIndex - 1));
    else
        ReinsertItem(pNext, pParent, INSERT_FIRST, nullptr);
    RenumberChildren(pParent);
    EnsureVisibleKeepScroll(pNext);
    SetRedraw(true);
    GetItemInfo(pParent)->nSortType = 3;
}
