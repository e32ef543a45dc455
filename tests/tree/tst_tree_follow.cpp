// The folder tree follows changes that other programs make on disk: a plain shell changes the
// scrapbook below a shown tree (and a second tree works on the same scrapbook), and the items
// follow while selection, expansion, scroll position and unsaved orders stay.
#include "tree_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// Runs a shell script with $R set to the scrapbook root.
bool Shell(const TreeFixture& fx, const QString& strScript) {
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R"), fx.Root());
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), strScript});
    return sh.waitForFinished(10000) && sh.exitStatus() == QProcess::NormalExit &&
           sh.exitCode() == 0;
}

// Every script ends by making this folder in the root: once it shows, the tree has taken in
// everything the script did before it.
const QString kDone = QStringLiteral(" && mkdir \"$R/done\"");

// Lets the tree lay out and start watching what it shows before the disk changes.
void Shown(CFolderTreeCtrl* pTree) {
    QApplication::processEvents();
    pTree->Watch().UpdateWatched();
}

QStringList SortedChildren(const TreeFixture& fx, const QString& strRel) {
    QStringList texts = TreeFixture::ChildTexts(fx.Item(strRel));
    texts.sort();
    return texts;
}

} // namespace

class TestTreeFollow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; });
    }
    void init() { CPrompt::ClearLog(); }

    void outsideChanges_data();
    void outsideChanges();
    void stateStaysAndRenameIsFollowed();
    void scrapIniChanges();
    void openFolderDeleted();
    void watchLimitFallsBackQuietly();
    void twoTreesOnOneScrapbook();
    void burstArrivesWhole();
    void rootMadeAgainIsFollowed();
    void newerOrderOnDiskIsNotOverwritten_data();
    void newerOrderOnDiskIsNotOverwritten();
};

void TestTreeFollow::outsideChanges_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("root");
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<QString>("scrap"); // an item that must show as a scrap afterwards

    const QStringList root{"A", "B", "done"};
    const QStringList a{"a1", "a2"};
    const QStringList b{"b1", "sub"};
    QTest::newRow("folder created")
        << "mkdir \"$R/A/new\"" << root << QStringList{"a1", "a2", "new"} << b << QString();
    // A sync tool makes the folder first and brings the picture a moment later.
    QTest::newRow("scrap arrives in parts")
        << "mkdir \"$R/B/s\" && sleep 0.1 && cp \"$R/A/a1/Main.jpg\" \"$R/B/s/\"" << root << a
        << QStringList{"b1", "s", "sub"} << "B/s";
    QTest::newRow("folder becomes a scrap")
        << "cp \"$R/A/a1/Main.jpg\" \"$R/B/sub/\"" << root << a << b << "B/sub";
    QTest::newRow("renamed") << "mv \"$R/A/a1\" \"$R/A/z1\"" << root << QStringList{"a2", "z1"} << b
                             << "A/z1";
    QTest::newRow("moved between folders")
        << "mv \"$R/A/a2\" \"$R/B/\"" << root << QStringList{"a1"} << QStringList{"a2", "b1", "sub"}
        << "B/a2";
    QTest::newRow("moved up to the root")
        << "mv \"$R/B/sub/deep\" \"$R/\"" << QStringList{"A", "B", "deep", "done"} << a << b
        << QString();
    QTest::newRow("deleted") << "rm -r \"$R/A/a1\"" << root << QStringList{"a2"} << b << QString();
    QTest::newRow("folder with its scraps deleted")
        << "rm -r \"$R/B\"" << QStringList{"A", "done"} << a << QStringList() << QString();
    // Temporary files, lock files and conflict copies of sync tools are no items, and a
    // conflict copy of a picture leaves its scrap as it is.
    QTest::newRow("sync tool leftovers")
        << "touch \"$R/A/.syncthing.a3.tmp\" \"$R/A/a1/~\\$Main.jpg\" "
           "\"$R/A/a1/Main.sync-conflict-20261215-101010-ABCDEFG.jpg\" "
           "\"$R/A/a2/Main (conflicted copy 2026-12-15).jpg\" && "
           "mkdir \"$R/.stfolder\" \"$R/B/.syncthing.d.tmp\" && "
           "mv \"$R/B/b1/Main.jpg\" \"$R/B/b1/Main.jpg.part\""
        << root << a << b << "A/a1";
    // Names a user gives that only look like other tools' temporaries stay in view.
    QTest::newRow("names like temporaries")
        << "mv \"$R/A/a1\" \"$R/A/Chapter 3.part\" && mv \"$R/A/a2\" \"$R/A/~\\$notes\" && "
           "mkdir \"$R/B/.stversions\" \"$R/B/backup.tmp\""
        << root << QStringList{"Chapter 3.part", "~$notes"}
        << QStringList{".stversions", "b1", "backup.tmp", "sub"} << "A/Chapter 3.part";
}

