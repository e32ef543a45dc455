#pragma once

#include <QString>
#include <functional>

class CFolderTreeCtrl;
class QTreeWidgetItem;

// The full-text search of the tree: from the selected item on, forward in pre-order or backward
// in exactly the reverse order, the first scrap whose Content.txt holds the text is selected and
// the hit handler selects the occurrence in its text.
class CFolderTreeSearch {
public:
    // Called with the selected hit item's scrap open: (text, match case, down, wrap) -> the
    // position of the occurrence selected in the text, or -1 to go on with the walk.
    using HitHandler = std::function<int(const QString&, bool, bool, bool)>;

    explicit CFolderTreeSearch(CFolderTreeCtrl& tree) : m_tree(tree) {}

    void SetHitHandler(HitHandler handler) { m_hitHandler = std::move(handler); }
    // Returns 1 on a hit; otherwise shows the not-found message and returns 0.
    int FindText(const QString& strText, bool bMatchCase, bool bDown);

private:
    // The next and previous item in search order (expanding as it goes).
    QTreeWidgetItem* NextItem(QTreeWidgetItem* pItem);
    QTreeWidgetItem* PrevItem(QTreeWidgetItem* pItem);

    CFolderTreeCtrl& m_tree;
    HitHandler m_hitHandler;
};
