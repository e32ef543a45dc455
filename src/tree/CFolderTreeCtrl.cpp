/*
 * Shows a folder hierarchy on disk as a tree widget whose items each carry a FOLDERINFO record,
 * created with the item and linked to its parent's record. Children are read lazily: expanding an
 * item reads its grandchildren, so expand buttons are right one level ahead of what is shown.
 * Siblings are ordered by their parent record's nSortType through CompareFolderInfos, both when a
 * new level is sorted aside and when Qt sorts through CFolderItem::operator<. An item leaves the
 * tree in a fixed order: ForgetItem clears every pointer the marks, drag, undo and hot item keep,
 * the records are discarded, the items' pointers are nulled, and only then is the item freed.
 * m_bBulk silences caret handling while the whole tree is torn down in Rebuild or the destructor.
 */
#include "CFolderTreeCtrl.h"

#include "CFolderItem.h"
#include "FOLDERINFO.h"
#include "controls/CommandIds.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Items and their order

int CompareFolderInfos(int nSortType, const FOLDERINFO* a, const FOLDERINFO* b) {
    // Sort type 0 is oldest first, 2 is by path ignoring case, 3 is by custom order ID, and any
    // other value, 1 included, is newest first.
    switch (nSortType) {
    case 0:
        // The difference is taken as unsigned and read back as signed, so no signed overflow
        // occurs: a=3, b=5 gives 0xFFFFFFFE, read as -2, so a comes first.
        return static_cast<qint32>(static_cast<quint32>(a->nCreated) -
                                   static_cast<quint32>(b->nCreated));
    case 2:
        return CompareNoCase(a->strPath, b->strPath);
    case 3:
        // For example IDs 2 and 5 give -3, so the item with ID 2 comes first.
        return a->nCustomSortID - b->nCustomSortID;
    default:
        // Operands are swapped against case 0, so a larger nCreated comes first.
        return static_cast<qint32>(static_cast<quint32>(b->nCreated) -
                                   static_cast<quint32>(a->nCreated));
    }
}

bool CFolderItem::operator<(const QTreeWidgetItem& other) const {
    // Other item types fall back to Qt's text comparison.
    if (other.type() != Type)
        return QTreeWidgetItem::operator<(other);
    const FOLDERINFO* pOther = static_cast<const CFolderItem&>(other).m_pInfo;
    // A missing record makes both directions false, so the two items count as equal.
    if (!m_pInfo || !pOther)
        return false;
    // Both siblings share this item's parent record, so its nSortType decides. The root has no
    // parent record and uses 1, newest first.
    const int nSortType = m_pInfo->pParent ? m_pInfo->pParent->nSortType : 1;
    return CompareFolderInfos(nSortType, m_pInfo, pOther) < 0;
}

CFolderTreeDelegate::CFolderTreeDelegate(CFolderTreeCtrl* pTree)
    : QStyledItemDelegate(pTree), m_pTree(pTree) {}

