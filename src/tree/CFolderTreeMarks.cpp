/*
 * Keeps a list of marked tree items beside the control's own selection and keeps each item's
 * highlight in step with it. Toggle and Extend act only when the item has the same parent as every
 * current mark. Extend rebuilds the list from the visible rows between the caret and the item.
 * Forget, Replace and Reset drop or swap handles to items that leave, move or vanish.
 */
#include "CFolderTreeMarks.h"

#include "CFolderTreeCtrl.h"

#include <utility>

void CFolderTreeMarks::Show(QTreeWidgetItem* pItem, bool bOn) {
    if (!pItem)
        return;
    // The caret keeps its highlight: it is the control's own selected item.
    pItem->setSelected(bOn || pItem == m_tree.currentItem());
}

void CFolderTreeMarks::ShowAll() {
    for (QTreeWidgetItem* pItem : m_marks)
        Show(pItem, true);
}

void CFolderTreeMarks::Clear() {
    // The copy keeps the items to unhighlight once the list itself is empty.
    const QList<QTreeWidgetItem*> marks = m_marks;
    m_marks.clear();
    for (QTreeWidgetItem* pItem : marks)
        Show(pItem, false);
}

void CFolderTreeMarks::Only(QTreeWidgetItem* pItem) {
    Show(pItem, true);
    m_marks = {pItem};
}

bool CFolderTreeMarks::ShareParent(QTreeWidgetItem* pItem) const {
    if (!pItem)
        return false;
    for (QTreeWidgetItem* pMark : m_marks)
        if (pMark && pMark->parent() != pItem->parent())
            return false;
    return true;
}

void CFolderTreeMarks::Toggle(QTreeWidgetItem* pItem) {
    if (!pItem || !ShareParent(pItem))
        return;
    const int nIndex = m_marks.indexOf(pItem);
    if (nIndex >= 0) {
        m_marks.removeAt(nIndex);
        Show(pItem, false);
    } else {
        Show(pItem, true);
        m_marks.append(pItem);
    }
}

void CFolderTreeMarks::Extend(QTreeWidgetItem* pItem) {
    QTreeWidgetItem* pSelected = m_tree.currentItem();
    if (!pItem || !ShareParent(pItem) || !pSelected)
        return;
    Show(pItem, true);
    QTreeWidgetItem* pUpper = pSelected;
    QTreeWidgetItem* pLower = pItem;
    // The walk runs downward by screen position: with the caret at y=40 and pItem at y=10, they
    // swap and the walk starts at pItem.
    if (m_tree.visualItemRect(pLower).top() < m_tree.visualItemRect(pUpper).top())
        std::swap(pUpper, pLower);
    Clear();
    // Every visible row in between, children of expanded folders included.
    for (QTreeWidgetItem* p = pUpper; p; p = m_tree.itemBelow(p)) {
        Show(p, true);
        m_marks.append(p);
        if (p == pLower)
            break;
    }
}

void CFolderTreeMarks::ExtendByKey(bool bDown) {
    if (!m_pLastItem)
        m_pLastItem = m_tree.currentItem();
    if (!m_pLastItem)
        return;
    QTreeWidgetItem* pNext = bDown ? m_tree.itemBelow(m_pLastItem) : m_tree.itemAbove(m_pLastItem);
    if (!pNext)
        return;
    const QList<QTreeWidgetItem*> before = m_marks;
    Extend(pNext);
    // A refused extension, such as one onto another parent, leaves the anchor where it was.
    if (m_marks != before || m_marks.contains(pNext))
        m_pLastItem = pNext;
}

void CFolderTreeMarks::Replace(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew, int nOldIndex) {
    const int nNow = m_marks.indexOf(pOld);
    if (nNow >= 0)
        m_marks[nNow] = pNew;
    else if (pNew && !m_marks.contains(pNew))
        m_marks.insert(qMin(nOldIndex, m_marks.size()), pNew);
}

void CFolderTreeMarks::Forget(QTreeWidgetItem* pItem) {
    m_marks.removeAll(pItem);
    // Also drops nulls left by a Replace with no new item.
    m_marks.removeAll(nullptr);
    if (m_pLastItem == pItem)
        m_pLastItem = nullptr;
}

void CFolderTreeMarks::Reset() {
    m_marks.clear();
    m_pLastItem = nullptr;
}
