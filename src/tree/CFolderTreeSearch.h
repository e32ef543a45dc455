#pragma once

#include "tasks/CTaskQueue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
    // Returns 1 on a hit; otherwise shows the not-found message and returns 0. Waits for the
    // index's answer (tests); the user's searches go through StartFind.
    int FindText(const QString& strText, bool bMatchCase, bool bDown);
    // The same as the user starts it: the index is asked in the background, the tree stays
    // usable meanwhile, and the search goes on from the selected item when the answer comes;
    // done gets 1 on a hit, 0 otherwise. A new search or CancelFind drops the one waiting
    // (done is not called for it).
    void StartFind(const QString& strText, bool bMatchCase, bool bDown,
                   std::function<void(int)> done);
    void CancelFind();
    bool IsFinding() const { return m_bFinding; }
    // The folders of the items whose text may hold strText (every item without an index), in
    // search order from the root; the levels on the way are filled as the walk fills them.
    QStringList SearchOrderFolders(const QString& strText);
    // The same, handed to done once the index answered in the background.
    void RequestSearchOrderFolders(const QString& strText, std::function<void(QStringList)> done);

private:
    // The next and previous item in search order (expanding as it goes).
    QTreeWidgetItem* NextItem(QTreeWidgetItem* pItem);
    QTreeWidgetItem* PrevItem(QTreeWidgetItem* pItem);

    // The search from the selected item with the index's answer (none: every item is read).
    int FindWith(const QString& strText, bool bMatchCase, bool bDown,
                 const std::optional<QStringList>& candidates);
    QStringList OrderFolders(const std::optional<QStringList>& candidates);
    // The search over the index's candidates only (CFolderTreeSearchIndexed.cpp).
    int FindTextIndexed(const QString& strText, bool bMatchCase, bool bDown,
                        QTreeWidgetItem* pStart, const QStringList& candidates);
    // The item of a folder, filling the levels on the way; none when the tree does not list it.
    QTreeWidgetItem* ItemForFolder(const QString& strPath);
    QList<QTreeWidgetItem*> ItemsInSearchOrder(const QStringList& folders);

    CFolderTreeCtrl& m_tree;
    HitHandler m_hitHandler;
    CTextIndexService* m_pIndex = nullptr;
    CTaskToken m_pending; // the index's answer waited for
    bool m_bFinding = false;
    CTaskToken m_pendingOrder;
};
