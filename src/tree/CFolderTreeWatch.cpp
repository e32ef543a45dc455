#include "CFolderTreeWatch.h"

#include "CFolderItem.h"
#include "CFolderTreeCtrl.h"
#include "FOLDERINFO.h"
#include "controls/CPrompt.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidgetItemIterator>
#include <utility>

namespace {

// The longest the interface thread spends bringing changes into the items at one go: a burst of
// thousands of new folders goes in slices, with the event loop turning between them.
constexpr qint64 kSliceMs = 40;
// Each slice brings in at least this many, so that a slice whose reading of the disk alone
// takes its time still moves on.
constexpr int kLeastPerSlice = 256;

// The root and the children of every expanded item whose own parents are expanded: the rows
// the user can see by scrolling.
void CollectShown(const CFolderTreeCtrl& tree, QTreeWidgetItem* pItem, QStringList& paths) {
    if (!pItem->isExpanded())
        return;
    for (int i = 0; i < pItem->childCount(); ++i) {
        QTreeWidgetItem* pChild = pItem->child(i);
        paths.append(tree.GetItemPath(pChild));
        CollectShown(tree, pChild, paths);
    }
}

bool IsAtOrBelow(const QTreeWidgetItem* pItem, const QTreeWidgetItem* pAncestor) {
    for (; pItem; pItem = pItem->parent())
        if (pItem == pAncestor)
            return true;
    return false;
}

// The name without a copy, for comparing names of a large folder.
QStringView NameView(const QString& strPath) {
    return QStringView(strPath).mid(strPath.lastIndexOf(u'/') + 1);
}

QString NameOf(const QString& strPath) {
    return strPath.mid(strPath.lastIndexOf(u'/') + 1);
}

// Device, inode and birth time: what stays when a folder is renamed or moved.
struct FolderId {
    quint64 nDevice = 0;
    quint64 nInode = 0;
    qint64 nBirthNs = 0;
    bool operator==(const FolderId& other) const {
        return nDevice == other.nDevice && nInode == other.nInode && nBirthNs == other.nBirthNs;
    }
};

size_t qHash(const FolderId& id, size_t nSeed = 0) {
    return qHashMulti(nSeed, id.nDevice, id.nInode, id.nBirthNs);
}

FolderId IdOf(const FOLDERINFO& info) {
    return {info.nDevice, info.nInode, info.nBirthNs};
}

// Where the file system keeps no birth time, a reused inode number is told from a renamed
// folder by what it holds: its kind and, when the item read them, its children.
bool LooksTheSame(const CFolderTreeCtrl& tree, QTreeWidgetItem* pItem, const QString& strPath) {
    const FOLDERINFO* pInfo = CFolderTreeCtrl::GetItemInfo(pItem);
    if (pInfo && pInfo->nBirthNs != 0)
        return true;
    if (IsScrapFolder(strPath) != CFolderTreeCtrl::IsScrapItem(pItem))
        return false;
    if (pItem->childCount() == 0)
        return true;
    QSet<QString> names;
    for (int i = 0; i < pItem->childCount(); ++i)
        names.insert(NameOf(tree.GetItemPath(pItem->child(i))));
    QSet<QString> disk;
    for (const QString& strChild : ListChildNodes(strPath, false))
        disk.insert(NameOf(strChild));
    return names == disk;
}

} // namespace

CFolderTreeWatch::CFolderTreeWatch(CFolderTreeCtrl& tree) : m_tree(tree) {
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setInterval(0);
    connect(&m_watchTimer, &QTimer::timeout, this, &CFolderTreeWatch::UpdateWatched);
    m_retry.setSingleShot(true);
    m_retry.setInterval(200);
    connect(&m_retry, &QTimer::timeout, this, &CFolderTreeWatch::Sync);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &CFolderTreeWatch::Sync);
    connect(&m_watcher, &CFolderWatcher::changed, this, &CFolderTreeWatch::OnChanged);
}

void CFolderTreeWatch::ScheduleWatch() {
    if (!m_watchTimer.isActive())
        m_watchTimer.start();
}