void TestTreeFollow::outsideChanges() {
    QFETCH(QString, script);
    QFETCH(QStringList, root);
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(QString, scrap);

    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    fx.MakeScrap(QStringLiteral("A/a2"));
    fx.MakeScrap(QStringLiteral("B/b1"));
    fx.MakeFolder(QStringLiteral("B/sub/deep"));
    CFolderTreeCtrl* pTree = fx.Open();
    QVERIFY(pTree);
    pTree->ExpandAll();
    Shown(pTree);

    QVERIFY(Shell(fx, script + kDone));
    QTRY_VERIFY(fx.Item(QStringLiteral("done")));
    QCOMPARE(SortedChildren(fx, QString()), root);
    QCOMPARE(SortedChildren(fx, QStringLiteral("A")), a);
    QCOMPARE(SortedChildren(fx, QStringLiteral("B")), b);
    if (!scrap.isEmpty()) {
        QVERIFY(fx.Item(scrap));
        QVERIFY(CFolderTreeCtrl::IsScrapItem(fx.Item(scrap)));
        // Its path points at the folder as it is now.
        QCOMPARE(pTree->GetItemPath(fx.Item(scrap)), fx.Path(scrap));
    }
    // The sync tool's half-delivered picture is no Main.jpg: b1 is a folder until it arrives.
    if (QTest::currentDataTag() == QByteArray("sync tool leftovers"))
        QVERIFY(!CFolderTreeCtrl::IsScrapItem(fx.Item(QStringLiteral("B/b1"))));
    // What the tree shows is what it watches: the new folders too.
    const QStringList watched = pTree->Watch().Watcher().Paths();
    for (QTreeWidgetItemIterator it(pTree); *it; ++it)
        if (!(*it)->parent() || (*it)->parent()->isExpanded())
            QVERIFY2(watched.contains(pTree->GetItemPath(*it)),
                     qPrintable(pTree->GetItemPath(*it)));
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestTreeFollow::stateStaysAndRenameIsFollowed() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    fx.MakeFolder(QStringLiteral("A/f/g"));
    for (int i = 0; i < 60; ++i)
        fx.MakeFolder(QStringLiteral("F%1").arg(i, 2, 10, QChar(u'0')));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("A/a1")));
    QVERIFY(pTree);
    fx.Item(QStringLiteral("A/f"))->setExpanded(true);
    QTreeWidgetItem* pTop = pTree->GetRootItem()->child(10); // well above the last page
    pTree->scrollToItem(pTop, QAbstractItemView::PositionAtTop);
    Shown(pTree);
    QCOMPARE(pTree->itemAt(QPoint(0, 0)), pTop);
    QSignalSpy opened(pTree, &CFolderTreeCtrl::selectionOpened);
    QSignalSpy moved(pTree, &CFolderTreeCtrl::folderMoved);

    // A new folder sorts first (newest first), above the rows shown: the view stays on them.
    QVERIFY(Shell(fx, QStringLiteral("mv \"$R/A\" \"$R/Z\"") + kDone));
    QTRY_VERIFY(fx.Item(QStringLiteral("done")));
    QVERIFY(!fx.Item(QStringLiteral("A")));
    QTreeWidgetItem* pScrap = fx.Item(QStringLiteral("Z/a1"));
    QVERIFY(pScrap);
    QCOMPARE(pTree->currentItem(), pScrap);
    QVERIFY(pScrap->isSelected());
    QCOMPARE(pTree->GetItemPath(pScrap), fx.Path(QStringLiteral("Z/a1")));
    QVERIFY(fx.Item(QStringLiteral("Z"))->isExpanded());
    QVERIFY(fx.Item(QStringLiteral("Z/f"))->isExpanded());
    QCOMPARE(pTree->GetItemPath(fx.Item(QStringLiteral("Z/f/g"))),
             fx.Path(QStringLiteral("Z/f/g")));
    QCOMPARE(pTree->itemAt(QPoint(0, 0)), pTop);
    QCOMPARE(opened.count(), 0); // nothing was opened anew
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toString(), fx.Path(QStringLiteral("A")));
    QCOMPARE(moved.at(0).at(1).toString(), fx.Path(QStringLiteral("Z")));
}

