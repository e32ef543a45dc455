#pragma once

#include <QString>
#include <QTreeWidget>
#include <memory>
#include <vector>

class CTreeComboBox;
class CTreeImageList;

// One record per drop-down item.
struct COMBOINFO {
    QString strPath; // full path of the folder
    int nIndex = 0;  // the item's place in the drop-down's item table
    int bFilled = 0; // 1 once the children of this item's children have been added
};

// The tree that drops down below a CTreeComboBox: the scrapbook's folders (scraps left out),
// fully expanded and sorted by name. Moving the mouse highlights a folder; a click or Enter
// chooses it, Esc closes without choosing.
class CComboTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CComboTree(CTreeComboBox* pOwner, QWidget* pParent = nullptr);
    ~CComboTree() override;

    void SetImageList(const CTreeImageList* pImages) { m_pImages = pImages; }
    const CTreeImageList* GetImageList() const { return m_pImages; }

    // Builds the whole tree below strRoot (creating the root when missing), expanded, with the
    // root selected.
    void Build(const QString& strRoot);
    void Clear();

    const QString& GetRootPath() const { return m_strRoot; }
    QTreeWidgetItem* GetRootItem() const;
    QTreeWidgetItem* GetSelectedItem() const;
    void SelectItem(QTreeWidgetItem* pItem);
    QString GetItemPath(const QTreeWidgetItem* pItem) const;

    // The selected folder's path; the root path when nothing is selected.
    QString GetChosenPath() const;
    // Selects the folder of strPath (the root or below it, walking existing items only); the
    // last item found, or none when strPath is not inside the root.
    QTreeWidgetItem* ChoosePath(const QString& strPath);
    // Creates a uniquely named folder strName below the selected folder, adds and selects it.
    // None (and nothing created) when the name could leave the folder or creation fails.
    QTreeWidgetItem* CreateUniqueFolder(const QString& strName);

    // The number of items, root included.
    int ItemCount() const { return static_cast<int>(m_items.size()) - 1; }

protected:
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void drawBranches(QPainter* pPainter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    COMBOINFO* RecordOf(const QTreeWidgetItem* pItem) const;
    void Fill(const QString& strPath, int nIndex);
    QTreeWidgetItem* AddFolder(const QString& strPath, int nParentIndex);
    void FillBelow(QTreeWidgetItem* pItem);

    CTreeComboBox* m_pOwner;
    const CTreeImageList* m_pImages = nullptr;
    std::vector<QTreeWidgetItem*> m_items; // entry 0 stands for the top level
    std::vector<std::unique_ptr<COMBOINFO>> m_records;
    int m_nLastIndex = 0;
    QString m_strRoot;
};
