#pragma once

#include <QWidget>

class CFolderTreeCtrl;
class CPictureButton;

// The left pane: a grey band with three picture buttons (new folder, delete, rename) above a
// framed white area that holds the folder tree. Keeps the tree's expand-all setting.
class CLeftView : public QWidget {
    Q_OBJECT
public:
    explicit CLeftView(QWidget* pParent = nullptr);
    ~CLeftView() override;
    CFolderTreeCtrl* GetTreeCtrl() const { return m_pTree; }

    CPictureButton* GetNewFolderButton() const { return m_pNewFolder; }
    CPictureButton* GetDeleteButton() const { return m_pDelete; }
    CPictureButton* GetRenameButton() const { return m_pRename; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void RunTreeCommand(int nID);

    CFolderTreeCtrl* m_pTree;
    CPictureButton* m_pNewFolder;
    CPictureButton* m_pDelete;
    CPictureButton* m_pRename;
};
