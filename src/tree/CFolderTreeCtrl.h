#pragma once

#include "CFolderTreeDrag.h"
#include "CFolderTreeMarks.h"
#include "CFolderTreeSearch.h"
#include "CFolderTreeWatch.h"
#include "controls/CCmdTarget.h"

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>

struct FOLDERINFO;
class CFolderTreeDelegate;

// The scrapbook as a tree: the root, folder nodes and scrap folders, filled lazily one level
// ahead of what is expanded. Every item carries a FOLDERINFO record; discarding a record writes
// its folder's Scrap.ini. Mouse, keys and commands are in CFolderTreeEdit.cpp; the marks, drag
// and drop and the full-text search are helpers of their own that the tree forwards to.
class CFolderTreeCtrl : public QTreeWidget, public CCmdTarget {
    Q_OBJECT
public:
    // Tree images: the same index for the normal and the selected picture.
    enum { IMAGE_FOLDER = 0, IMAGE_SCRAP = 1, IMAGE_ROOT = 2 };
    // Where InsertNode puts the new item.
    enum InsertPos { INSERT_FIRST, INSERT_LAST, INSERT_AFTER };
    // The cursor shown during a drag.
    using DragCursor = CFolderTreeDrag::DragCursor;
    static constexpr DragCursor CURSOR_NONE = CFolderTreeDrag::CURSOR_NONE;
    static constexpr DragCursor CURSOR_ARROW = CFolderTreeDrag::CURSOR_ARROW;
    static constexpr DragCursor CURSOR_NODROP = CFolderTreeDrag::CURSOR_NODROP;
    static constexpr DragCursor CURSOR_MOVE = CFolderTreeDrag::CURSOR_MOVE;
    static constexpr DragCursor CURSOR_COPY = CFolderTreeDrag::CURSOR_COPY;

    explicit CFolderTreeCtrl(QWidget* pParent = nullptr);
    ~CFolderTreeCtrl() override;

    // The three tree pictures (folder, scrap, scrapbook), shared with other trees.
    static const QList<QIcon>& TreeImages();

    void SetRootPath(const QString& strRoot);
    const QString& GetRootPath() const { return m_strRoot; }
    // Re-reads the scrapbook and selects strSelectPath (or the selection of before).
    void Rebuild(const QString& strSelectPath = QString());
    // Finds (or adds, when it exists on disk) the item for a path below the root and selects it
    // (bSelect false: brings it into view and leaves the selection as it is).
    QTreeWidgetItem* SelectPath(const QString& strPath, bool bSelect = true);
    // The open scrap could not be left: the caret and the marks go back to its item.
    void RestoreSelection(const QString& strPath);
    void ExpandAll();
    void CollapseAll();
    QString GetItemPath(QTreeWidgetItem* pItem) const;
    QString GetSelectedPath() const;

    // Population and orders.
    QTreeWidgetItem* InsertNode(const QString& strPath, QTreeWidgetItem* pParent, InsertPos pos,
                                QTreeWidgetItem* pAfter = nullptr);
    void FillChildren(const QString& strPath, QTreeWidgetItem* pItem);
    void SortChildren(QTreeWidgetItem* pItem);
    void SortRecursive(QTreeWidgetItem* pItem);
    void RenumberChildren(QTreeWidgetItem* pItem);
    void EnsureVisibleKeepScroll(QTreeWidgetItem* pItem);

    static FOLDERINFO* GetItemInfo(const QTreeWidgetItem* pItem);
    static int GetItemImage(const QTreeWidgetItem* pItem);
    static bool IsScrapItem(const QTreeWidgetItem* pItem) {
        return GetItemImage(pItem) == IMAGE_SCRAP;
    }
    QTreeWidgetItem* GetRootItem() const { return topLevelItem(0); }
    bool IsRootPath(const QString& strPath) const;

    int IsExpandAll() const { return m_nIsExpandAll; }
    void SetIsExpandAll(int n) { m_nIsExpandAll = n; }
    int GetRootToggle() const { return m_nRootToggle; }
    QTreeWidgetItem* GetHotItem() const { return m_pHotItem; }

    // Marks: the program's own multiple selection.
    const QList<QTreeWidgetItem*>& GetMarks() const { return m_marks.List(); }
    void ClearMarks() { m_marks.Clear(); }
    bool ShareParent(QTreeWidgetItem* pItem) const { return m_marks.ShareParent(pItem); }
    void MarkAllListed() { m_marks.ShowAll(); }
    QTreeWidgetItem* GetUndoItem() const { return m_pUndoItem; }
    // A label edit box is open (renaming).
    bool IsEditingLabel() const { return state() == QAbstractItemView::EditingState; }

    // Commands: the context menu's, the pane's buttons and move up/down.
    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;
    // The context menu (menu 144) at a screen point.
    void ShowContextMenu(const QPoint& ptScreen);

    // Drag state, for the pane and tests.
    bool IsDragging() const { return m_drag.IsDragging(); }
    DragCursor GetDragCursor() const { return m_drag.GetCursor(); }
    QTreeWidgetItem* GetDropTarget() const { return m_drag.GetDropTarget(); }
    const QPixmap& GetDragPixmap() const { return m_drag.GetPixmap(); }
    QRect GetDragPictureRect() const { return m_drag.PictureRect(); }
    // The drag timer (300 ms a tick): tests slow it down and deliver its ticks themselves.
    int GetDragTimerId() const { return m_drag.GetTimerId(); }
    void SetDragTimerInterval(int nMilliseconds) { m_drag.SetTimerInterval(nMilliseconds); }

