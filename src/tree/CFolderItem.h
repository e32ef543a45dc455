#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidgetItem>

struct FOLDERINFO;
class CFolderTreeCtrl;

// One item of the folder tree: its record and its picture index.
class CFolderItem : public QTreeWidgetItem {
public:
    enum { Type = QTreeWidgetItem::UserType + 11 };
    CFolderItem() : QTreeWidgetItem(Type) {}

    // The order of siblings is their parent's SortType (used by sortChildren).
    bool operator<(const QTreeWidgetItem& other) const override;

    FOLDERINFO* m_pInfo = nullptr;
    int m_nImage = 0;
};

// Compares two sibling records by a SortType: negative when a comes first.
int CompareFolderInfos(int nSortType, const FOLDERINFO* a, const FOLDERINFO* b);

// Draws the items and runs the label edit box. The typed name goes to the tree, which renames on
// disk first and sets the text only when that worked.
class CFolderTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CFolderTreeDelegate(CFolderTreeCtrl* pTree);
    // A marked item shows its label highlighted, as wide as its text; the picture stays as is.
    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void setModelData(QWidget* pEditor, QAbstractItemModel* pModel,
                      const QModelIndex& index) const override;

private:
    CFolderTreeCtrl* m_pTree;
};
