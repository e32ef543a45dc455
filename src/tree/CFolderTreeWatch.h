#pragma once

#include "store/CFolderWatcher.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class CFolderTreeCtrl;
class QTreeWidgetItem;

// The folder tree follows the disk: every folder the tree shows (the root, and the children of
// expanded items) is watched, and what other programs create, rename, move or delete there, and
// their Scrap.ini changes, are brought into the items once a burst of changes has settled. The
// program's own changes need nothing: the items already match the disk when their echo comes.
class CFolderTreeWatch : public QObject {
    Q_OBJECT
public:
    explicit CFolderTreeWatch(CFolderTreeCtrl& tree);

    // What the tree shows changed (expanded, collapsed, items added or removed): the watched
    // folders follow once the event loop is free.
    void ScheduleWatch();
    // Watches what the tree shows now.
    void UpdateWatched();
    bool IsWatchScheduled() const { return m_watchTimer.isActive(); }
    // Stops watching (the tree is being rebuilt or destroyed).
    void Reset();
    CFolderWatcher& Watcher() { return m_watcher; }
    // Changes seen and not yet in the items.
    bool IsPending() const { return m_watcher.IsPending() || !m_dirty.isEmpty(); }
    // Brings the changes seen so far into the items now (when the tree is free).
    void SyncNow();

private:
    void OnChanged(const QStringList& paths);
    // False while the user or the program is in the middle of something that holds items
    // (a question, a menu, a drag, a label being edited, a bulk change).
    bool IsFree() const;
    void Sync();
    // Brings what changed in these folders into the items, as much as one slice of time allows;
    // returns the folders that still hold changes for the next slice, and adds the paths of the
    // items it made to freshPaths.
    QStringList SyncFolders(const QStringList& paths, QStringList& freshPaths);

    CFolderTreeCtrl& m_tree;
    CFolderWatcher m_watcher;
    QTimer m_watchTimer;
    QTimer m_retry;
    QTimer m_nextSlice;
    QStringList m_dirty;
};