// Draws the icon and the label itself instead of handing the item to the style, so no full-row
// selection or focus frame appears.
void CFolderTreeDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool bSelected = opt.state & QStyle::State_Selected;
    // The marks are cleared on the copy only; bSelected keeps them for the highlight drawn below.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QStyle* pStyle = opt.widget ? opt.widget->style() : QApplication::style();
    const QRect rcIcon =
        pStyle->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
    const QRect rcText = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    opt.icon.paint(pPainter, rcIcon, opt.decorationAlignment, QIcon::Normal, QIcon::Off);
    // The highlight is the text width plus 4 and clipped to the item: 40 pixels of text give a
    // 44-pixel box, with the text starting 2 pixels in.
    const int nTextWidth = QFontMetrics(opt.font).horizontalAdvance(opt.text);
    const QRect rcLabel = QRect(rcText.left(), rcText.top(), nTextWidth + 4, rcText.height())
                              .intersected(option.rect);
    // An inactive window draws with the inactive colours, so its highlight looks dimmer.
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    pPainter->save();
    if (bSelected)
        pPainter->fillRect(rcLabel, opt.palette.brush(group, QPalette::Highlight));
    pPainter->setFont(opt.font);
    pPainter->setPen(
        opt.palette.color(group, bSelected ? QPalette::HighlightedText : QPalette::Text));
    pPainter->drawText(rcLabel.adjusted(2, 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    pPainter->restore();
}

void CFolderTreeDelegate::setModelData(QWidget* pEditor, QAbstractItemModel* pModel,
                                       const QModelIndex& index) const {
    (void)pModel;
    // The editor's user property holds the typed text whatever kind of editor it is. The model is
    // not written here.
    const QByteArray name = pEditor->metaObject()->userProperty().name();
    const QString strText = pEditor->property(name.constData()).toString();
    // The rename may show a message box: leave the editor's commit first.
    const QPersistentModelIndex persistent(index);
    CFolderTreeCtrl* pTree = m_pTree;
    // Queued, so EndLabelEdit runs after the delegate has returned and the editor is closed.
    QMetaObject::invokeMethod(
        pTree,
        [pTree, persistent, strText]() {
            if (!persistent.isValid())
                return;
            if (QTreeWidgetItem* pItem = pTree->itemFromIndex(persistent))
                pTree->EndLabelEdit(pItem, strText);
        },
        Qt::QueuedConnection);
}

const QList<QIcon>& CFolderTreeCtrl::TreeImages() {
    // Built once on first use; the order matches IMAGE_FOLDER, IMAGE_SCRAP and IMAGE_ROOT.
    static const QList<QIcon> images = {QIcon(QStringLiteral(":/tree/folder.png")),
                                        QIcon(QStringLiteral(":/tree/scrap.png")),
                                        QIcon(QStringLiteral(":/tree/root.png"))};
    return images;
}

FOLDERINFO* CFolderTreeCtrl::GetItemInfo(const QTreeWidgetItem* pItem) {
    // Null and items of other types give nullptr, so callers may pass any item.
    if (!pItem || pItem->type() != CFolderItem::Type)
        return nullptr;
    return static_cast<const CFolderItem*>(pItem)->m_pInfo;
}

int CFolderTreeCtrl::GetItemImage(const QTreeWidgetItem* pItem) {
    // -1 stands for no folder item, matching no image index.
    if (!pItem || pItem->type() != CFolderItem::Type)
        return -1;
    return static_cast<const CFolderItem*>(pItem)->m_nImage;
}

// ---------------------------------------------------------------------------------------------
// The control

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* pParent) : QTreeWidget(pParent) {
    setObjectName(QStringLiteral("FolderTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false); // no lines at the root: the scrapbook item has no button
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection); // marks are kept by the program
    // No click or key opens the edit box by itself; editing starts only when code asks for it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt's own edge scrolling during a drag stays off.
    setAutoScroll(false);
    setIconSize(QSize(16, 16));
    // Mouse moves reach mouseMoveEvent even with no button pressed.
    setMouseTracking(true);
    // The column grows to the widest label, so long names bring the horizontal scroll bar instead
    // of being elided.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    m_pDelegate = new CFolderTreeDelegate(this);
    setItemDelegate(m_pDelegate);

    // Expanding reads the next level from disk.
    connect(this, &QTreeWidget::itemExpanded, this, &CFolderTreeCtrl::OnItemExpanded);
    // What is shown is what is watched.
    connect(this, &QTreeWidget::itemCollapsed, &m_watch, &CFolderTreeWatch::ScheduleWatch);
    // Every change of the rows shown reschedules what the watch follows.
    connect(model(), &QAbstractItemModel::rowsInserted, &m_watch, &CFolderTreeWatch::ScheduleWatch);
    connect(model(), &QAbstractItemModel::rowsRemoved, &m_watch, &CFolderTreeWatch::ScheduleWatch);
    connect(model(), &QAbstractItemModel::modelReset, &m_watch, &CFolderTreeWatch::ScheduleWatch);
    connect(this, &QTreeWidget::currentItemChanged, this, &CFolderTreeCtrl::OnCurrentItemChanged);
}

CFolderTreeCtrl::~CFolderTreeCtrl() {
    // The drag is cancelled first, while its items and the tree still exist.
    if (IsDragging())
        m_drag.Cancel();
    // The watch is cut from the model so clearing the items schedules nothing.
    disconnect(model(), nullptr, &m_watch, nullptr);
    m_watch.Reset();
    // Every record writes its Scrap.ini as it goes.
    m_bBulk = true;
    // Discarding the root record also takes its descendants' records, so every item's pointer is
    // nulled below before anything could read it.
    DiscardFolderInfo(m_pRootInfo);
    m_pRootInfo = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i)
        static_cast<CFolderItem*>(topLevelItem(i))->m_pInfo = nullptr;
    // The items go while this object is whole: no signal reaches a half-destroyed tree.
    for (int i = 0; i < topLevelItemCount(); ++i)
        DetachChildInfos(topLevelItem(i));
    clear();
    // After clear() no more signals of the tree reach its own slots.
    disconnect(this, nullptr, this, nullptr);
}

void CFolderTreeCtrl::SetRootPath(const QString& strRoot) {
    // A search of the old scrapbook is given up (its answer would name the old folders).
    CancelFind();
    // The search helper is told to stop as well, whether or not a running search was reported.
    m_search.CancelFind();
    m_strRoot = strRoot;
    // Paths are compared as text: no trailing separator.
    while (m_strRoot.size() > 1 && m_strRoot.endsWith(u'/'))
        m_strRoot.chop(1);
}

bool CFolderTreeCtrl::IsRootPath(const QString& strPath) const {
    // Case is ignored: "/Data/Book" counts as the root "/data/book".
    return CompareNoCase(strPath, m_strRoot) == 0;
}

QString CFolderTreeCtrl::GetItemPath(QTreeWidgetItem* pItem) const {
    const FOLDERINFO* pInfo = GetItemInfo(pItem);
    return pInfo ? pInfo->strPath : QString();
}

