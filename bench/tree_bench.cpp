// Opening a large scrapbook in the folder tree, against find(1) over the same folders.
//
// Builds 20,000 scraps in 500 folders in a temporary directory (each scrap with Main.jpg,
// Content.txt, an Images folder and the Scrap.ini a closed program leaves behind) and prints:
//   start/find-depth3: creating the left pane and its tree up to a painted, collapsed tree
//                      (Rebuild and CollapseAll, as at start-up) / `find <root> -maxdepth 3`
//   expand/find:       ExpandAll up to the painted tree / `find <root>`
//   watch/find:        the same start-up up to a painted tree whose shown folders are all
//                      watched / `find <root> -maxdepth 3` (the start-up budget holds for it)
//   change/visible:    wall-clock time from an outside `mkdir` (a separate process) to the new
//                      item in the tree, settle time included: one folder in the root and one in
//                      a shown folder per run (budget 1.5 s)
//   burst/find:        another program makes 20,000 scraps (a folder and its Main.jpg each) in a
//                      shown, empty folder as fast as it can: the time from its first mkdir until
//                      the tree holds the last of them / the time from its first mkdir until
//                      `find <folder> -maxdepth 1` run right after its last one has listed them
//                      all (budget 3); burst-stall is the longest the interface thread was busy
//                      at a stretch meanwhile, in ms (budget 100)
// Each figure is the median of several runs after one warm-up run of each side.

#include "tree/CFolderTreeCtrl.h"
#include "tree/CFolderTreeWatch.h"
#include "tree/CLeftView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kFolders = 500;
constexpr int kScrapsPerFolder = 40;
constexpr int kRuns = 3;

bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray IniBytes(int nSortType, int nCustomSortID) {
    return "[SortType]\r\nSortType=" + QByteArray::number(nSortType) +
           "\r\n[CustomSortID]\r\nCustomSortID=" + QByteArray::number(nCustomSortID) + "\r\n";
}

bool BuildScrapbook(const QString& strRoot) {
    QDir dir;
    if (!dir.mkpath(strRoot) || !WriteFile(strRoot + "/Scrap.ini", IniBytes(1, 0)))
        return false;
    const QByteArray jpeg(2048, '\xFF');
    const QByteArray text = QByteArray("\xFF\xFE", 2) + QByteArray(600, 'a');
    for (int f = 0; f < kFolders; ++f) {
        const QString strFolder = strRoot + QStringLiteral("/フォルダ%1").arg(f, 3, 10, QChar('0'));
        if (!dir.mkdir(strFolder) || !WriteFile(strFolder + "/Scrap.ini", IniBytes(f % 3, f + 1)))
            return false;
        for (int s = 0; s < kScrapsPerFolder; ++s) {
            const QString strScrap = strFolder + QStringLiteral("/ページ %1").arg(s);
            if (!dir.mkdir(strScrap) || !dir.mkdir(strScrap + "/Images") ||
                !WriteFile(strScrap + "/Main.jpg", jpeg) ||
                !WriteFile(strScrap + "/Content.txt", text) ||
                !WriteFile(strScrap + "/Scrap.ini", IniBytes(1, s + 1)) ||
                !WriteFile(strScrap + "/Images/image1.png", jpeg))
                return false;
        }
    }
    return true;
}

