// The full-text search: a find-next over the Content.txt of every item of the tree.
#include "CFolderTreeSearch.h"

#include "CFolderTreeCtrl.h"

#include "controls/CPrompt.h"
#include "store/CContentReadAhead.h"
#include "store/TextSearch.h"
#include "textindex/CTextIndexService.h"

#include <QHash>
#include <QHeaderView>
#include <optional>

namespace {

QTreeWidgetItem* SiblingAt(QTreeWidget* pTree, QTreeWidgetItem* pParent, int nIndex) {
    if (pParent)
        return nIndex >= 0 && nIndex < pParent->childCount() ? pParent->child(nIndex) : nullptr;
    return nIndex >= 0 && nIndex < pTree->topLevelItemCount() ? pTree->topLevelItem(nIndex)
                                                              : nullptr;
}

int IndexInParent(QTreeWidget* pTree, QTreeWidgetItem* pItem) {
    QTreeWidgetItem* pParent = pItem->parent();
    return pParent ? pParent->indexOfChild(pItem) : pTree->indexOfTopLevelItem(pItem);
}

// Every item present now, in pre-order (collapsed branches included).
void CollectPreOrder(QTreeWidgetItem* pItem, QList<QTreeWidgetItem*>& items) {
    items.append(pItem);
    for (int i = 0; i < pItem->childCount(); ++i)
        CollectPreOrder(pItem->child(i), items);
}

// Keeps the column from measuring itself while the walk opens folders (each opening would
// measure every row again) and measures it once when the walk is over.
class ColumnMeasurePause {
public:
    explicit ColumnMeasurePause(QHeaderView* pHeader)
        : m_pHeader(pHeader), m_mode(pHeader->sectionResizeMode(0)) {
        if (m_mode == QHeaderView::ResizeToContents)
            m_pHeader->setSectionResizeMode(0, QHeaderView::Interactive);
    }
    ~ColumnMeasurePause() { Resume(); }
    // The column fits its rows again (measured when the event loop next runs).
    void Resume() {
        if (m_mode == QHeaderView::ResizeToContents)
            m_pHeader->setSectionResizeMode(0, m_mode);
        m_mode = QHeaderView::Custom;
    }
    ColumnMeasurePause(const ColumnMeasurePause&) = delete;
    ColumnMeasurePause& operator=(const ColumnMeasurePause&) = delete;

private:
    QHeaderView* m_pHeader;
    QHeaderView::ResizeMode m_mode;
};

} // namespace

QTreeWidgetItem* CFolderTreeSearch::NextItem(QTreeWidgetItem* pItem) {
    // An item with children is opened (filling the level below its children) and its first
    // child comes next: every item is visited in pre-order and every folder passed stays open.
    if (pItem->childCount() > 0) {
        if (!pItem->isExpanded())
            pItem->setExpanded(true);
        m_tree.FillNextLevel(pItem);
        return pItem->child(0);
    }
    for (QTreeWidgetItem* p = pItem; p; p = p->parent()) {
        if (QTreeWidgetItem* pNext = SiblingAt(&m_tree, p->parent(), IndexInParent(&m_tree, p) + 1))
            return pNext;
    }
    return nullptr;
}

QTreeWidgetItem* CFolderTreeSearch::PrevItem(QTreeWidgetItem* pItem) {
    // The item above: the parent, or the last item of the previous sibling's branch, opening
    // the branch on the way down. This is the forward order exactly reversed.
    const int nIndex = IndexInParent(&m_tree, pItem);
    if (nIndex <= 0)
        return pItem->parent();
    QTreeWidgetItem* pPrev = SiblingAt(&m_tree, pItem->parent(), nIndex - 1);
    while (pPrev && pPrev->childCount() > 0) {
        if (!pPrev->isExpanded())
            pPrev->setExpanded(true);
        m_tree.FillNextLevel(pPrev);
        pPrev = pPrev->child(pPrev->childCount() - 1);
    }
    return pPrev;
}

int CFolderTreeSearch::FindText(const QString& strText, bool bMatchCase, bool bDown) {
    if (strText.isEmpty() || (!m_tree.currentItem() && !m_tree.GetRootItem()))
        return 0;
    return FindWith(strText, bMatchCase, bDown,
                    m_pIndex ? m_pIndex->Candidates(strText) : std::nullopt);
}