    // Full-text search from the selected item on (see CFolderTreeSearch), waited for.
    int FindText(const QString& strText, bool bMatchCase, bool bDown) {
        return m_search.FindText(strText, bMatchCase, bDown);
    }
    // The same in the background, as the user starts it: findFinished with 1 on a hit, 0
    // otherwise, or -1 when it was given up (CancelFind, a new search); findStarted first when
    // it waits for the index.
    void StartFindText(const QString& strText, bool bMatchCase, bool bDown);
    void CancelFind();
    bool IsFinding() const { return m_search.IsFinding(); }
    using FindHitHandler = CFolderTreeSearch::HitHandler;
    void SetFindHitHandler(FindHitHandler handler) { m_search.SetHitHandler(std::move(handler)); }
    // The text index that names the items worth reading; without one, or while it cannot
    // answer, every item is read.
    void SetTextIndex(CTextIndexService* pIndex) { m_search.SetTextIndex(pIndex); }
    // The folders of the items whose text may hold strText, in search order from the root.
    QStringList SearchOrderFolders(const QString& strText) {
        return m_search.SearchOrderFolders(strText);
    }
    void RequestSearchOrderFolders(const QString& strText, std::function<void(QStringList)> done) {
        m_search.RequestSearchOrderFolders(strText, std::move(done));
    }

    // Following the disk: what other programs change in the shown folders reaches the items.
    CFolderTreeWatch& Watch() { return m_watch; }

    // Disk operations report through CPrompt; tests read the texts there.
signals:
    // The selection changed: the document opens the selected item.
    void selectionOpened();
    // A full-text search started by StartFindText waits for the index, and its end.
    void findStarted();
    void findFinished(int nResult);
    // The caret moved onto a new item: the pane enables its delete and rename buttons when
    // bEditable (the item is not the root).
    void itemEditableChanged(bool bEditable);
    // These folders were deleted and are gone from disk (a delete that failed is not among
    // them): the document forgets unsaved changes of a scrap among them (or below one). Sent
    // before their items leave the tree, so that the selection moving on asks nothing.
    void foldersDeleted(const QStringList& paths);
    // A folder was renamed or moved on disk: an open scrap at or below it follows.
    void folderMoved(const QString& strFrom, const QString& strTo);
    // Another program removed the selected item's folder (strGone): the caret is on no item.
    // strNext is the neighbour the caret would go to, for the document to open when it has
    // nothing unsaved.
    void selectionVanished(const QString& strGone, const QString& strNext);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    // Dotted lines between parents and children, and plus/minus buttons.
    void drawBranches(QPainter* pPainter, const QRect& rect,
                      const QModelIndex& index) const override;
    bool event(QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    friend class CFolderTreeDelegate;
    friend class CFolderTreeDrag;
    friend class CFolderTreeSearch;
    friend class CFolderTreeWatch;

    // Population.
    QTreeWidgetItem* NewNodeItem(const QString& strPath, FOLDERINFO* pParentInfo);
    void BuildRoot();
    void OnItemExpanded(QTreeWidgetItem* pItem);
    void FillNextLevel(QTreeWidgetItem* pItem);
    void ExpandRecursive(QTreeWidgetItem* pItem);
    QTreeWidgetItem* FindChildForComponent(QTreeWidgetItem* pItem, const QString& strName);
    void OnCurrentItemChanged(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious);
    void SetRedraw(bool bOn);
    void SetHotItem(QTreeWidgetItem* pItem);
    bool HitRootLabel(const QPoint& pt) const;
    void ToggleRoot();
    bool IsOnExpandButton(QTreeWidgetItem* pItem, const QPoint& pt) const;

    // Items leaving the tree: every handle kept elsewhere forgets them.
    void ForgetItem(QTreeWidgetItem* pItem);
    void DeleteNodeItem(QTreeWidgetItem* pItem);
    void RemoveChildItems(QTreeWidgetItem* pItem);
    void ReinsertItem(QTreeWidgetItem* pItem, QTreeWidgetItem* pParent, InsertPos pos,
                      QTreeWidgetItem* pAfter);
    void RecomputePaths(QTreeWidgetItem* pItem);
    // Where a child inserted at pos goes among pParent's children.
    static int InsertIndex(QTreeWidgetItem* pParent, InsertPos pos, QTreeWidgetItem* pAfter);
    // The items below pItem lose their records (discarded with their parent's).
    static void DetachChildInfos(QTreeWidgetItem* pItem);

    // Editing.
    void OnSort(int nSortType);
    void OnNewFolder();
    void OnRename();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnUndoOrder();
    bool EndLabelEdit(QTreeWidgetItem* pItem, const QString& strText);
    void ShowContextMenuAtSelection();
    // Shift and Ctrl as they were when the command came (a key's own, else the keyboard's now).
    Qt::KeyboardModifiers CommandModifiers() const;

    QString m_strRoot;
    FOLDERINFO* m_pRootInfo = nullptr;
    QString m_strPathToSelect;
    int m_nIsExpandAll = 1;
    int m_nRootToggle = 1;
    QTreeWidgetItem* m_pHotItem = nullptr;
    CFolderTreeDelegate* m_pDelegate = nullptr;
    bool m_bBulk = false; // items are being built: no lazy filling from the expand signal
    // An item to bring into view once the tree is shown at its real size.
    QPersistentModelIndex m_pendingVisible;

    QTreeWidgetItem* m_pUndoItem = nullptr;
    int m_nUndoSortType = 1;
    Qt::KeyboardModifiers m_commandModifiers = Qt::KeyboardModifiers(-1);

    CFolderTreeMarks m_marks{*this};
    CFolderTreeDrag m_drag{*this, m_marks};
    CFolderTreeSearch m_search{*this};
    CFolderTreeWatch m_watch{*this};
};
