#include "CFolderTreeCtrl.h"

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* pParent) : QTreeWidget(pParent) {}

void CFolderTreeCtrl::SetRootPath(const QString& strRoot) { m_strRoot = strRoot; }

void CFolderTreeCtrl::Rebuild(const QString& strSelectPath) { (void)strSelectPath; }

bool CFolderTreeCtrl::SelectPath(const QString& strPath) {
    (void)strPath;
    return false;
}

void CFolderTreeCtrl::ExpandAll() {}

void CFolderTreeCtrl::CollapseAll() {}

QString CFolderTreeCtrl::GetItemPath(QTreeWidgetItem* pItem) const {
    (void)pItem;
    return QString();
}

QString CFolderTreeCtrl::GetSelectedPath() const { return GetItemPath(currentItem()); }
