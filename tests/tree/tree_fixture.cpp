/*
 * Builds a throwaway scrapbook in a temporary directory and drives a real left pane over it. Every
 * helper takes paths relative to a root folder made inside that directory. Tests lay out folders,
 * scraps, files and Scrap.ini contents, then Open shows a CLeftView and points its tree at the
 * root. Item and LabelPoint then find and aim at the items the tree has created so far. Close,
 * also run by the destructor, destroys the pane while the directory still exists, so the files it
 * writes can be read back.
 */
#include "tree_fixture.h"

#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

// Relies on m_temp being declared before m_strRoot, so the temporary directory exists when its
// path is read.
TreeFixture::TreeFixture() : m_strRoot(m_temp.path() + QStringLiteral("/モヴレル")) {
    QDir().mkpath(m_strRoot);
}

TreeFixture::~TreeFixture() {
    Close();
}

// An empty path gives the root itself with no trailing slash; "A/B" gives the root followed by
// "/A/B".
QString TreeFixture::Path(const QString& strRel) const {
    return strRel.isEmpty() ? m_strRoot : m_strRoot + u'/' + strRel;
}

QString TreeFixture::MakeFolder(const QString& strRel) {
    QDir().mkpath(Path(strRel));
    return Path(strRel);
}

QString TreeFixture::MakeScrap(const QString& strRel) {
    MakeFolder(strRel + QStringLiteral("/Images"));
    WriteFile(strRel + QStringLiteral("/Main.jpg"), QByteArray("\xFF\xD8\xFF\xD9", 4));
    // The literal is split so that "a" is not read as part of the preceding hex escape, and the
    // explicit size 4 keeps the embedded zero byte.
    WriteFile(strRel + QStringLiteral("/Content.txt"), QByteArray("\xFF\xFE"
                                                                  "a\0",
                                                                  4));
    return Path(strRel);
}

void TreeFixture::WriteFile(const QString& strRel, const QByteArray& bytes) {
    // Does nothing when the parent folder is missing; an existing file is truncated, since a
    // write-only QFile implies truncation.
    QFile file(Path(strRel));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray TreeFixture::ReadFile(const QString& strRel) const {
    QFile file(Path(strRel));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TreeFixture::IniBytes(int nSortType, int nCustomSortID) {
    return "[SortType]\r\nSortType=" + QByteArray::number(nSortType) +
           "\r\n[CustomSortID]\r\nCustomSortID=" + QByteArray::number(nCustomSortID) + "\r\n";
}

void TreeFixture::WriteIni(const QString& strRel, int nSortType, int nCustomSortID) {
    WriteFile(strRel.isEmpty() ? QStringLiteral("Scrap.ini")
                               : strRel + QStringLiteral("/Scrap.ini"),
              IniBytes(nSortType, nCustomSortID));
}

bool TreeFixture::Exists(const QString& strRel) const {
    return QFileInfo::exists(Path(strRel));
}

void TreeFixture::NextSecond() {
    // The file system's clock lags the wall clock a little: ask the file system itself.
    const QString strProbe = QDir::tempPath() + QStringLiteral("/movrel-tree-clock-probe");
    auto stamp = [&strProbe]() {
        QFile probe(strProbe);
        probe.open(QIODevice::WriteOnly | QIODevice::Truncate);
        probe.close();
        return QFileInfo(strProbe).lastModified().toSecsSinceEpoch();
    };
    const qint64 nStart = stamp();
    while (stamp() == nStart)
        QThread::msleep(20);
    QFile::remove(strProbe);
}

CFolderTreeCtrl* TreeFixture::Open(const QString& strSelect) {
    m_pView = std::make_unique<CLeftView>();
    m_pView->resize(320, 600);
    m_pView->show();
    if (!QTest::qWaitForWindowExposed(m_pView.get()))
        return nullptr;
    CFolderTreeCtrl* pTree = m_pView->GetTreeCtrl();
    pTree->SetRootPath(m_strRoot);
    pTree->Rebuild(strSelect);
    return pTree;
}

void TreeFixture::Close() {
    m_pView.reset();
}

CFolderTreeCtrl* TreeFixture::Tree() const {
    return m_pView ? m_pView->GetTreeCtrl() : nullptr;
}

// Matches labels exactly and with case, taking the first hit on each level; an item not created
// yet, such as one below an unexpanded folder, gives null.
QTreeWidgetItem* TreeFixture::Item(const QString& strRel) const {
    CFolderTreeCtrl* pTree = Tree();
    QTreeWidgetItem* pItem = pTree ? pTree->GetRootItem() : nullptr;
    if (strRel.isEmpty() || !pItem)
        return pItem;
    for (const QString& strName : strRel.split(u'/')) {
        QTreeWidgetItem* pNext = nullptr;
        for (int i = 0; i < pItem->childCount() && !pNext; ++i)
            if (pItem->child(i)->text(0) == strName)
                pNext = pItem->child(i);
        if (!pNext)
            return nullptr;
        pItem = pNext;
    }
    return pItem;
}

QStringList TreeFixture::ChildTexts(const QTreeWidgetItem* pItem) {
    QStringList texts;
    for (int i = 0; pItem && i < pItem->childCount(); ++i)
        texts.append(pItem->child(i)->text(0));
    return texts;
}

QPoint TreeFixture::LabelPoint(QTreeWidgetItem* pItem) const {
    CFolderTreeCtrl* pTree = Tree();
    pTree->scrollToItem(pItem);
    const QRect rc = pTree->visualItemRect(pItem);
    return QPoint(rc.left() + 16 + 12, rc.center().y());
}
