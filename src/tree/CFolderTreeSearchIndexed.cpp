// The full-text search through the text index: only the items the index names are read, in
// exactly the order of the walk over every item.
#include "CFolderTreeSearch.h"

#include "CFolderTreeCtrl.h"

#include "controls/CPrompt.h"
#include "store/TextSearch.h"
#include "textindex/CTextIndexService.h"

#include <QDir>
#include <algorithm>

namespace {

// Where an item stands in pre-order: its index under each ancestor, from the top.
QVector<int> OrderKey(QTreeWidget* pTree, QTreeWidgetItem* pItem) {
    QVector<int> key;
    for (QTreeWidgetItem* p = pItem; p; p = p->parent())
        key.prepend(p->parent() ? p->parent()->indexOfChild(p) : pTree->indexOfTopLevelItem(p));
    return key;
}

} // namespace

QTreeWidgetItem* CFolderTreeSearch::ItemForFolder(const QString& strPath) {
    QTreeWidgetItem* pItem = m_tree.GetRootItem();
    const QString strRoot = QDir::cleanPath(m_tree.GetRootPath());
    if (!pItem || strPath == strRoot)
        return pItem;
    if (!strPath.startsWith(strRoot + u'/'))
        return nullptr;
    // Down the path as the walk would come: each level filled when its parent is passed.
    const QStringList components = strPath.mid(strRoot.size() + 1).split(u'/');
    for (const QString& strName : components) {
        m_tree.FillNextLevel(pItem);
        QTreeWidgetItem* pChild = nullptr;
        for (int i = 0; i < pItem->childCount() && !pChild; ++i) {
            if (pItem->child(i)->text(0) == strName)
                pChild = pItem->child(i);
        }
        if (!pChild)
            return nullptr;
        pItem = pChild;
    }
    return pItem;
}

QList<QTreeWidgetItem*> CFolderTreeSearch::ItemsInSearchOrder(const QStringList& folders) {
    QList<QPair<QVector<int>, QTreeWidgetItem*>> keyed;
    keyed.reserve(folders.size());
    for (const QString& strFolder : folders) {
        if (QTreeWidgetItem* pItem = ItemForFolder(strFolder))
            keyed.append({OrderKey(&m_tree, pItem), pItem});
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QTreeWidgetItem*> items;
    items.reserve(keyed.size());
    for (const auto& entry : keyed)
        items.append(entry.second);
    return items;
}

QStringList CFolderTreeSearch::SearchOrderFolders(const QString& strText) {
    return OrderFolders(m_pIndex ? m_pIndex->Candidates(strText) : std::nullopt);
}

void CFolderTreeSearch::RequestSearchOrderFolders(const QString& strText,
                                                  std::function<void(QStringList)> done) {
    m_pendingOrder.Cancel();
    if (!m_pIndex) {
        done(OrderFolders(std::nullopt));
        return;
    }
    m_pendingOrder = m_pIndex->RequestCandidates(
        strText, [this, done = std::move(done)](const std::optional<QStringList>& candidates) {
            done(OrderFolders(candidates));
        });
}

QStringList CFolderTreeSearch::OrderFolders(const std::optional<QStringList>& candidates) {
    QStringList folders;
    if (candidates) {
        for (QTreeWidgetItem* pItem : ItemsInSearchOrder(*candidates))
            folders.append(m_tree.GetItemPath(pItem));
        return folders;
    }
    // No index to ask: every item, each level filled as the walk would fill it.
    QTreeWidgetItem* pRoot = m_tree.GetRootItem();
    if (!pRoot)
        return folders;
    QList<QTreeWidgetItem*> stack{pRoot};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* pItem = stack.takeLast();
        folders.append(m_tree.GetItemPath(pItem));
        m_tree.FillNextLevel(pItem);
        for (int i = pItem->childCount() - 1; i >= 0; --i)
            stack.append(pItem->child(i));
    }
    return folders;
}

int CFolderTreeSearch::FindTextIndexed(const QString& strText, bool bMatchCase, bool bDown,
                                       QTreeWidgetItem* pStart, const QStringList& candidates) {
    const CTextMatcher matcher(strText, bMatchCase);
    // The start item first (the open text goes on from its selection), then the candidates
    // beyond it in the walk's direction.
    const QVector<int> startKey = OrderKey(&m_tree, pStart);
    const QList<QTreeWidgetItem*> sorted = ItemsInSearchOrder(candidates);
    QList<QTreeWidgetItem*> order;
    if (sorted.contains(pStart))
        order.append(pStart);
    if (bDown) {
        for (QTreeWidgetItem* pItem : sorted)
            if (OrderKey(&m_tree, pItem) > startKey)
                order.append(pItem);
    } else {
        for (auto it = sorted.crbegin(); it != sorted.crend(); ++it)
            if (OrderKey(&m_tree, *it) < startKey)
                order.append(*it);
    }

    m_tree.SetRedraw(false);
    for (QTreeWidgetItem* pItem : std::as_const(order)) {
        if (matcher.TestContentFile(m_tree.GetItemPath(pItem)) != 1)
            continue;
        QTreeWidgetItem* pBefore = m_tree.currentItem();
        // Its folders open, as the walk would have left them on its way there.
        for (QTreeWidgetItem* p = pItem->parent(); p; p = p->parent())
            if (!p->isExpanded())
                p->setExpanded(true);
        m_tree.setCurrentItem(pItem); // opens the scrap when it was not open
        if (m_tree.currentItem() != pItem) {
            // The open scrap could not be left (its changes were not saved).
            m_tree.SetRedraw(true);
            return 0;
        }
        const bool bWrap = pBefore != pItem && !bDown;
        const int nPos = m_hitHandler ? m_hitHandler(strText, bMatchCase, bDown, bWrap) : -1;
        if (nPos >= 0) {
            m_tree.SetRedraw(true);
            m_tree.EnsureVisibleKeepScroll(pItem);
            return 1;
        }
    }
    m_tree.SetRedraw(true);
    CPrompt::Show(&m_tree,
                  QStringLiteral("'%1'").arg(strText) + QStringLiteral(" が見つかりません。"));
    return 0;
}
