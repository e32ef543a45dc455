// The folder tree at its edges: folders changed behind its back, a pane shorter than the tree at
// start-up, names in scripts other than Japanese.
#include "tree_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "controls/SharedFont.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestTreeEdges : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        UseCjkFallbackFonts();
    }
    void init() { CPrompt::ClearLog(); }

    void renameMessageNamesFolderActedOn_data();
    void renameMessageNamesFolderActedOn();
    void startupExpandAllKeepsRootInView();
    void linkedRootKeepsItsName();
    void namesInEveryCjkScriptHaveGlyphs_data();
    void namesInEveryCjkScriptHaveGlyphs();
};

void TestTreeEdges::renameMessageNamesFolderActedOn_data() {
    QTest::addColumn<bool>("bDeleteFirst");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("deleted behind the tree's back")
        << true << "P1new"
        << QStringLiteral(
               "「P1」が見つかりません。\n[最新の情報に更新] (F5) で表示を更新してください。");
    // Longer than a file name may be: the file system refuses the rename.
    QTest::newRow("refused by the file system")
        << false << QString(300, u'n') << QStringLiteral("「P1」を処理できませんでした。");
}

void TestTreeEdges::renameMessageNamesFolderActedOn() {
    QFETCH(bool, bDeleteFirst);
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    TreeFixture fx;
    fx.MakeFolder(QStringLiteral("P1"));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("P1")));
    if (bDeleteFirst)
        QVERIFY(QDir(fx.Path(QStringLiteral("P1"))).removeRecursively());
    pTree->OnCommand(ID_TREE_RENAME);
    auto* pEdit = pTree->viewport()->findChild<QLineEdit*>();
    QVERIFY(pEdit);
    pEdit->setText(newName);
    QTest::keyClick(pEdit, Qt::Key_Return);
    // The commit and the rename are queued behind the key.
    QTRY_VERIFY(!pTree->IsEditingLabel());
    QApplication::processEvents();
    QCOMPARE(CPrompt::Log(), QStringList{expected});
    QCOMPARE(fx.Item(QStringLiteral("P1"))->text(0), QStringLiteral("P1"));
}

void TestTreeEdges::startupExpandAllKeepsRootInView() {
    TreeFixture fx;
    for (int i = 0; i < 40; ++i)
        fx.MakeFolder(QStringLiteral("f%1/g").arg(i, 2, 10, QChar(u'0')));
    fx.WriteIni(QString(), 2, 0);
    // As the main frame starts: the tree is built and expanded before its window is shown.
    CLeftView view;
    view.resize(320, 300);
    CFolderTreeCtrl* pTree = view.GetTreeCtrl();
    pTree->SetRootPath(fx.Root());
    pTree->Rebuild(QString());
    pTree->ExpandAll();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    QVERIFY(pTree->verticalScrollBar()->maximum() > 0); // taller than its pane
    QCOMPARE(pTree->verticalScrollBar()->value(), 0);
    QTreeWidgetItem* pRoot = pTree->topLevelItem(0);
    QVERIFY(pTree->viewport()->rect().contains(pTree->visualItemRect(pRoot)));
    QVERIFY(pTree->viewport()->rect().contains(pTree->visualItemRect(pTree->currentItem())));
}

void TestTreeEdges::linkedRootKeepsItsName() {
    // The documents folder holds a link to the scrapbook kept elsewhere; the program opens the
    // link's target.
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.path() + "/disk/store/A"));
    QVERIFY(QDir().mkpath(tmp.path() + "/docs"));
    QVERIFY(QFile::link(tmp.path() + "/disk/store", tmp.path() + "/docs/モヴレル"));
    CLeftView view;
    view.resize(320, 300);
    CFolderTreeCtrl* pTree = view.GetTreeCtrl();
    pTree->SetRootPath(QFileInfo(tmp.path() + "/docs/モヴレル").canonicalFilePath());
    pTree->Rebuild(QString());
    QTreeWidgetItem* pRoot = pTree->topLevelItem(0);
    QCOMPARE(pRoot->text(0), QStringLiteral("モヴレル"));
    QCOMPARE(pTree->GetItemPath(pRoot), QFileInfo(tmp.path() + "/disk/store").canonicalFilePath());
    QCOMPARE(pRoot->childCount(), 1);
}

void TestTreeEdges::namesInEveryCjkScriptHaveGlyphs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("writingSystem");
    QTest::newRow("japanese") << QStringLiteral("日本語のフォルダ") << int(QFontDatabase::Japanese);
    QTest::newRow("korean") << QStringLiteral("한국어 폴더") << int(QFontDatabase::Korean);
    QTest::newRow("chinese") << QStringLiteral("简体中文文件夹")
                             << int(QFontDatabase::SimplifiedChinese);
}

void TestTreeEdges::namesInEveryCjkScriptHaveGlyphs() {
    QFETCH(QString, name);
    QFETCH(int, writingSystem);
    TreeFixture fx;
    fx.MakeFolder(name);
    CFolderTreeCtrl* pTree = fx.Open();
    QTreeWidgetItem* pItem = fx.Item(name);
    QVERIFY(pItem);
    // The tree's font (the application's) names a face installed for the script...
    const QStringList installed =
        QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem));
    const QStringList families = pTree->font().families();
    QVERIFY2(std::any_of(families.begin(), families.end(),
                         [&](const QString& f) { return installed.contains(f); }),
             qPrintable(families.join(u',')));
    // ...and every character of the name has a glyph in it.
    const QFontMetrics metrics(pTree->font());
    for (QChar c : name)
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

QTEST_MAIN(TestTreeEdges)
#include "tst_tree_edges.moc"