void CFolderTreeWatch::UpdateWatched() {
    m_watchTimer.stop();
    QTreeWidgetItem* pRoot = m_tree.GetRootItem();
    QStringList paths;
    if (pRoot && !m_tree.GetRootPath().isEmpty()) {
        const QString strRoot = m_tree.GetItemPath(pRoot);
        if (QFileInfo(strRoot).isDir()) {
            paths.append(strRoot);
            CollectShown(m_tree, pRoot, paths);
        } else {
            // The root itself went: the folder that held it tells when it is made again.
            paths.append(QFileInfo(strRoot).absolutePath());
        }
    }
    m_watcher.SetPaths(paths);
}

void CFolderTreeWatch::Reset() {
    m_dirty.clear();
    m_retry.stop();
    m_nextSlice.stop();
}

void CFolderTreeWatch::OnChanged(const QStringList& paths) {
    const QString strRoot = m_tree.GetItemPath(m_tree.GetRootItem());
    for (QString strPath : paths) {
        // Only watched while the root is gone: a change there may be the root made again.
        if (!strRoot.isEmpty() && strPath == QFileInfo(strRoot).absolutePath())
            strPath = strRoot;
        if (!m_dirty.contains(strPath))
            m_dirty.append(strPath);
    }
    Sync();
}

void CFolderTreeWatch::SyncNow() {
    m_watcher.Flush();
    Sync();
    // All of it now, slices or not.
    while (!m_dirty.isEmpty() && m_nextSlice.isActive())
        Sync();
}