void TestTreeFollow::scrapIniChanges() {
    TreeFixture fx;
    fx.WriteIni(QString(), 1, 0);
    fx.MakeFolder(QStringLiteral("A"));
    fx.WriteIni(QStringLiteral("A"), 3, 1);
    const QList<QPair<QString, int>> children{{"a", 3}, {"b", 1}, {"c", 2}};
    for (const auto& child : children) {
        fx.MakeScrap(QStringLiteral("A/") + child.first);
        fx.WriteIni(QStringLiteral("A/") + child.first, 1, child.second);
    }
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("A/c")));
    QVERIFY(pTree);
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    QCOMPARE(fx.ChildTexts(pA), (QStringList{"b", "c", "a"}));
    Shown(pTree);

    // The user's own order, not yet written, outlives an outside change in the folder.
    QVERIFY(pTree->OnCommand(ID_TREE_MOVE_UP));
    QCOMPARE(fx.ChildTexts(pA), (QStringList{"c", "b", "a"}));
    QVERIFY(Shell(fx, QStringLiteral("mkdir \"$R/A/d\"") + kDone));
    QTRY_VERIFY(fx.Item(QStringLiteral("done")));
    QCOMPARE(fx.ChildTexts(pA), (QStringList{"d", "c", "b", "a"}));

    // A sync tool replaces a scrap's Scrap.ini (temporary file and rename): its place changes.
    const QString strIni = QStringLiteral("[SortType]\r\nSortType=1\r\n[CustomSortID]\r\n"
                                          "CustomSortID=9\r\n");
    QVERIFY(Shell(fx, QStringLiteral("printf '%1' > \"$R/A/.syncthing.Scrap.ini.tmp\" && "
                                     "mv \"$R/A/.syncthing.Scrap.ini.tmp\" \"$R/A/d/Scrap.ini\" "
                                     "&& rmdir \"$R/done\"")
                          .arg(strIni)));
    QTRY_COMPARE(fx.ChildTexts(pA), (QStringList{"c", "b", "a", "d"}));

    // The folder's own sort type rewritten elsewhere: by name now.
    QVERIFY(Shell(fx, QStringLiteral("printf '[SortType]\\r\\nSortType=2\\r\\n' > \"$R/A/x.tmp\" "
                                     "&& mv \"$R/A/x.tmp\" \"$R/A/Scrap.ini\"")));
    QTRY_COMPARE(fx.ChildTexts(pA), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(pTree->currentItem(), fx.Item(QStringLiteral("A/c")));
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestTreeFollow::openFolderDeleted() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    fx.MakeScrap(QStringLiteral("A/a2"));
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("A/a1")));
    QVERIFY(pTree);
    QSignalSpy opened(pTree, &CFolderTreeCtrl::selectionOpened);
    QSignalSpy vanished(pTree, &CFolderTreeCtrl::selectionVanished);
    Shown(pTree);
    QVERIFY(Shell(fx, QStringLiteral("rm -r \"$R/A/a1\"")));
    QTRY_COMPARE(vanished.count(), 1);
    QCOMPARE(vanished.at(0).at(0).toString(), fx.Path(QStringLiteral("A/a1")));
    QCOMPARE(vanished.at(0).at(1).toString(), fx.Path(QStringLiteral("A/a2")));
    QVERIFY(!fx.Item(QStringLiteral("A/a1")));
    // Nothing is opened behind the document's back.
    QCOMPARE(pTree->currentItem(), nullptr);
    QCOMPARE(opened.count(), 0);
    QVERIFY(pTree->GetMarks().isEmpty());
}

void TestTreeFollow::watchLimitFallsBackQuietly() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    CFolderTreeCtrl* pTree = fx.Open();
    QVERIFY(pTree);
    pTree->ExpandAll();
    // The system lets only the root be watched.
    pTree->Watch().Watcher().SetMaxPaths(1);
    pTree->Watch().Watcher().SetPaths({});
    pTree->Watch().UpdateWatched();
    QVERIFY(pTree->Watch().Watcher().IsLimited());
    QCOMPARE(pTree->Watch().Watcher().Paths(), QStringList{fx.Root()});

    QVERIFY(Shell(fx, QStringLiteral("mkdir \"$R/A/x\"") + kDone));
    QTRY_VERIFY(fx.Item(QStringLiteral("done")));
    QVERIFY(!fx.Item(QStringLiteral("A/x"))); // as before anything was watched
    QVERIFY(CPrompt::Log().isEmpty());
    pTree->Rebuild();
    QVERIFY(fx.Item(QStringLiteral("A/x")));
}