void CFolderTreeSearch::StartFind(const QString& strText, bool bMatchCase, bool bDown,
                                  std::function<void(int)> done) {
    CancelFind();
    if (strText.isEmpty() || !m_pIndex) {
        done(FindText(strText, bMatchCase, bDown));
        return;
    }
    m_bFinding = true;
    m_pending = m_pIndex->RequestCandidates(
        strText, [this, strText, bMatchCase, bDown,
                  done = std::move(done)](const std::optional<QStringList>& candidates) {
            m_bFinding = false;
            done(FindWith(strText, bMatchCase, bDown, candidates));
        });
}

void CFolderTreeSearch::CancelFind() {
    m_pending.Cancel();
    m_pendingOrder.Cancel();
    m_bFinding = false;
}

int CFolderTreeSearch::FindWith(const QString& strText, bool bMatchCase, bool bDown,
                                const std::optional<QStringList>& candidates) {
    // From the item selected when the answer came (the user may have moved meanwhile).
    QTreeWidgetItem* pItem = m_tree.currentItem();
    if (!pItem)
        pItem = m_tree.GetRootItem();
    if (!pItem)
        return 0;
    if (candidates)
        return FindTextIndexed(strText, bMatchCase, bDown, pItem, *candidates);

    const CTextMatcher matcher(strText, bMatchCase);
    // The files of the items present now are read ahead in the order the walk will visit them;
    // items that appear as folders open are tested when the walk reaches them.
    std::optional<CContentReadAhead> readAhead;
    QHash<QTreeWidgetItem*, int> aheadIndex;
    {
        QList<QTreeWidgetItem*> order;
        for (int i = 0; i < m_tree.topLevelItemCount(); ++i)
            CollectPreOrder(m_tree.topLevelItem(i), order);
        const qsizetype nStart = order.indexOf(pItem);
        QStringList folders;
        if (nStart >= 0) {
            const qsizetype nCount = bDown ? order.size() - nStart : nStart + 1;
            folders.reserve(nCount);
            aheadIndex.reserve(nCount);
            for (qsizetype i = 0; i < nCount; ++i) {
                QTreeWidgetItem* p = order.at(bDown ? nStart + i : nStart - i);
                aheadIndex.insert(p, static_cast<int>(i));
                folders.append(m_tree.GetItemPath(p));
            }
        }
        readAhead.emplace(matcher, folders, CContentReadAhead::DefaultThreads());
    }

    m_tree.SetRedraw(false);
    ColumnMeasurePause pause(m_tree.header());
    QTreeWidgetItem* pStepped = nullptr; // the last item the walk moved to
    while (pItem) {
        const auto it = aheadIndex.constFind(pItem);
        const int nTest = readAhead && it != aheadIndex.constEnd()
                              ? readAhead->Result(it.value())
                              : matcher.TestContentFile(m_tree.GetItemPath(pItem));
        if (nTest == 1) {
            QTreeWidgetItem* pBefore = m_tree.currentItem();
            // Opening a scrap is the end of the walk nearly always: the disk is left to it.
            if (pItem != pBefore)
                readAhead.reset();
            m_tree.setCurrentItem(pItem); // opens the scrap when it was not open
            if (m_tree.currentItem() != pItem) {
                // The open scrap could not be left (its changes were not saved): the user
                // stays there, and so does the search.
                m_tree.SetRedraw(true);
                pause.Resume();
                return 0;
            }
            // A scrap entered from below is searched from the end of its text.
            const bool bWrap = pBefore != pItem && !bDown;
            const int nPos = m_hitHandler ? m_hitHandler(strText, bMatchCase, bDown, bWrap) : -1;
            if (nPos >= 0) {
                m_tree.SetRedraw(true);
                pause.Resume();
                m_tree.EnsureVisibleKeepScroll(pItem);
                return 1;
            }
        }
        QTreeWidgetItem* pNext = bDown ? NextItem(pItem) : PrevItem(pItem);
        if (!pNext)
            break;
        pItem = pStepped = pNext;
    }
    readAhead.reset();
    m_tree.SetRedraw(true);
    pause.Resume();
    if (pStepped)
        m_tree.EnsureVisibleKeepScroll(pStepped);
    CPrompt::Show(&m_tree,
                  QStringLiteral("'%1'").arg(strText) + QStringLiteral(" が見つかりません。"));
    return 0;
}