bool CFolderTreeWatch::IsFree() const {
    return !m_tree.m_bBulk && !m_tree.IsDragging() && !m_tree.IsEditingLabel() &&
           !CPrompt::IsOpen() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

void CFolderTreeWatch::Sync() {
    if (m_dirty.isEmpty())
        return;
    if (!IsFree()) {
        m_retry.start();
        return;
    }
    m_retry.stop();
    m_nextSlice.stop();
    QStringList fresh;
    const QStringList rest = SyncFolders(std::exchange(m_dirty, QStringList()), fresh);
    // Between slices only the new folders are added to what is watched; all of what is shown
    // once the last slice is in.
    if (rest.isEmpty())
        UpdateWatched();
    else
        m_watcher.AddPaths(fresh);
    if (!rest.isEmpty()) {
        for (const QString& strPath : rest)
            if (!m_dirty.contains(strPath))
                m_dirty.append(strPath);
        m_nextSlice.start();
    }
}

QStringList CFolderTreeWatch::SyncFolders(const QStringList& paths, QStringList& freshPaths) {
    CFolderTreeCtrl& tree = m_tree;
    if (!tree.GetRootItem())
        return {};
    QElapsedTimer slice;
    slice.start();
    QHash<QString, QTreeWidgetItem*> byPath;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        byPath.insert(tree.GetItemPath(*it), *it);

    // The folders to read again: those that changed, and for one that is gone its nearest
    // ancestor still there (which lists it as gone).
    QList<QTreeWidgetItem*> folders;
    QSet<QTreeWidgetItem*> listed;
    for (const QString& strPath : paths) {
        QTreeWidgetItem* pItem = byPath.value(strPath);
        while (pItem && !QFileInfo(tree.GetItemPath(pItem)).isDir())
            pItem = pItem->parent();
        if (pItem && !listed.contains(pItem)) {
            listed.insert(pItem);
            folders.append(pItem);
        }
    }
    if (folders.isEmpty())
        return {};

    // What differs between the items and the disk, before anything changes.
    struct Gone {
        QTreeWidgetItem* pItem;
        QString strPath;
        FolderId id;
    };
    struct New {
        QTreeWidgetItem* pParent;
        QString strPath;
        FolderId id;
    };
    QList<Gone> gone;
    QList<New> added;
    for (QTreeWidgetItem* pFolder : folders) {
        const QStringList disk = ListChildNodes(tree.GetItemPath(pFolder), false);
        QSet<QStringView> diskNames;
        for (const QString& strChild : disk)
            diskNames.insert(NameView(strChild));
        QSet<QStringView> itemNames;
        for (int i = 0; i < pFolder->childCount(); ++i) {
            QTreeWidgetItem* pChild = pFolder->child(i);
            const FOLDERINFO* pInfo = CFolderTreeCtrl::GetItemInfo(pChild);
            if (!pInfo)
                continue;
            const QStringView strName = NameView(pInfo->strPath);
            itemNames.insert(strName);
            if (!diskNames.contains(strName))
                gone.append({pChild, pInfo->strPath, IdOf(*pInfo)});
        }
        for (const QString& strChild : disk)
            if (!itemNames.contains(NameView(strChild)))
                added.append({pFolder, strChild, FolderId()});
    }
    // Identities tell a renamed folder from a new one: needed only when some folder went.
    if (!gone.isEmpty()) {
        for (New& item : added) {
            FOLDERINFO stat;
            ReadFolderStat(item.strPath, stat);
            item.id = IdOf(stat);
        }
    }

    QTreeWidgetItem* pCurrent = tree.currentItem();
    const QString strCurrentPath = tree.GetItemPath(pCurrent);
    QTreeWidgetItem* pTop = tree.itemAt(QPoint(0, 0));
    const int nX = tree.horizontalScrollBar()->value();
    bool bMarksMoved = false;
    QList<QPair<QString, QString>> moves;

    tree.SetRedraw(false);
    tree.m_bBulk = true;

    // A folder gone from one place and new in another with the same identity was renamed or
    // moved: its item follows, with its expansion, its children and its unsaved order.
    QHash<FolderId, int> goneById;
    for (int i = 0; i < gone.size(); ++i)
        if (gone.at(i).id.nInode != 0)
            goneById.insert(gone.at(i).id, i);
    QSet<int> followed;
    QSet<QTreeWidgetItem*> fresh; // read from disk just now
    // What the slice has no time for waits for the next one; folders that went wait with it, as
    // one of them may be a folder renamed to a name not yet taken in.
    bool bMore = false;
    int nApplied = 0;
    for (const New& item : added) {
        if (nApplied >= kLeastPerSlice && slice.elapsed() > kSliceMs) {
            bMore = true;
            break;
        }
        ++nApplied;
        const int nGone = item.id.nInode != 0 ? goneById.value(item.id, -1) : -1;
        if (nGone >= 0 && !followed.contains(nGone) &&
            !IsAtOrBelow(item.pParent, gone.at(nGone).pItem) &&
            LooksTheSame(tree, gone.at(nGone).pItem, item.strPath)) {
            followed.insert(nGone);
            QTreeWidgetItem* pItem = gone.at(nGone).pItem;
            QList<QTreeWidgetItem*> expanded;
            for (QTreeWidgetItemIterator it(pItem); *it && IsAtOrBelow(*it, pItem); ++it) {
                if ((*it)->isExpanded())
                    expanded.append(*it);
                bMarksMoved = bMarksMoved || tree.m_marks.Contains(*it);
            }
            FOLDERINFO* pInfo = CFolderTreeCtrl::GetItemInfo(pItem);
            if (pItem->parent() != item.pParent) {
                QTreeWidgetItem* pOldParent = pItem->parent();
                pOldParent->takeChild(pOldParent->indexOfChild(pItem));
                UnlinkFolderInfo(pInfo);
                LinkFolderInfo(CFolderTreeCtrl::GetItemInfo(item.pParent), pInfo);
                item.pParent->addChild(pItem);
            }
            pItem->setText(0, NameOf(item.strPath));
            tree.RecomputePaths(pItem);
            for (QTreeWidgetItem* pExpanded : expanded)
                pExpanded->setExpanded(true);
            const FOLDERINFO* pParentInfo = CFolderTreeCtrl::GetItemInfo(item.pParent);
            if (pParentInfo && pParentInfo->nFilled && pItem->childCount() == 0)
                tree.FillChildren(item.strPath, pItem);
            moves.append({gone.at(nGone).strPath, item.strPath});
            continue;
        }
        QTreeWidgetItem* pNew =
            tree.InsertNode(item.strPath, item.pParent, CFolderTreeCtrl::INSERT_LAST);
        fresh.insert(pNew);
        freshPaths.append(item.strPath);
        const FOLDERINFO* pParentInfo = CFolderTreeCtrl::GetItemInfo(item.pParent);
        if (pParentInfo && pParentInfo->nFilled)
            tree.FillChildren(item.strPath, pNew); // one level ahead, as when it was read
    }

    bool bCurrentGone = false;
    for (int i = 0; i < gone.size() && !bMore; ++i) {
        if (followed.contains(i))
            continue;
        QTreeWidgetItem* pItem = gone.at(i).pItem;
        if (pCurrent && IsAtOrBelow(pCurrent, pItem))
            bCurrentGone = true;
        if (pTop && IsAtOrBelow(pTop, pItem))
            pTop = nullptr;
        tree.DeleteNodeItem(pItem);
    }

    // Kinds (a scrap is a folder with Main.jpg) and sort settings changed on disk; the children
    // once the last slice is in.
    // A child watched itself reports its own changes, and a new one was read just now.
    QSet<QString> watched;
    if (!bMore) {
        const QStringList watchedList = m_watcher.Paths();
        watched = QSet<QString>(watchedList.cbegin(), watchedList.cend());
    }
    for (QTreeWidgetItem* pFolder : folders) {
        QList<QTreeWidgetItem*> items{pFolder};
        for (int i = 0; i < pFolder->childCount() && !bMore; ++i) {
            QTreeWidgetItem* pChild = pFolder->child(i);
            if (!fresh.contains(pChild) && !watched.contains(tree.GetItemPath(pChild)))
                items.append(pChild);
        }
        bool bParentOrder = false;
        for (QTreeWidgetItem* pItem : items) {
            FOLDERINFO* pInfo = CFolderTreeCtrl::GetItemInfo(pItem);
            if (!pInfo)
                continue;
            auto* pFolderItem = static_cast<CFolderItem*>(pItem);
            if (pItem->parent()) {
                const int nImage = IsScrapFolder(pInfo->strPath) ? CFolderTreeCtrl::IMAGE_SCRAP
                                                                 : CFolderTreeCtrl::IMAGE_FOLDER;
                if (nImage != pFolderItem->m_nImage) {
                    pFolderItem->m_nImage = nImage;
                    pItem->setIcon(0, CFolderTreeCtrl::TreeImages().value(nImage));
                }
            }
            if (ReloadChangedSortSettings(*pInfo) && pItem == pFolder)
                bParentOrder = true;
        }
        // In order once the last slice is in: sorting twenty thousand items for each slice would
        // cost more than the slice.
        if (!bMore)
            tree.SortChildren(pFolder);
        if (bParentOrder && pFolder->parent())
            tree.SortChildren(pFolder->parent());
    }

    QString strNextPath;
    if (bCurrentGone) {
        // The caret went to a neighbour without opening it: whether it may open is the
        // document's question (it may hold unsaved work of the folder that went).
        QTreeWidgetItem* pNext = tree.currentItem();
        tree.setCurrentItem(nullptr);
        tree.m_bBulk = false;
        tree.m_marks.Clear();
        tree.SetRedraw(true);
        strNextPath = tree.GetItemPath(pNext);
    } else {
        if (pCurrent && tree.currentItem() != pCurrent)
            tree.setCurrentItem(pCurrent);
        tree.m_bBulk = false;
        if (bMarksMoved) {
            tree.m_marks.Clear();
            if (pCurrent)
                tree.m_marks.Only(pCurrent);
        }
        if (pCurrent)
            pCurrent->setSelected(true);
        tree.SetRedraw(true);
    }
    if (pTop)
        tree.scrollToItem(pTop, QAbstractItemView::PositionAtTop);

    tree.horizontalScrollBar()->setValue(nX);
    for (const auto& move : std::as_const(moves))
        emit tree.folderMoved(move.first, move.second);
    if (bCurrentGone)
        emit tree.selectionVanished(strCurrentPath, strNextPath);
    QStringList rest;
    if (bMore)
        for (QTreeWidgetItem* pFolder : std::as_const(folders))
            rest.append(tree.GetItemPath(pFolder));
    return rest;
}