QString CFolderTreeCtrl::GetSelectedPath() const {
    return GetItemPath(currentItem());
}

void CFolderTreeCtrl::SetRedraw(bool bOn) {
    setUpdatesEnabled(bOn);
}

QTreeWidgetItem* CFolderTreeCtrl::NewNodeItem(const QString& strPath, FOLDERINFO* pParentInfo) {
    auto* pItem = new CFolderItem;
    // Scrap folders and plain folders get different pictures.
    pItem->m_nImage = IsScrapFolder(strPath) ? IMAGE_SCRAP : IMAGE_FOLDER;
    // The label is the last path component; "/book/a/b" shows "b".
    pItem->setText(0, QFileInfo(strPath).fileName());
    // value() gives an empty icon for an index out of range.
    pItem->setIcon(0, TreeImages().value(pItem->m_nImage));
    pItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // The record is linked to the parent's record even though the item is not in the tree yet.
    pItem->m_pInfo = NewFolderInfo(strPath);
    LinkFolderInfo(pParentInfo, pItem->m_pInfo);
    return pItem;
}

QTreeWidgetItem* CFolderTreeCtrl::InsertNode(const QString& strPath, QTreeWidgetItem* pParent,
                                             InsertPos pos, QTreeWidgetItem* pAfter) {
    // With no parent item, GetItemInfo gives nullptr and the record gets no parent record.
    QTreeWidgetItem* pItem = NewNodeItem(strPath, GetItemInfo(pParent));
    if (!pParent) {
        addTopLevelItem(pItem);
        return pItem;
    }
    pParent->insertChild(InsertIndex(pParent, pos, pAfter), pItem);
    return pItem;
}

int CFolderTreeCtrl::InsertIndex(QTreeWidgetItem* pParent, InsertPos pos, QTreeWidgetItem* pAfter) {
    // INSERT_AFTER with pAfter at index 2 gives 3. A null pAfter, or one under another parent,
    // falls back to the end, as INSERT_LAST does.
    if (pos == INSERT_FIRST)
        return 0;
    if (pos == INSERT_AFTER && pAfter && pAfter->parent() == pParent)
        return pParent->indexOfChild(pAfter) + 1;
    return pParent->childCount();
}

void CFolderTreeCtrl::FillChildren(const QString& strPath, QTreeWidgetItem* pItem) {
    // Items without a record are never filled.
    FOLDERINFO* pInfo = GetItemInfo(pItem);
    if (!pInfo)
        return;
    const QStringList children = ListChildNodes(strPath);
    if (children.isEmpty())
        return;
    // Built aside, ordered once and added in one go: one model change per folder.
    QList<QTreeWidgetItem*> items;
    items.reserve(children.size());
    for (const QString& strChild : children)
        items.append(NewNodeItem(strChild, pInfo));
    const bool bHadChildren = pItem->childCount() > 0;
    const int nSortType = pInfo->nSortType;
    // stable_sort keeps the order read from disk for items whose keys are equal.
    std::stable_sort(items.begin(), items.end(),
                     [nSortType](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return CompareFolderInfos(nSortType, GetItemInfo(a), GetItemInfo(b)) < 0;
                     });
    pItem->addChildren(items);
    // Children added earlier, such as dropped ones, come before the new ones, so the whole list is
    // sorted again.
    if (bHadChildren)
        SortChildren(pItem);
}

void CFolderTreeCtrl::SortChildren(QTreeWidgetItem* pItem) {
    const FOLDERINFO* pInfo = GetItemInfo(pItem);
    // Fewer than two children are always in order.
    if (!pInfo || pItem->childCount() < 2)
        return;
    // Children read from disk are mostly in order already: spare the view a re-layout then.
    bool bSorted = true;
    // Checks each neighbouring pair. With sort type 3 the IDs 1, 2, 2, 4 count as sorted, so Qt's
    // sort is skipped.
    for (int i = 1; i < pItem->childCount() && bSorted; ++i)
        bSorted = CompareFolderInfos(pInfo->nSortType, GetItemInfo(pItem->child(i - 1)),
                                     GetItemInfo(pItem->child(i))) <= 0;
    if (!bSorted)
        pItem->sortChildren(0, Qt::AscendingOrder);
}

// Sorts depth first, each item's children before their own subtrees; leaves return at once.
void CFolderTreeCtrl::SortRecursive(QTreeWidgetItem* pItem) {
    if (!pItem || pItem->childCount() == 0)
        return;
    SortChildren(pItem);
    for (int i = 0; i < pItem->childCount(); ++i)
        SortRecursive(pItem->child(i));
}

// Gives the children IDs 1 to n in their shown order, so sort type 3 reproduces what is on screen:
// three children get 1, 2 and 3.
void CFolderTreeCtrl::RenumberChildren(QTreeWidgetItem* pItem) {
    if (!pItem)
        return;
    for (int i = 0; i < pItem->childCount(); ++i)
        if (FOLDERINFO* pInfo = GetItemInfo(pItem->child(i)))
            pInfo->nCustomSortID = i + 1;
}