void TestTreeFollow::twoTreesOnOneScrapbook() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/s/sub/deep"));
    fx.MakeScrap(QStringLiteral("B/t"));
    CFolderTreeCtrl* pOne = fx.Open(fx.Path(QStringLiteral("B/t")));
    QVERIFY(pOne);
    pOne->ExpandAll();
    CLeftView second;
    second.resize(320, 600);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    CFolderTreeCtrl* pTwo = second.GetTreeCtrl();
    pTwo->SetRootPath(fx.Root());
    pTwo->Rebuild(fx.Path(QStringLiteral("A/s/sub")));
    pTwo->ExpandAll();
    Shown(pOne);
    Shown(pTwo);
    QSignalSpy openedOne(pOne, &CFolderTreeCtrl::selectionOpened);
    QSignalSpy openedTwo(pTwo, &CFolderTreeCtrl::selectionOpened);

    // Renamed in the first tree, through its label editor.
    pOne->SelectPath(fx.Path(QStringLiteral("A")));
    openedOne.clear();
    QTest::keyClick(pOne, Qt::Key_F2);
    auto* pEdit = pOne->viewport()->findChild<QLineEdit*>();
    QVERIFY(pEdit);
    pEdit->setText(QStringLiteral("A2"));
    QTest::keyClick(pEdit, Qt::Key_Return);
    QTRY_VERIFY(!pOne->IsEditingLabel());
    QTRY_VERIFY(pOne->GetItemPath(pOne->currentItem()) == fx.Path(QStringLiteral("A2")));

    // The second tree shows the new name with its expansion and its selection below it.
    auto itemOf = [](CFolderTreeCtrl* pTree, const QString& strPath) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(pTree); *it; ++it)
            if (pTree->GetItemPath(*it) == strPath)
                return *it;
        return nullptr;
    };
    QTRY_VERIFY(itemOf(pTwo, fx.Path(QStringLiteral("A2/s/sub"))));
    QVERIFY(!itemOf(pTwo, fx.Path(QStringLiteral("A"))));
    QCOMPARE(pTwo->currentItem(), itemOf(pTwo, fx.Path(QStringLiteral("A2/s/sub"))));
    QVERIFY(itemOf(pTwo, fx.Path(QStringLiteral("A2/s")))->isExpanded());
    QVERIFY(itemOf(pTwo, fx.Path(QStringLiteral("A2/s/sub/deep"))));
    QCOMPARE(openedTwo.count(), 0);

    // The first tree's own rename comes back from the disk as nothing new.
    QTRY_VERIFY(!pOne->Watch().IsPending());
    QCOMPARE(pOne->currentItem(), itemOf(pOne, fx.Path(QStringLiteral("A2"))));
    QCOMPARE(openedOne.count(), 0);
    QCOMPARE(TreeFixture::ChildTexts(pOne->GetRootItem()).size(), 2);
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestTreeFollow::burstArrivesWhole() {
    // More new folders than one slice takes, with one folder renamed in the same burst: each
    // shows once, in order, watched, and the renamed one keeps its item.
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    fx.MakeFolder(QStringLiteral("A/f/g"));
    fx.WriteIni(QStringLiteral("A"), 2, 0); // by name
    CFolderTreeCtrl* pTree = fx.Open(fx.Path(QStringLiteral("A/f/g")));
    QVERIFY(pTree);
    pTree->ExpandAll();
    Shown(pTree);
    QTreeWidgetItem* pF = fx.Item(QStringLiteral("A/f"));
    QVERIFY(Shell(fx, QStringLiteral("cd \"$R/A\" && seq -w 1 3000 | sed 's/^/n/' | xargs mkdir && "
                                     "mv f z")));
    const int nWanted = 3002;
    QTRY_COMPARE_WITH_TIMEOUT(fx.Item(QStringLiteral("A"))->childCount(), nWanted, 20000);
    QTRY_VERIFY(!pTree->Watch().IsPending());
    QTreeWidgetItem* pA = fx.Item(QStringLiteral("A"));
    QCOMPARE(pA->childCount(), nWanted);
    QStringList expected{"a1"};
    for (int i = 1; i <= 3000; ++i)
        expected.append(QStringLiteral("n%1").arg(i, 4, 10, QChar(u'0')));
    expected.append(QStringLiteral("z"));
    QCOMPARE(TreeFixture::ChildTexts(pA), expected);
    QCOMPARE(fx.Item(QStringLiteral("A/z")), pF);
    QCOMPARE(pTree->currentItem(), fx.Item(QStringLiteral("A/z/g")));
    const QStringList watched = pTree->Watch().Watcher().Paths();
    QVERIFY(watched.contains(fx.Path(QStringLiteral("A/n3000"))));
    QVERIFY(watched.contains(fx.Path(QStringLiteral("A/z"))));
}

