#pragma once

#include <QWidget>

class CFolderTreeCtrl;

// The left pane: three picture buttons above the folder tree (placeholder until the tree lands).
class CLeftView : public QWidget {
    Q_OBJECT
public:
    explicit CLeftView(QWidget* pParent = nullptr);
    CFolderTreeCtrl* GetTreeCtrl() const { return m_pTree; }

private:
    CFolderTreeCtrl* m_pTree;
};