// scrollToItem may also scroll sideways to reach the label; the horizontal position is put back,
// so only the vertical one changes.
void CFolderTreeCtrl::EnsureVisibleKeepScroll(QTreeWidgetItem* pItem) {
    if (!pItem)
        return;
    if (!isVisible()) {
        // Before the first show the viewport has no real height yet: scrolling for it would
        // push the root out of a pane that shows it and its first child anyway.
        m_pendingVisible = indexFromItem(pItem);
        return;
    }
    // Any pending request is replaced by this one.
    m_pendingVisible = QPersistentModelIndex();
    const int nX = horizontalScrollBar()->value();
    scrollToItem(pItem, QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(nX);
}

void CFolderTreeCtrl::showEvent(QShowEvent* pEvent) {
    // The base class runs first so the viewport has its real size before scrolling.
    QTreeWidget::showEvent(pEvent);
    if (m_pendingVisible.isValid())
        EnsureVisibleKeepScroll(itemFromIndex(m_pendingVisible));
    m_pendingVisible = QPersistentModelIndex();
}

void CFolderTreeCtrl::BuildRoot() {
    // A missing root folder is created; an empty root path makes none.
    if (!m_strRoot.isEmpty())
        QDir().mkdir(m_strRoot);
    auto* pRoot = new CFolderItem;
    pRoot->m_nImage = IMAGE_ROOT;
    // The scrapbook's own name, also when its folder is reached through a link (the path is the
    // link's target then, under another name).
    pRoot->setText(0, ScrapFiles::ProductName);
    pRoot->setIcon(0, TreeImages().value(IMAGE_ROOT));
    // Not editable: the root cannot be renamed through the edit box.
    pRoot->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The root record is linked to no parent record.
    pRoot->m_pInfo = NewFolderInfo(m_strRoot);
    m_pRootInfo = pRoot->m_pInfo;
    addTopLevelItem(pRoot);
    // Only the first level is read here; deeper levels follow expansion.
    FillChildren(m_strRoot, pRoot);
}

// Reads the grandchildren of pItem, one level ahead of what its expansion shows, so its children
// get expand buttons exactly when they have children.
void CFolderTreeCtrl::FillNextLevel(QTreeWidgetItem* pItem) {
    FOLDERINFO* pInfo = GetItemInfo(pItem);
    if (!pInfo || pInfo->nFilled)
        return;
    for (int i = 0; i < pItem->childCount(); ++i) {
        QTreeWidgetItem* pChild = pItem->child(i);
        // A child dropped or copied here before this level was read came with its children
        // already; reading them again would show each twice.
        if (pChild->childCount() == 0)
            FillChildren(GetItemPath(pChild), pChild);
    }
    // nFilled makes later expansions return at once instead of reading the disk again.
    pInfo->nFilled = 1;
}

void CFolderTreeCtrl::OnItemExpanded(QTreeWidgetItem* pItem) {
    FillNextLevel(pItem);
    // The watch is rescheduled after filling, since the shown folders changed.
    m_watch.ScheduleWatch();
}

void CFolderTreeCtrl::Rebuild(const QString& strSelectPath) {
    if (IsDragging())
        m_drag.Cancel();
    SetRedraw(false);
    // Order of preference: the argument, then the current item's path, then whatever
    // m_strPathToSelect held before.
    if (!strSelectPath.isEmpty())
        m_strPathToSelect = strSelectPath;
    else if (currentItem())
        m_strPathToSelect = GetItemPath(currentItem());

    m_bBulk = true;
    // The helpers drop their pointers before clear() frees the items they point to.
    m_marks.Reset();
    m_drag.Reset();
    m_watch.Reset(); // the items are read again from disk anyway
    // These raw pointers would dangle after clear().
    m_pUndoItem = m_pHotItem = nullptr;
    DiscardFolderInfo(m_pRootInfo);
    m_pRootInfo = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i)
        static_cast<CFolderItem*>(topLevelItem(i))->m_pInfo = nullptr;
    clear();
    // Bulk mode ends before BuildRoot, so the new caret is handled as usual.
    m_bBulk = false;

    // The view lays out once after rebuilding instead of once per insertion.
    scheduleDelayedItemsLayout();
    BuildRoot();
    SortRecursive(GetRootItem());
    SetRedraw(true);
    SelectPath(m_strPathToSelect);
}