void TestTreeFollow::rootMadeAgainIsFollowed() {
    TreeFixture fx;
    fx.MakeScrap(QStringLiteral("A/a1"));
    CFolderTreeCtrl* pTree = fx.Open();
    QVERIFY(pTree);
    pTree->ExpandAll();
    Shown(pTree);
    QVERIFY(Shell(fx, QStringLiteral("rm -r \"$R\"")));
    // The tree hears of it and settles before the root comes back.
    QTest::qWait(CFolderWatcher::kLongestWaitMs);
    QTRY_VERIFY(!pTree->Watch().IsPending());
    QVERIFY(Shell(fx, QStringLiteral("mkdir -p \"$R/B\"")));
    QTRY_VERIFY(fx.Item(QStringLiteral("B")));
    QVERIFY(!fx.Item(QStringLiteral("A")));
    // And it goes on following.
    QVERIFY(Shell(fx, QStringLiteral("mkdir \"$R/B/b1\"") + kDone));
    QTRY_VERIFY(fx.Item(QStringLiteral("done")));
    QTRY_VERIFY(fx.Item(QStringLiteral("B/b1")));
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestTreeFollow::newerOrderOnDiskIsNotOverwritten_data() {
    QTest::addColumn<bool>("quit");      // else F5
    QTest::addColumn<bool>("collapsed"); // P was shown open and closed again: Q is not watched
    QTest::newRow("F5, below a collapsed folder") << false << true;
    QTest::newRow("quit, below a collapsed folder") << true << true;
    QTest::newRow("F5, all shown") << false << false;
    QTest::newRow("quit, all shown") << true << false;
}

void TestTreeFollow::newerOrderOnDiskIsNotOverwritten() {
    // Another copy of the program (or a sync tool) saves a custom order in Q while this tree
    // shows the scrapbook; this tree then lets go of its records.
    QFETCH(bool, quit);
    QFETCH(bool, collapsed);
    TreeFixture fx;
    for (const char* name : {"P/Q/s1", "P/Q/s2", "P/Q/s3"})
        fx.MakeScrap(QString::fromLatin1(name));
    CFolderTreeCtrl* pTree = fx.Open();
    QVERIFY(pTree);
    pTree->ExpandAll();
    if (collapsed)
        fx.Item(QStringLiteral("P"))->setExpanded(false);
    Shown(pTree);
    fx.WriteIni(QStringLiteral("P/Q"), 3, 0);
    for (int i = 1; i <= 3; ++i)
        fx.WriteIni(QStringLiteral("P/Q/s%1").arg(i), 1, 4 - i);
    if (quit)
        fx.Close();
    else
        pTree->Rebuild();
    QCOMPARE(fx.ReadFile(QStringLiteral("P/Q/Scrap.ini")), TreeFixture::IniBytes(3, 0));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(fx.ReadFile(QStringLiteral("P/Q/s%1/Scrap.ini").arg(i)),
                 TreeFixture::IniBytes(1, 4 - i));
    // Nothing was changed here: no file was made either.
    QVERIFY(!fx.Exists(QStringLiteral("Scrap.ini")));
    QVERIFY(!fx.Exists(QStringLiteral("P/Scrap.ini")));
    if (quit)
        return;
    // Read again, the tree shows the order saved elsewhere.
    pTree->ExpandAll();
    QCOMPARE(TreeFixture::ChildTexts(fx.Item(QStringLiteral("P/Q"))),
             (QStringList{"s3", "s2", "s1"}));
}

QTEST_MAIN(TestTreeFollow)
#include "tst_tree_follow.moc"
