#pragma once

#include "controls/CCmdTarget.h"

#include <QTreeWidget>

// The scrapbook as a tree of folders and scraps (placeholder until the tree lands).
class CFolderTreeCtrl : public QTreeWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CFolderTreeCtrl(QWidget* pParent = nullptr);

    void SetRootPath(const QString& strRoot);
    const QString& GetRootPath() const { return m_strRoot; }
    // Re-reads the scrapbook and selects strSelectPath (or the root).
    void Rebuild(const QString& strSelectPath = QString());
    bool SelectPath(const QString& strPath);
    void ExpandAll();
    void CollapseAll();
    QString GetItemPath(QTreeWidgetItem* pItem) const;
    QString GetSelectedPath() const;

signals:
    // The selection changed: the document opens the selected item.
    void selectionOpened();

private:
    QString m_strRoot;
};
