#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CFolderTreeCtrl;
class CTextIndexService;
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
    // With an index that can answer, only the items it names are read, in the same order.
    void SetTextIndex(CTextIndexService* pIndex) { m_pIndex = pIndex; }
    // Returns 1 on a hit; otherwise shows the not-found message and returns 0.
    int FindText(const QString& strText, bool bMatchCase, bool bDown);
    // The folders of the items whose text may hold strText (every item without an index), in
    // search order from the root; the levels on the way are filled as the walk fills them.
    QStringList SearchOrderFolders(const QString& strText);

private:
    // The next and previous item in search order (expanding as it goes).
    QTreeWidgetItem* NextItem(QTreeWidgetItem* pItem);
    QTreeWidgetItem* PrevItem(QTreeWidgetItem* pItem);

    // The search over the index's candidates only (CFolderTreeSearchIndexed.cpp).
    int FindTextIndexed(const QString& strText, bool bMatchCase, bool bDown,
                        QTreeWidgetItem* pStart, const QStringList& candidates);
    // The item of a folder, filling the levels on the way; none when the tree does not list it.
    QTreeWidgetItem* ItemForFolder(const QString& strPath);
    QList<QTreeWidgetItem*> ItemsInSearchOrder(const QStringList& folders);

    CFolderTreeCtrl& m_tree;
    HitHandler m_hitHandler;
    CTextIndexService* m_pIndex = nullptr;
};
