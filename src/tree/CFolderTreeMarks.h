#pragma once

#include <QList>

class CFolderTreeCtrl;
class QTreeWidgetItem;

// The tree's own multiple selection: marked items share one parent and show highlighted; the
// caret (the control's current item) always shows highlighted too.
class CFolderTreeMarks {
public:
    explicit CFolderTreeMarks(CFolderTreeCtrl& tree) : m_tree(tree) {}

    const QList<QTreeWidgetItem*>& List() const { return m_marks; }
    bool IsEmpty() const { return m_marks.isEmpty(); }
    bool Contains(QTreeWidgetItem* pItem) const { return m_marks.contains(pItem); }
    QTreeWidgetItem* First() const { return m_marks.isEmpty() ? nullptr : m_marks.first(); }
    // The item a Shift extension or a plain click's release starts from.
    QTreeWidgetItem* LastItem() const { return m_pLastItem; }
    void SetLastItem(QTreeWidgetItem* pItem) { m_pLastItem = pItem; }

    // Highlights an item or takes the highlight away (not the caret's); the list stays.
    void Show(QTreeWidgetItem* pItem, bool bOn);
    // Highlights every listed item again (after a drag's feedback took some highlights away).
    void ShowAll();
    void Clear();
    void Only(QTreeWidgetItem* pItem);
    // Every mark has the parent pItem has (no marks: true).
    bool ShareParent(QTreeWidgetItem* pItem) const;
    void Toggle(QTreeWidgetItem* pItem);
    // Marks every visible row from the caret to pItem.
    void Extend(QTreeWidgetItem* pItem);
    void ExtendByKey(bool bDown);
    void RemoveNulls() { m_marks.removeAll(nullptr); }
    // A mark moved to another item (a dropped folder): it keeps its place in the list.
    void Replace(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew, int nOldIndex);

    // The item leaves the tree: no handle to it stays.
    void Forget(QTreeWidgetItem* pItem);
    // The tree was cleared: nothing left to highlight.
    void Reset();

private:
    CFolderTreeCtrl& m_tree;
    QList<QTreeWidgetItem*> m_marks;
    QTreeWidgetItem* m_pLastItem = nullptr;
};