double RunFind(const QStringList& args) {
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), args);
    if (!find.waitForFinished(120000) || find.exitCode() != 0) {
        std::fprintf(stderr, "find failed\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Paint(QWidget* pWidget) {
    pWidget->repaint();
    QApplication::processEvents();
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* pParent, const QString& strName) {
    for (int i = 0; pParent && i < pParent->childCount(); ++i)
        if (pParent->child(i)->text(0) == strName)
            return pParent->child(i);
    return nullptr;
}

// Runs a program as another process would change the disk; false when it failed.
bool RunOutside(const QString& strProgram, const QStringList& args) {
    QProcess process;
    process.start(strProgram, args);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Lets the event loop run until bDone() holds; false after 10 s.
template <typename Done> bool WaitFor(Done bDone) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // looks again every 5 ms without spinning meanwhile
    wake.start(5);
    while (!bDone()) {
        if (timer.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// An outside mkdir of strParentPath/strName until the item shows below pParent, in ms; the folder
// is removed again afterwards and the tree left settled. Negative on failure.
double ChangeVisible(QTreeWidgetItem* pParent, const QString& strParentPath,
                     const QString& strName) {
    const QString strPath = strParentPath + u'/' + strName;
    QElapsedTimer timer;
    timer.start();
    if (!RunOutside(QStringLiteral("mkdir"), {strPath}) ||
        !WaitFor([&] { return ChildNamed(pParent, strName) != nullptr; }))
        return -1;
    const double dMs = timer.nsecsElapsed() / 1e6;
    if (!RunOutside(QStringLiteral("rmdir"), {strPath}) ||
        !WaitFor([&] { return ChildNamed(pParent, strName) == nullptr; }))
        return -1;
    return dMs;
}

constexpr int kBurst = 20000;

struct BurstResult {
    double dTreeMs = -1; // first mkdir to the last scrap in the tree
    double dMakeMs = 0;  // first mkdir to the last Main.jpg written
    double dFindMs = 0;  // find listing them, run right after
    double dStallMs = 0; // longest stretch without the event loop turning
};

// A fresh scrapbook with one empty folder, shown and watched; another thread plays the program
// that fills it.
BurstResult RunBurst(const QString& strBase, int nRun) {
    BurstResult result;
    const QString strRoot = strBase + QStringLiteral("/burst%1/モヴレル").arg(nRun);
    const QString strFolder = strRoot + QStringLiteral("/取り込み");
    QDir(strBase + QStringLiteral("/burst%1").arg(nRun)).removeRecursively(); // an earlier run's
    if (!QDir().mkpath(strFolder))
        return result;
    auto pView = std::make_unique<CLeftView>();
    pView->resize(300, 800);
    CFolderTreeCtrl* pTree = pView->GetTreeCtrl();
    pTree->SetRootPath(strRoot);
    pTree->Rebuild(QString());
    pTree->ExpandAll();
    pView->show();
    Paint(pView.get());
    pTree->Watch().UpdateWatched();
    QTreeWidgetItem* pFolder = ChildNamed(pTree->GetRootItem(), QStringLiteral("取り込み"));
    if (!pFolder)
        return result;
    pFolder->setExpanded(true);

    QElapsedTimer timer;
    timer.start();
    std::atomic<qint64> nMadeNs{0};
    std::atomic<int> nMade{0};
    std::thread maker([&] {
        const QByteArray jpeg(2048, '\xFF');
        for (int i = 0; i < kBurst; ++i) {
            const QString strScrap = strFolder + QStringLiteral("/ページ%1").arg(i);
            if (!QDir().mkdir(strScrap) || !WriteFile(strScrap + "/Main.jpg", jpeg))
                break;
            ++nMade;
        }
        nMadeNs = timer.nsecsElapsed();
    });
    qint64 nLastTurn = timer.nsecsElapsed();
    qint64 nLongest = 0;
    QTimer tick; // the event loop turns at least this often when nothing holds it
    tick.start(5);
    bool bWhole = false;
    while (timer.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 nNow = timer.nsecsElapsed();
        nLongest = std::max(nLongest, nNow - nLastTurn);
        nLastTurn = nNow;
        if (pFolder->childCount() == kBurst) {
            bWhole = true;
            break;
        }
    }
    const qint64 nTreeNs = timer.nsecsElapsed();
    maker.join();
    if (!bWhole || nMade != kBurst)
        return result;
    result.dTreeMs = nTreeNs / 1e6;
    result.dMakeMs = nMadeNs / 1e6;
    result.dFindMs = RunFind({strFolder, QStringLiteral("-maxdepth"), QStringLiteral("1")});
    result.dStallMs = nLongest / 1e6;
    pView.reset();
    QDir(strBase + QStringLiteral("/burst%1").arg(nRun)).removeRecursively();
    return result;
}

// Prints burst/find and burst-stall; non-zero when the burst did not reach the tree.
int ReportBurst(const QString& strBase) {
    // One warm-up, then alternated runs of the burst.
    std::vector<double> burstTree, burstFind, burstStall;
    for (int nRun = 0; nRun <= 2; ++nRun) {
        const BurstResult burst = RunBurst(strBase, nRun);
        if (burst.dTreeMs < 0) {
            std::fprintf(stderr, "the burst did not reach the tree\n");
            return 1;
        }
        std::fprintf(stderr,
                     "burst: made in %.0f ms, in the tree after %.0f ms, find %.1f ms, "
                     "longest stall %.1f ms\n",
                     burst.dMakeMs, burst.dTreeMs, burst.dFindMs, burst.dStallMs);
        if (nRun == 0)
            continue;
        burstTree.push_back(burst.dTreeMs);
        burstFind.push_back(burst.dMakeMs + burst.dFindMs);
        burstStall.push_back(burst.dStallMs);
    }
    std::printf("burst/find: %.2f  (%d new scraps from the first mkdir to the last in the tree "
                "%.0f ms / to the end of a find run right after the last %.0f ms, the later of %d "
                "runs; budget 3)\n",
                Median(burstTree) / Median(burstFind), kBurst, Median(burstTree), Median(burstFind),
                int(burstTree.size()));
    std::printf(
        "burst-stall: %.0f ms  (the interface thread busy at a stretch, longest of %d runs; "
        "budget 100 ms)\n",
        *std::max_element(burstStall.begin(), burstStall.end()), int(burstStall.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the pane's setting stays out of the real one

    // An optional folder argument keeps the scrapbook there for further runs (profiling); a
    // second argument "burst" measures the burst alone.
    QTemporaryDir temp;
    const QString strBase = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    if (argc > 2 && QByteArray(argv[2]) == "burst")
        return ReportBurst(strBase);
    const QString strRoot = strBase + QStringLiteral("/モヴレル");
    const bool bBuild = !QFileInfo::exists(strRoot);
    if (bBuild)
        std::fprintf(stderr, "building %d scraps in %d folders...\n", kFolders * kScrapsPerFolder,
                     kFolders);
    if (!temp.isValid() || (bBuild && !BuildScrapbook(strRoot))) {
        std::fprintf(stderr, "cannot build the scrapbook\n");
        return 1;
    }

    const QStringList depth3 = {strRoot, QStringLiteral("-maxdepth"), QStringLiteral("3")};
    const QStringList all = {strRoot};
    std::vector<double> find3, findAll, start, expand, watchStart, watchAlone, change;
    int nItems = 0;
    int nWatchedStart = 0;
    int nWatchedExpanded = 0;
    for (int nRun = 0; nRun <= kRuns; ++nRun) {
        const double dFind3 = RunFind(depth3);
        const double dFindAll = RunFind(all);

        QElapsedTimer timer;
        timer.start();
        auto pView = std::make_unique<CLeftView>();
        pView->resize(300, 800);
        CFolderTreeCtrl* pTree = pView->GetTreeCtrl();
        pTree->SetRootPath(strRoot);
        pTree->Rebuild(QString());
        pTree->CollapseAll();
        pView->show();
        Paint(pView.get());
        const double dStart = timer.nsecsElapsed() / 1e6;
        // The watches follow what is shown once the event loop is free: Paint let it run.
        CFolderTreeWatch& watch = pTree->Watch();
        if (watch.IsWatchScheduled())
            watch.UpdateWatched();
        const double dWatchStart = timer.nsecsElapsed() / 1e6;
        nWatchedStart = watch.Watcher().Count();

        // The watches alone, made again from none.
        watch.Watcher().SetPaths({});
        timer.restart();
        watch.UpdateWatched();
        const double dWatchAlone = timer.nsecsElapsed() / 1e6;
        if (watch.Watcher().Count() != nWatchedStart || watch.Watcher().IsLimited()) {
            std::fprintf(stderr, "watching %d folders, %d before%s\n", watch.Watcher().Count(),
                         nWatchedStart, watch.Watcher().IsLimited() ? " (limit reached)" : "");
            return 1;
        }

        // An outside change in the root and one in a shown folder.
        QTreeWidgetItem* pRoot = pTree->GetRootItem();
        QTreeWidgetItem* pFolder = pRoot->child(pRoot->childCount() / 2);
        const double dChangeRoot =
            ChangeVisible(pRoot, strRoot, QStringLiteral("新しいフォルダ%1").arg(nRun));
        const double dChangeFolder = ChangeVisible(pFolder, pTree->GetItemPath(pFolder),
                                                   QStringLiteral("新しいスクラップ%1").arg(nRun));
        if (dChangeRoot < 0 || dChangeFolder < 0) {
            std::fprintf(stderr, "an outside change did not reach the tree\n");
            return 1;
        }

        timer.restart();
        pTree->ExpandAll();
        Paint(pView.get());
        const double dExpand = timer.nsecsElapsed() / 1e6;
        if (watch.IsWatchScheduled())
            watch.UpdateWatched();
        nWatchedExpanded = watch.Watcher().Count();

        nItems = 0;
        for (QTreeWidgetItemIterator it(pTree); *it; ++it)
            ++nItems;
        pView.reset(); // closes the tree: records write what changed
        if (nRun == 0)
            continue; // warm-up of the file system caches on both sides
        find3.push_back(dFind3);
        findAll.push_back(dFindAll);
        start.push_back(dStart);
        expand.push_back(dExpand);
        watchStart.push_back(dWatchStart);
        watchAlone.push_back(dWatchAlone);
        change.push_back(dChangeRoot);
        change.push_back(dChangeFolder);
    }
    if (nItems != 1 + kFolders + kFolders * kScrapsPerFolder) {
        std::fprintf(stderr, "the expanded tree holds %d items\n", nItems);
        return 1;
    }
    std::fprintf(stderr,
                 "find -maxdepth 3 %.1f ms, tree start %.1f ms; find %.1f ms, expand all %.1f ms\n",
                 Median(find3), Median(start), Median(findAll), Median(expand));
    std::printf("start/find-depth3: %.2f  (tree start %.1f ms / find -maxdepth 3 %.1f ms, medians "
                "of %d alternated runs, wall clock)\n",
                Median(start) / Median(find3), Median(start), Median(find3), kRuns);
    std::printf("expand/find: %.2f  (expand all %.1f ms / find %.1f ms, medians of %d alternated "
                "runs, wall clock)\n",
                Median(expand) / Median(findAll), Median(expand), Median(findAll), kRuns);
    std::printf("watch/find: %.2f  (tree start with %d folders watched %.1f ms, of which the "
                "watches alone %.1f ms / find -maxdepth 3 %.1f ms, medians of %d alternated runs, "
                "wall clock; budget 4; after expand all %d folders are watched)\n",
                Median(watchStart) / Median(find3), nWatchedStart, Median(watchStart),
                Median(watchAlone), Median(find3), kRuns, nWatchedExpanded);
    std::printf("change/visible: %.3f s  (outside mkdir to tree item, median of %d: in the root "
                "and in a shown folder, %.0f..%.0f ms, settle time %d ms; budget 1.5 s, ratio "
                "%.2f)\n",
                Median(change) / 1000, int(change.size()),
                *std::min_element(change.begin(), change.end()),
                *std::max_element(change.begin(), change.end()), CFolderWatcher::kSettleMs,
                Median(change) / 1500);

    return ReportBurst(strBase);
}