// Returns the child whose label is strName exactly, else the first that matches ignoring case.
// With children "Notes" and "notes", "notes" finds the second and "NOTES" finds the first.
QTreeWidgetItem* CFolderTreeCtrl::FindChildForComponent(QTreeWidgetItem* pItem,
                                                        const QString& strName) {
    // An empty component, as from "a//b", never matches.
    if (strName.isEmpty())
        return nullptr;
    QTreeWidgetItem* pFound = nullptr;
    for (int i = 0; i < pItem->childCount(); ++i) {
        QTreeWidgetItem* pChild = pItem->child(i);
        if (pChild->text(0) == strName)
            return pChild;
        if (!pFound && CompareNoCase(pChild->text(0), strName) == 0)
            pFound = pChild;
    }
    if (pFound)
        return pFound;
    // Made on disk by someone else (a scrap handed over by a second start): add it first.
    // Only what the tree would list counts: folders, not links, never an "Images" folder.
    const QString strParent = GetItemPath(pItem);
    QString strHit;
    // Hidden folders count, and . and .. are skipped.
    QDirIterator it(strParent, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QString strEntry = it.fileName();
        // "Images" is skipped in any case, such as "images".
        if (CompareNoCase(strEntry, ScrapFiles::Images) == 0)
            continue;
        // An exact name ends the scan; otherwise the first match ignoring case is kept.
        if (strEntry == strName) {
            strHit = strEntry;
            break;
        }
        if (strHit.isEmpty() && CompareNoCase(strEntry, strName) == 0)
            strHit = strEntry;
    }
    if (strHit.isEmpty())
        return nullptr;
    const QString strPath = strParent + u'/' + strHit;
    // The new item goes first among the children.
    QTreeWidgetItem* pNew = InsertNode(strPath, pItem, INSERT_FIRST);
    // Its parent is filled already, so its own children are due now.
    FillChildren(strPath, pNew);
    return pNew;
}

// Walks the path one component at a time from the root, expanding and filling each level so that
// each component can be matched.
QTreeWidgetItem* CFolderTreeCtrl::SelectPath(const QString& strPathIn, bool bSelect) {
    QTreeWidgetItem* pRoot = GetRootItem();
    if (!pRoot)
        return nullptr;
    // An empty path with bSelect selects the root's first child, or the root when it has none.
    if (strPathIn.isEmpty() && bSelect) {
        QTreeWidgetItem* pItem = pRoot->childCount() ? pRoot->child(0) : pRoot;
        setCurrentItem(pItem);
        return pItem;
    }
    QString strPath = strPathIn;
    // "/book/a/" becomes "/book/a"; paths of three characters or fewer keep their slash.
    if (strPath.size() > 3 && strPath.endsWith(u'/'))
        strPath.chop(1);
    QString strRest = strPath;
    if (!m_strRoot.isEmpty()) {
        // This prefix test is case sensitive, unlike IsRootPath. Root "/book" and "/book/x/y"
        // leave strRest "x/y".
        if (!strPath.startsWith(m_strRoot))
            return nullptr;
        strRest = strPath.mid(m_strRoot.size());
        // "<root>x/..." is a sibling of the root, not below it.
        if (!strRest.isEmpty() && strRest.at(0) != u'/')
            return nullptr;
        strRest = strRest.mid(1);
    }
    // The root path itself gives nullptr and does not select the root.
    if (strRest.isEmpty())
        return nullptr;

    SetRedraw(false);
    QTreeWidgetItem* pCurrent = pRoot;
    const QStringList components = strRest.split(u'/');
    // A remaining trailing slash yields an empty last component, which is dropped: "x/" splits
    // into "x" and "", so one component is used.
    const int nCount = strRest.endsWith(u'/') ? components.size() - 1 : components.size();
    for (int i = 0; i < nCount; ++i) {
        pCurrent->setExpanded(true);
        FillNextLevel(pCurrent);
        // Each level is renumbered before it is searched, so custom order IDs match its shown
        // rows.
        RenumberChildren(pCurrent);
        QTreeWidgetItem* pChild = FindChildForComponent(pCurrent, components.at(i));
        if (!pChild) {
            // Levels already expanded on the way stay expanded.
            SetRedraw(true);
            return nullptr;
        }
        pCurrent = pChild;
    }
    RenumberChildren(pCurrent);
    if (bSelect)
        setCurrentItem(pCurrent);
    EnsureVisibleKeepScroll(pCurrent);
    SetRedraw(true);
    return pCurrent;
}

void CFolderTreeCtrl::RestoreSelection(const QString& strPath) {
    // The marks are emptied before SelectPath, so a failed path leaves no marks.
    m_marks.Clear();
    QTreeWidgetItem* pItem = SelectPath(strPath);
    if (!pItem)
        return;
    m_marks.Only(pItem);
    // A click's release and Shift extensions start from here, not from the item left behind.
    m_marks.SetLastItem(pItem);
}

// Expands every item that has children, down to the leaves, reading each level as it goes.
void CFolderTreeCtrl::ExpandRecursive(QTreeWidgetItem* pItem) {
    if (pItem->childCount() == 0)
        return;
    // An item that was already expanded sends no expand signal, so FillNextLevel below does the
    // reading; otherwise that call returns at once, because the signal has already filled the
    // level.
    if (!pItem->isExpanded())
        pItem->setExpanded(true);
    FillNextLevel(pItem);
    // The children counted here include those just read, so the whole folder tree on disk ends up
    // expanded.
    for (int i = 0; i < pItem->childCount(); ++i)
        ExpandRecursive(pItem->child(i));
}

