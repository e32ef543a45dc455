#pragma once

#include "controls/CCmdTarget.h"

#include <QBasicTimer>
#include <QCursor>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTreeWidget>
#include <functional>
#include <memory>

struct FOLDERINFO;
class CTextIndexService;
class CFolderTreeDelegate;
class QLabel;

// The scrapbook as a tree: the root, folder nodes and scrap folders, filled lazily one level
// ahead of what is expanded. Every item carries a FOLDERINFO record; discarding a record writes
// its folder's Scrap.ini. Editing (marks, commands, keys) and drag and drop live in
// CFolderTreeEdit.cpp and CFolderTreeDrag.cpp.
class CFolderTreeCtrl : public QTreeWidget, public CCmdTarget {
    Q_OBJECT
public:
    // Tree images: the same index for the normal and the selected picture.
    enum { IMAGE_FOLDER = 0, IMAGE_SCRAP = 1, IMAGE_ROOT = 2 };
    // Where InsertNode puts the new item.
    enum InsertPos { INSERT_FIRST, INSERT_LAST, INSERT_AFTER };
    // The cursor shown during a drag.
    enum DragCursor { CURSOR_NONE, CURSOR_ARROW, CURSOR_NODROP, CURSOR_MOVE, CURSOR_COPY };

    explicit CFolderTreeCtrl(QWidget* pParent = nullptr);
    ~CFolderTreeCtrl() override;

    // The three tree pictures (folder, scrap, scrapbook), shared with other trees.
    static const QList<QIcon>& TreeImages();

    void SetRootPath(const QString& strRoot);
    const QString& GetRootPath() const { return m_strRoot; }
    // Re-reads the scrapbook and selects strSelectPath (or the selection of before).
    void Rebuild(const QString& strSelectPath = QString());
    // Finds (or adds, when it exists on disk) the item for a path below the root and selects it.
    QTreeWidgetItem* SelectPath(const QString& strPath);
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
    const QList<QTreeWidgetItem*>& GetMarks() const { return m_marks; }
    void ClearMarks();
    bool ShareParent(QTreeWidgetItem* pItem) const;
    void MarkAllListed();
    QTreeWidgetItem* GetUndoItem() const { return m_pUndoItem; }
    // A label edit box is open (renaming).
    bool IsEditingLabel() const { return state() == QAbstractItemView::EditingState; }

    // Commands: the context menu's, the pane's buttons and move up/down.
    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;
    // The context menu (menu 144) at a screen point.
    void ShowContextMenu(const QPoint& ptScreen);

    // Drag state, for the pane and tests.
    bool IsDragging() const { return m_pDragImage != nullptr; }
    DragCursor GetDragCursor() const { return m_nCurrentCursor; }
    QTreeWidgetItem* GetDropTarget() const { return m_pDropTarget; }
    // The row the insertion line stands before (none: no line).
    QTreeWidgetItem* GetInsertMark() const { return m_pInsertMark; }
    bool IsInsertMarkAfter() const { return m_bInsertAfter; }
    const QPixmap& GetDragPixmap() const { return m_dragPixmap; }
    // The drag timer (300 ms a tick): tests slow it down and deliver its ticks themselves.
    int GetDragTimerId() const { return m_dragTimer.timerId(); }
    void SetDragTimerInterval(int nMilliseconds) { m_nDragTimerInterval = nMilliseconds; }

    // Full-text search (CFolderTreeSearch.cpp): from the selected item on, forward in
    // pre-order or backward in exactly the reverse order, the first scrap whose Content.txt
    // holds strText is selected and the hit handler selects the occurrence in its text.
    // Returns 1 on a hit; otherwise shows the not-found message and returns 0.
    int FindText(const QString& strText, bool bMatchCase, bool bDown);
    // Called with the selected hit item's scrap open: (text, match case, down, wrap) -> the
    // position of the occurrence selected in the text, or -1 to go on with the walk.
    using FindHitHandler = std::function<int(const QString&, bool, bool, bool)>;
    void SetFindHitHandler(FindHitHandler handler) { m_findHitHandler = std::move(handler); }
    // The text index that names the items worth reading (CFolderTreeIndexed.cpp); without one,
    // or while it cannot answer, every item is read.
    void SetTextIndex(CTextIndexService* pIndex) { m_pTextIndex = pIndex; }
    CTextIndexService* GetTextIndex() const { return m_pTextIndex; }
    // The folders of the items whose text may hold strText, in search order from the root.
    QStringList SearchOrderFolders(const QString& strText);

