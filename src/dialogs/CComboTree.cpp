/*
 * Fills a QTreeWidget with the folders under a root path. Each item stores under kIndexRole an
 * index into two parallel tables: m_items for the items and m_records for the COMBOINFO records
 * holding their paths. Slot 0 of both tables is reserved, so after Build index 1 is the root.
 * Build adds the root, then Fill and FillBelow walk the disk and add children through AddFolder,
 * which keeps siblings sorted. ChoosePath and CreateUniqueFolder move the selection; the mouse and
 * key handlers turn hovering into selection and report clicks or Enter to the owning
 * CTreeComboBox.
 */
#include "CComboTree.h"

#include "CTreeComboBox.h"
#include "CTreeImageList.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// A role above Qt::UserRole, so the index does not collide with the text or icon the item also
// stores.
constexpr int kIndexRole = Qt::UserRole + 1;
}

CComboTree::CComboTree(CTreeComboBox* pOwner, QWidget* pParent)
    : QTreeWidget(pParent), m_pOwner(pOwner) {
    setHeaderHidden(true);
    setColumnCount(1);
    // A screen reader reads the hidden header's column; it would be "1" without a label.
    setHeaderLabel(QStringLiteral("フォルダ"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setMouseTracking(true);
    setIconSize(QSize(16, 16));
    setIndentation(16);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Clear();
}

CComboTree::~CComboTree() = default;

// After this, only slot 0 exists: a null item, which AddFolder takes as the top level, and a null
// record, so RecordOf finds no record for index 0.
void CComboTree::Clear() {
    clear();
    m_items.assign(1, nullptr);
    m_records.clear();
    m_records.push_back(nullptr);
    m_nLastIndex = 0;
}

// An item without the role reads as 0 and gets null, as does any index outside the table.
COMBOINFO* CComboTree::RecordOf(const QTreeWidgetItem* pItem) const {
    if (!pItem)
        return nullptr;
    const int nIndex = pItem->data(0, kIndexRole).toInt();
    if (nIndex <= 0 || nIndex >= static_cast<int>(m_records.size()))
        return nullptr;
    return m_records[static_cast<size_t>(nIndex)].get();
}

// Index 1 is handed to the root here; AddFolder increments m_nLastIndex before using it, so the
// first folder added gets 2.
void CComboTree::Build(const QString& strRoot) {
    Clear();
    m_strRoot = strRoot;
    m_nLastIndex = 1;
    // mkpath also creates any missing parents of the root.
    if (!strRoot.isEmpty())
        QDir().mkpath(strRoot);

    auto* pRoot = new QTreeWidgetItem;
    // The root shows its last path component; for example "/home/u/scraps" shows "scraps".
    pRoot->setText(0, QFileInfo(strRoot).fileName());
    if (m_pImages)
        pRoot->setIcon(0, m_pImages->Icon(CTreeImageList::IMAGE_ROOT));
    pRoot->setData(0, kIndexRole, 1);
    addTopLevelItem(pRoot);
    m_items.push_back(pRoot);
    auto pRecord = std::make_unique<COMBOINFO>();
    pRecord->strPath = strRoot;
    pRecord->nIndex = 1;
    m_records.push_back(std::move(pRecord));

    if (!strRoot.isEmpty()) {
        // Fill adds the root's direct children and FillBelow goes down from there, so the whole
        // tree is loaded before it is shown.
        Fill(strRoot, 1);
        FillBelow(pRoot);
    }
    expandAll();
    // With the root selected, GetChosenPath returns the root and the owner can show its name.
    SelectItem(pRoot);
}

// bFilled keeps an item's grandchildren from being added twice, which would duplicate items. For
// example, a visit to the root adds each child's children, then the recursion into each child adds
// its grandchildren's children, and so on down.
void CComboTree::FillBelow(QTreeWidgetItem* pItem) {
    // Expanding an item fills its children; the whole tree is shown expanded.
    COMBOINFO* pRecord = RecordOf(pItem);
    if (!pRecord)
        return;
    if (!pRecord->bFilled) {
        for (int i = 0; i < pItem->childCount(); ++i) {
            COMBOINFO* pChild = RecordOf(pItem->child(i));
            if (pChild)
                Fill(pChild->strPath, pChild->nIndex);
        }
        pRecord->bFilled = 1;
    }
    for (int i = 0; i < pItem->childCount(); ++i)
        FillBelow(pItem->child(i));
}

// A path that is not a directory is given a mkdir attempt, and nothing is added below it.
void CComboTree::Fill(const QString& strPath, int nIndex) {
    if (!QFileInfo(strPath).isDir()) {
        QDir().mkdir(strPath);
        return;
    }
    const QStringList children = ListChildNodes(strPath);
    for (const QString& strChild : children)
        AddFolder(strChild, nIndex);
}

// Paths IsScrapFolder accepts are left out. A parent index of 0 gives the null slot 0, so the item
// becomes a top-level item.
QTreeWidgetItem* CComboTree::AddFolder(const QString& strPath, int nParentIndex) {
    if (IsScrapFolder(strPath))
        return nullptr;
    if (nParentIndex < 0 || nParentIndex >= static_cast<int>(m_items.size()))
        return nullptr;
    QTreeWidgetItem* pParent = m_items[static_cast<size_t>(nParentIndex)];
    const QString strName = QFileInfo(strPath).fileName();

    auto* pItem = new QTreeWidgetItem;
    pItem->setText(0, strName);
    if (m_pImages)
        pItem->setIcon(0, m_pImages->Icon(CTreeImageList::IMAGE_FOLDER));
    // Keep the siblings sorted by name without case.
    const int nCount = pParent ? pParent->childCount() : topLevelItemCount();
    int nAt = 0;
    // Inserts before the first sibling that sorts after the new name; equal names go after the
    // existing ones. For example, with siblings "a" and "C", the name "b" stops at "C" and goes in
    // at place 1.
    while (nAt < nCount) {
        const QTreeWidgetItem* pSibling = pParent ? pParent->child(nAt) : topLevelItem(nAt);
        if (CompareNoCase(pSibling->text(0), strName) > 0)
            break;
        ++nAt;
    }
    if (pParent)
        pParent->insertChild(nAt, pItem);
    else
        insertTopLevelItem(nAt, pItem);

    // Both tables grow by one here, as they do in Build, so the index n always addresses
    // m_items[n] and m_records[n].
    m_nLastIndex += 1;
    pItem->setData(0, kIndexRole, m_nLastIndex);
    m_items.push_back(pItem);
    auto pRecord = std::make_unique<COMBOINFO>();
    pRecord->strPath = strPath;
    pRecord->nIndex = m_nLastIndex;
    m_records.push_back(std::move(pRecord));
    return pItem;
}

QTreeWidgetItem* CComboTree::GetRootItem() const {
    // Null only before Build has added the root.
    return m_items.size() > 1 ? m_items[1] : nullptr;
}

QTreeWidgetItem* CComboTree::GetSelectedItem() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void CComboTree::SelectItem(QTreeWidgetItem* pItem) {
    if (!pItem) {
        clearSelection();
        return;
    }
    setCurrentItem(pItem);
    pItem->setSelected(true);
    scrollToItem(pItem);
}

QString CComboTree::GetItemPath(const QTreeWidgetItem* pItem) const {
    const COMBOINFO* pRecord = RecordOf(pItem);
    return pRecord ? pRecord->strPath : QString();
}

QString CComboTree::GetChosenPath() const {
    QTreeWidgetItem* pItem = GetSelectedItem();
    return pItem ? GetItemPath(pItem) : m_strRoot;
}

// Removes one trailing slash, but never from "/". With root "/s", "/s/a/b/" becomes "a/b"; "/sx"
// is refused.
QTreeWidgetItem* CComboTree::ChoosePath(const QString& strPath) {
    QString strRest = strPath;
    if (strRest.size() >= 2 && strRest.endsWith(u'/'))
        strRest.chop(1);
    if (!m_strRoot.isEmpty()) {
        // Only the root itself or a path below it (a folder merely starting with the root's
        // name is not inside it).
        if (strRest != m_strRoot && !strRest.startsWith(m_strRoot + u'/'))
            return nullptr;
        strRest = strRest.mid(m_strRoot.size() + 1);
    }
    QTreeWidgetItem* pFound = GetRootItem();
    if (!pFound)
        return nullptr;
    // The root itself is chosen too: leaving the old selection would put a new folder meant for
    // the root into whatever folder was chosen before.
    if (strRest.isEmpty()) {
        SelectItem(pFound);
        return pFound;
    }
    const QStringList parts = strRest.split(u'/');
    // Names match without case. The walk stops at the first missing part and selects the deepest
    // match, so "/s/a/zz" selects "a".
    for (const QString& strPart : parts) {
        QTreeWidgetItem* pNext = nullptr;
        for (int i = 0; i < pFound->childCount(); ++i) {
            if (CompareNoCase(pFound->child(i)->text(0), strPart) == 0) {
                pNext = pFound->child(i);
                break;
            }
        }
        if (!pNext)
            break;
        pNext->setExpanded(true);
        pFound = pNext;
    }
    SelectItem(pFound);
    return pFound;
}

QTreeWidgetItem* CComboTree::CreateUniqueFolder(const QString& strName) {
    if (!IsUsableFolderName(strName))
        return nullptr;
    // Falls back to the root when nothing is selected.
    QTreeWidgetItem* pParent = GetSelectedItem();
    if (!pParent)
        pParent = GetRootItem();
    const COMBOINFO* pRecord = RecordOf(pParent);
    if (!pRecord || pRecord->strPath.isEmpty())
        return nullptr;
    const QString strPath = MakeUniqueFolderPath(pRecord->strPath, strName);
    // The new folder is a direct child of the chosen one, whatever the name held.
    if (QFileInfo(strPath).absolutePath() != QFileInfo(pRecord->strPath).absoluteFilePath())
        return nullptr;
    // mkdir creates only the last level, and it fails when the folder already exists or cannot be
    // made.
    if (!QDir().mkdir(strPath))
        return nullptr;
    QTreeWidgetItem* pItem = AddFolder(strPath, pRecord->nIndex);
    if (!pItem)
        return nullptr;
    pParent->setExpanded(true);
    SelectItem(pItem);
    return pItem;
}

// Mouse tracking is on, so hovering alone moves the selection. Accepting the event keeps the base
// class from starting a drag selection.
void CComboTree::mouseMoveEvent(QMouseEvent* pEvent) {
    QTreeWidgetItem* pItem = itemAt(pEvent->position().toPoint());
    if (pItem && pItem != GetSelectedItem())
        SelectItem(pItem);
    pEvent->accept();
}

// Other buttons are swallowed. A left press on empty space still chooses the folder that hovering
// selected, and ShowChosen closes the popup.
void CComboTree::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton) {
        pEvent->accept();
        return;
    }
    if (QTreeWidgetItem* pItem = itemAt(pEvent->position().toPoint()))
        SelectItem(pItem);
    if (GetSelectedItem() && m_pOwner)
        m_pOwner->ShowChosen();
    pEvent->accept();
}

// The second click of a double click is handled as one more press.
void CComboTree::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    mousePressEvent(pEvent);
}

void CComboTree::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (GetSelectedItem() && m_pOwner)
            m_pOwner->ShowChosen();
        pEvent->accept();
        return;
    case Qt::Key_Escape:
        if (m_pOwner)
            m_pOwner->CloseDropDown();
        pEvent->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Leaving the box closes the drop-down; the key then moves the focus on.
        if (m_pOwner)
            m_pOwner->CloseDropDownAndForward(pEvent);
        pEvent->accept();
        return;
    default:
        break;
    }
    // Alt combinations, such as Alt+Down, close the drop-down without choosing.
    if (pEvent->modifiers() & Qt::AltModifier) {
        if (m_pOwner)
            m_pOwner->CloseDropDown();
        pEvent->accept();
        return;
    }
    // Arrow and paging keys move the current item through the base class; selecting it afterwards
    // makes the keyboard highlight the folder the same way hovering does.
    QTreeWidget::keyPressEvent(pEvent);
    if (QTreeWidgetItem* pCurrent = currentItem())
        SelectItem(pCurrent);
}

// Left empty, so nothing is drawn in the indentation.
void CComboTree::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
    // No lines and no buttons: every folder is always shown.
}