void CFolderTreeCtrl::ExpandAll() {
    QTreeWidgetItem* pRoot = GetRootItem();
    if (!pRoot)
        return;
    SetRedraw(false);
    scheduleDelayedItemsLayout(); // one layout at the end instead of one per expansion
    ExpandRecursive(pRoot);
    // Both flags at 1 make the next ToggleRoot collapse.
    m_nIsExpandAll = 1;
    QTreeWidgetItem* pShow = currentItem();
    if (!pShow)
        pShow = pRoot->childCount() ? pRoot->child(0) : pRoot;
    EnsureVisibleKeepScroll(pShow);
    SetRedraw(true);
    m_nRootToggle = 1;
}

void CFolderTreeCtrl::CollapseAll() {
    QTreeWidgetItem* pRoot = GetRootItem();
    if (!pRoot)
        return;
    SetRedraw(false);
    scheduleDelayedItemsLayout();
    // The root is expanded and its first level read first, so there is something to show after
    // collapsing.
    pRoot->setExpanded(true);
    FillNextLevel(pRoot);
    // Forgetting every expanded item at once is the same as collapsing each, depth first.
    collapseAll();
    // collapseAll() closed the root as well; it is opened again so the first level stays visible.
    pRoot->setExpanded(true);
    m_watch.ScheduleWatch(); // collapsing all at once tells no item
    m_nIsExpandAll = 0;
    QTreeWidgetItem* pShow = currentItem();
    // With no caret, or the caret on the root, the first child is brought into view.
    if (!pShow || pShow == pRoot)
        pShow = pRoot->childCount() ? pRoot->child(0) : pRoot;
    EnsureVisibleKeepScroll(pShow);
    SetRedraw(true);
    horizontalScrollBar()->setValue(0);
    m_nRootToggle = 0;
}

void CFolderTreeCtrl::OnCurrentItemChanged(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious) {
    // Caret moves caused by clear() in teardown or rebuild are ignored.
    if (m_bBulk)
        return;
    // The caret shows as selected, like the marks.
    if (pPrevious && pPrevious != pCurrent && !m_marks.Contains(pPrevious))
        pPrevious->setSelected(false);
    if (!pCurrent)
        return;
    pCurrent->setSelected(true);
    // The root can be neither renamed nor deleted.
    emit itemEditableChanged(!IsRootPath(GetItemPath(pCurrent)));
    emit selectionOpened();
}

void CFolderTreeCtrl::SetHotItem(QTreeWidgetItem* pItem) {
    // Setting the same item does nothing; a null item only clears the old bold.
    if (pItem == m_pHotItem)
        return;
    if (m_pHotItem) {
        QFont font = m_pHotItem->font(0);
        font.setBold(false);
        m_pHotItem->setFont(0, font);
    }
    m_pHotItem = pItem;
    if (m_pHotItem) {
        QFont font = m_pHotItem->font(0);
        font.setBold(true);
        m_pHotItem->setFont(0, font);
    }
}

// True when pt lies on the root row between its left edge and the end of the icon plus label.
bool CFolderTreeCtrl::HitRootLabel(const QPoint& pt) const {
    QTreeWidgetItem* pRoot = GetRootItem();
    if (!pRoot || itemAt(pt) != pRoot)
        return false;
    const QRect rcRow = visualItemRect(pRoot);
    // Icon and label only: not the indent, not the empty space right of the label.
    QFont font = pRoot->font(0);
    // Label width plus 12 and icon plus 6: with row left 0, a 16-pixel icon and an 80-pixel text,
    // x from 0 up to 114 hits.
    const int nLabel = QFontMetrics(font).horizontalAdvance(pRoot->text(0)) + 12;
    const int nRight = rcRow.left() + iconSize().width() + 6 + nLabel;
    return pt.x() >= rcRow.left() && pt.x() < nRight;
}

// Flips the first level between all collapsed and all expanded, depending on m_nRootToggle; deeper
// levels keep their state.
void CFolderTreeCtrl::ToggleRoot() {
    QTreeWidgetItem* pRoot = GetRootItem();
    if (!pRoot)
        return;
    SetRedraw(false);
    pRoot->setExpanded(true);
    FillNextLevel(pRoot);
    if (m_nRootToggle == 1) {
        for (int i = 0; i < pRoot->childCount(); ++i)
            pRoot->child(i)->setExpanded(false);
        m_nRootToggle = 0;
    } else {
        for (int i = 0; i < pRoot->childCount(); ++i) {
            QTreeWidgetItem* pChild = pRoot->child(i);
            // Each child's own children are read before it opens, so their expand buttons are
            // right.
            FillNextLevel(pChild);
            pChild->setExpanded(true);
        }
        m_nRootToggle = 1;
    }
    SetRedraw(true);
    // The anchor is set to the root before the marks go, and the caret lands there too.
    m_marks.SetLastItem(pRoot);
    m_marks.Clear();
    setCurrentItem(pRoot);
    scrollToTop();
}

// The button area is the one indentation just left of the item's rect: with indentation 20 and
// rect left 60, x from 40 up to 60 counts.
bool CFolderTreeCtrl::IsOnExpandButton(QTreeWidgetItem* pItem, const QPoint& pt) const {
    if (!pItem || !pItem->parent())
        return false; // the root has no button
    const QRect rc = visualItemRect(pItem);
    return pt.x() < rc.left() && pt.x() >= rc.left() - indentation();
}