    // Disk operations report through CPrompt; tests read the texts there.
signals:
    // The selection changed: the document opens the selected item.
    void selectionOpened();
    // The caret moved onto a new item: the pane enables its delete and rename buttons when
    // bEditable (the item is not the root).
    void itemEditableChanged(bool bEditable);
    // The user confirmed deleting these folders: the document forgets unsaved changes of a
    // scrap among them (or below one).
    void deletingItems(const QStringList& paths);
    // A folder was renamed or moved on disk: an open scrap at or below it follows.
    void folderMoved(const QString& strFrom, const QString& strTo);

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

    // Full-text search: the next and previous item in search order (expanding as it goes).
    QTreeWidgetItem* NextSearchItem(QTreeWidgetItem* pItem);
    QTreeWidgetItem* PrevSearchItem(QTreeWidgetItem* pItem);
    // The search over the index's candidates only.
    int FindTextIndexed(const QString& strText, bool bMatchCase, bool bDown,
                        QTreeWidgetItem* pStart, const QStringList& candidates);
    // The item of a folder, filling the levels on the way as the walk would; none when the
    // tree does not list it.
    QTreeWidgetItem* ItemForFolder(const QString& strPath);
    QList<QTreeWidgetItem*> ItemsInSearchOrder(const QStringList& folders);

    // Editing.
    void SetMark(QTreeWidgetItem* pItem, bool bOn);
    void MarkOnly(QTreeWidgetItem* pItem);
    void ToggleMark(QTreeWidgetItem* pItem);
    void ExtendMarks(QTreeWidgetItem* pItem);
    void ExtendMarksByKey(bool bDown);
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

    // Drag and drop.
    bool BeginDrag(const QPoint& pt);
    bool BuildDragImage();
    void DragMoveTo(const QPoint& pt);
    void EndDrag(const QPoint& pt, bool bCancel);
    void CancelDrag() { EndDrag(QPoint(), true); }
    void DragTimerTick();
    void SetDropFeedback(QTreeWidgetItem* pOld, QTreeWidgetItem* pNew);
    void ChooseDragCursor(QTreeWidgetItem* pTarget);
    void SetDragCursor(DragCursor nCursor);
    void DropIntoFolder(QTreeWidgetItem* pTarget);
    void Reorder(QTreeWidgetItem* pTarget);
    QTreeWidgetItem* FindChildByText(QTreeWidgetItem* pParent, const QString& strText) const;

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

    QList<QTreeWidgetItem*> m_marks;
    QTreeWidgetItem* m_pLastItem = nullptr;
    int m_nPendingDrag = 0;
    QPoint m_ptPress;
    QTreeWidgetItem* m_pUndoItem = nullptr;
    int m_nUndoSortType = 1;
    Qt::KeyboardModifiers m_commandModifiers = Qt::KeyboardModifiers(-1);

    std::unique_ptr<QLabel> m_pDragImage;
    QPixmap m_dragPixmap;
    QPoint m_ptHotspot;
    QTreeWidgetItem* m_pDropTarget = nullptr;
    QTreeWidgetItem* m_pInsertMark = nullptr;
    bool m_bInsertAfter = false;
    int m_nHoverTicks = 0;
    QBasicTimer m_dragTimer;
    int m_nDragTimerInterval = 300;
    DragCursor m_nCurrentCursor = CURSOR_NONE;
    QCursor m_cursors[5];
    bool m_bCursorsLoaded = false;
    bool m_bOverrideCursor = false;
    Qt::KeyboardModifiers m_dragModifiers;
    QPoint m_ptLastDrag;

    FindHitHandler m_findHitHandler;
    CTextIndexService* m_pTextIndex = nullptr;
    QString m_strFindText;
    bool m_bFindMatchCase = false;
    bool m_bFindDown = true;
};
