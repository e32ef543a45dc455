#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class CLeftView;
class CFolderTreeCtrl;
class QTreeWidgetItem;

// A small scrapbook in a temporary folder and a shown left pane over it.
class TreeFixture {
public:
    TreeFixture();
    ~TreeFixture();

    bool IsValid() const { return m_temp.isValid(); }
    const QString& Root() const { return m_strRoot; }
    QString Path(const QString& strRel) const;
    // A folder node (parents made as needed).
    QString MakeFolder(const QString& strRel);
    // A scrap folder: Main.jpg, Content.txt and an Images folder.
    QString MakeScrap(const QString& strRel);
    void WriteFile(const QString& strRel, const QByteArray& bytes);
    QByteArray ReadFile(const QString& strRel) const;
    void WriteIni(const QString& strRel, int nSortType, int nCustomSortID);
    static QByteArray IniBytes(int nSortType, int nCustomSortID);
    bool Exists(const QString& strRel) const;
    // Waits until the clock has passed into a new second, so that the next folder is born later.
    static void NextSecond();

    // Creates and shows the pane, sets the root and rebuilds (selecting strSelect).
    CFolderTreeCtrl* Open(const QString& strSelect = QString());
    // Destroys the pane: the tree's records write their Scrap.ini files.
    void Close();
    CLeftView* View() const { return m_pView.get(); }
    CFolderTreeCtrl* Tree() const;

    // The item for a path relative to the root ("" is the root item), walking the present items.
    QTreeWidgetItem* Item(const QString& strRel) const;
    static QStringList ChildTexts(const QTreeWidgetItem* pItem);
    // A point on the item's label, in viewport coordinates.
    QPoint LabelPoint(QTreeWidgetItem* pItem) const;

private:
    QTemporaryDir m_temp;
    QString m_strRoot;
    std::unique_ptr<CLeftView> m_pView;
};