// ---------------------------------------------------------------------------------------------
// Items leaving the tree

void CFolderTreeCtrl::ForgetItem(QTreeWidgetItem* pItem) {
    for (int i = 0; i < pItem->childCount(); ++i)
        ForgetItem(pItem->child(i));
    m_marks.Forget(pItem);
    m_drag.Forget(pItem);
    if (m_pUndoItem == pItem)
        m_pUndoItem = nullptr;
    if (m_pHotItem == pItem)
        m_pHotItem = nullptr;
}

void CFolderTreeCtrl::RemoveChildItems(QTreeWidgetItem* pItem) {
    if (pItem->childCount() == 0)
        return;
    QTreeWidgetItem* pCurrent = currentItem();
    // The search starts at the caret's parent, so a caret on pItem itself stays; a caret below
    // pItem moves up to it.
    for (QTreeWidgetItem* p = pCurrent ? pCurrent->parent() : nullptr; p; p = p->parent())
        if (p == pItem) {
            setCurrentItem(pItem);
            break;
        }
    for (int i = 0; i < pItem->childCount(); ++i)
        ForgetItem(pItem->child(i));
    if (FOLDERINFO* pInfo = GetItemInfo(pItem))
        DiscardChildInfos(pInfo);
    const QList<QTreeWidgetItem*> children = pItem->takeChildren();
    for (QTreeWidgetItem* pChild : children)
        static_cast<CFolderItem*>(pChild)->m_pInfo = nullptr;
    // Taken items belong to the caller.
    for (QTreeWidgetItem* pChild : children)
        std::unique_ptr<QTreeWidgetItem> owned(pChild);
}

// Removes one item and its subtree; the root is never removed.
void CFolderTreeCtrl::DeleteNodeItem(QTreeWidgetItem* pItem) {
    QTreeWidgetItem* pParent = pItem->parent();
    if (!pParent)
        return; // the root stays
    // Move the caret out of the subtree before it goes, the way the control would.
    for (QTreeWidgetItem* p = currentItem(); p; p = p->parent())
        if (p == pItem) {
            // The caret goes to the next sibling, else the previous one, else the parent: deleting
            // an only child puts it on the parent.
            const int nIndex = pParent->indexOfChild(pItem);
            QTreeWidgetItem* pNext = pParent->child(nIndex + 1);
            if (!pNext)
                pNext = nIndex > 0 ? pParent->child(nIndex - 1) : pParent;
            setCurrentItem(pNext);
            break;
        }
    ForgetItem(pItem);
    FOLDERINFO* pInfo = GetItemInfo(pItem);
    // The pointer is nulled before the record is discarded, so the item never points at a freed
    // record.
    static_cast<CFolderItem*>(pItem)->m_pInfo = nullptr;
    DiscardFolderInfo(pInfo);
    // Child items' records went with their parent record.
    DetachChildInfos(pItem);
    // Taken from its parent and freed at the end of the function.
    std::unique_ptr<QTreeWidgetItem> owned(pParent->takeChild(pParent->indexOfChild(pItem)));
}

// Nulls the record pointer of every descendant without touching the records.
void CFolderTreeCtrl::DetachChildInfos(QTreeWidgetItem* pItem) {
    for (int i = 0; i < pItem->childCount(); ++i) {
        static_cast<CFolderItem*>(pItem->child(i))->m_pInfo = nullptr;
        DetachChildInfos(pItem->child(i));
    }
}

// Rebuilds strPath from the labels. Parent "/book/a" and label "b" give "/book/a/b"; the root
// keeps its own path.
void CFolderTreeCtrl::RecomputePaths(QTreeWidgetItem* pItem) {
    FOLDERINFO* pInfo = GetItemInfo(pItem);
    if (pInfo && pItem->parent())
        pInfo->strPath = GetItemPath(pItem->parent()) + u'/' + pItem->text(0);
    // Parents are done before their children, so each child reads its parent's new path.
    for (int i = 0; i < pItem->childCount(); ++i)
        RecomputePaths(pItem->child(i));
}

void CFolderTreeCtrl::ReinsertItem(QTreeWidgetItem* pItem, QTreeWidgetItem* pParent, InsertPos pos,
                                   QTreeWidgetItem* pAfter) {
    QTreeWidgetItem* pOldParent = pItem->parent();
    // The root and a null target are left alone.
    if (!pOldParent || !pParent)
        return;
    // The selected state is kept across taking the item out and putting it back.
    const bool bSelected = pItem->isSelected();
    pOldParent->takeChild(pOldParent->indexOfChild(pItem));
    pParent->insertChild(InsertIndex(pParent, pos, pAfter), pItem);
    pItem->setSelected(bSelected);
    // Its children are read again from disk; their records carry the new paths when written.
    RecomputePaths(pItem);
    pItem->setExpanded(false);
    RemoveChildItems(pItem);
    if (FOLDERINFO* pInfo = GetItemInfo(pItem)) {
        // nFilled goes back to 0, so the next expansion reads the grandchildren again.
        pInfo->nFilled = 0;
        FillChildren(pInfo->strPath, pItem);
    }
}

bool CFolderTreeCtrl::event(QEvent* pEvent) {
    // Esc must reach the drag even when a shortcut elsewhere would take it.
    if (pEvent->type() == QEvent::ShortcutOverride && IsDragging()) {
        pEvent->accept();
        return true;
    }
    return QTreeWidget::event(pEvent);
}

void CFolderTreeCtrl::timerEvent(QTimerEvent* pEvent) {
    // Ticks that the drag handles stop here; other timers go to the base class.
    if (m_drag.TimerTick(pEvent->timerId()))
        return;
    QTreeWidget::timerEvent(pEvent);
}

// ---------------------------------------------------------------------------------------------
// Painting: the insertion line and the picture of a drag

void CFolderTreeCtrl::paintEvent(QPaintEvent* pEvent) {
    // The items are painted first; the insertion line and the drag picture are drawn over them.
    QTreeWidget::paintEvent(pEvent);
    if (!IsDragging())
        return;
    QPainter painter(viewport());
    QTreeWidgetItem* pInsertMark = m_drag.GetInsertMark();
    const QRect rc = pInsertMark ? visualItemRect(pInsertMark) : QRect();
    if (rc.isValid()) {
        painter.setPen(QPen(Qt::black, 2));
        // The line goes under the mark item when dropping after it, otherwise over it, and runs to
        // 2 pixels short of the right edge.
        const int nY = m_drag.IsInsertMarkAfter() ? rc.bottom() : rc.top();
        painter.drawLine(rc.left(), nY, viewport()->width() - 2, nY);
    }
    m_drag.PaintPicture(painter);
}

void CFolderTreeCtrl::drawBranches(QPainter* pPainter, const QRect& rect,
                                   const QModelIndex& index) const {
    // Only the label shows the mark, not the indent in front of it.
    pPainter->fillRect(rect, palette().brush(QPalette::Base));
    QTreeWidgetItem* pItem = itemFromIndex(index);
    if (!pItem || !pItem->parent())
        return; // no lines at the root
    const int nIndent = indentation();
    const int nRight = rect.right() + 1;
    const int nMidY = rect.top() + rect.height() / 2;
    pPainter->save();
    QPen pen(QColor(160, 160, 160), 1, Qt::DotLine);
    pPainter->setPen(pen);
    auto hasNextSibling = [](QTreeWidgetItem* p) {
        QTreeWidgetItem* pParent = p->parent();
        return pParent && pParent->indexOfChild(p) < pParent->childCount() - 1;
    };
    // The item's own column: a line from its parent down to it, and across to its icon.
    const int nX = nRight - nIndent / 2;
    // The vertical line runs to the bottom while a sibling follows, otherwise it stops at the
    // middle and turns toward the label.
    pPainter->drawLine(nX, rect.top(), nX, hasNextSibling(pItem) ? rect.bottom() : nMidY);
    pPainter->drawLine(nX, nMidY, nRight - 2, nMidY);
    // The columns of its ancestors: a line where an ancestor has siblings still to come.
    int nColumn = nX - nIndent;
    // Stops before the root, which has no column of its own, so items directly under the root draw
    // no ancestor lines.
    for (QTreeWidgetItem* p = pItem->parent(); p && p->parent(); p = p->parent()) {
        if (hasNextSibling(p))
            pPainter->drawLine(nColumn, rect.top(), nColumn, rect.bottom());
        nColumn -= nIndent;
    }
    if (pItem->childCount() > 0) {
        // An 8-by-8 box centred on the column: minus always, plus the vertical stroke while
        // collapsed.
        const QRect rcBox(nX - 4, nMidY - 4, 8, 8);
        pPainter->setPen(QColor(120, 120, 120));
        pPainter->fillRect(rcBox, Qt::white);
        pPainter->drawRect(rcBox);
        pPainter->setPen(Qt::black);
        pPainter->drawLine(nX - 2, nMidY, nX + 2, nMidY);
        if (!pItem->isExpanded())
            pPainter->drawLine(nX, nMidY - 2, nX, nMidY + 2);
    }
    pPainter->restore();
}

void CFolderTreeCtrl::StartFindText(const QString& strText, bool bMatchCase, bool bDown) {
    // A running search is given up first and reported with -1.
    CancelFind();
    m_search.StartFind(strText, bMatchCase, bDown,
                       [this](int nResult) { emit findFinished(nResult); });
    // Only a search that waits for the index is told as started (without one it is over).
    if (m_search.IsFinding())
        emit findStarted();
}

void CFolderTreeCtrl::CancelFind() {
    // Nothing is reported when no search is running, so findFinished(-1) comes at most once per
    // search.
    if (!m_search.IsFinding())
        return;
    m_search.CancelFind();
    emit findFinished(-1);
}
