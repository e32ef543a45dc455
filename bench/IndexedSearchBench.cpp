/*
 * Builds a 50,000-scrap test scrapbook once, then times the text index and the tree's searches
 * against command-line tools run on the same files. The index build is timed against rg -l -F, an
 * index sync against a find walk, tree searches through the index service against rg, and the hit
 * list against a full rg. A freshly started service is also timed, along with its longest
 * event-loop stall. Each pair of runs alternates the tool and the program, and the medians are
 * printed as ratios of program to tool. RunTool and TimeFind end the whole process on an
 * unexpected result, while RunIndexedSearchBench returns false on any other failure.
 */
#include "IndexedSearchBench.h"

#include "TickGaps.h"

#include "controls/CPrompt.h"
#include "textindex/CTextIndex.h"
#include "textindex/CTextIndexService.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/CSearchHitModel.h"
#include "tree/CSearchHitPane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// 250 folders of 200 scraps each gives 50,000 scraps.
constexpr int kFolders = 250;
constexpr int kScrapsPerFolder = 200;
constexpr int kRuns = 3;
constexpr int kHitEvery = 50; // 1,000 scraps of the 50,000 hold the common word
// Three search words: kMissing is written to no scrap, kLastOnly is appended only to the last
// scrap in the tree's search order, and kThousand goes into every kHitEvery-th scrap.
const QString kMissing = QStringLiteral("見当たらない語句");
const QString kLastOnly = QStringLiteral("最後の一件だけの語");
const QString kThousand = QStringLiteral("千件に一度の語");

// Words of one to four characters from a wide range of kanji and kana, and English words:
// texts with about as many different character runs as real pages have.
QString Vocabulary(QRandomGenerator& random, int nChars) {
    QString strText;
    strText.reserve(nChars + 16);
    // The loop stops at the first size at or past nChars, so the text can overshoot by at most ten
    // units (nine letters and a space); the reserve of nChars + 16 covers that.
    while (strText.size() < nChars) {
        // Kinds 0 to 5 (six in ten) give one to four CJK units and a kana, kinds 6 to 8 give a
        // lowercase word and a space, and kind 9 gives a sentence end with CRLF or a comma.
        const int nKind = int(random.bounded(10));
        if (nKind < 6) {
            const int nLen = 1 + int(random.bounded(4));
            for (int i = 0; i < nLen; ++i)
                strText += QChar(char16_t(0x4E00 + random.bounded(3000)));
            strText += QChar(char16_t(0x3041 + random.bounded(83))); // a kana ending
        } else if (nKind < 9) {
            const int nLen = 3 + int(random.bounded(7));
            for (int i = 0; i < nLen; ++i)
                strText += QChar(char16_t('a' + random.bounded(26)));
            strText += u' ';
        } else {
            strText += random.bounded(2) ? QStringLiteral("。\r\n") : QStringLiteral("、");
        }
    }
    return strText;
}

bool WriteAll(const QByteArray& path, const char* pData, size_t nBytes) {
    // O_TRUNC overwrites an existing file; with nBytes of 0 this only creates an empty file, which
    // is how the stamp file is made.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Only one write call is made, so a short write counts as failure rather than being retried.
    bool bOk = ::write(fd, pData, nBytes) == ssize_t(nBytes);
    // The descriptor is closed even after a failed write, and success needs both a full write and
    // a clean close.
    return ::close(fd) == 0 && bOk;
}

// Writes UTF-16 little-endian, low byte first, to match the FF FE mark put at the start of each
// Content.txt; surrogate pairs pass through as two units.
void AppendUtf16(QByteArray& bytes, QStringView text) {
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
}

// Each scrap: its own header line and a slice of one long random text (so no two scraps are
// alike), FF FE first as the program writes it.
bool BuildLargeScrapbook(const QString& strRoot) {
    QRandomGenerator random(22);
    // About four million UTF-16 units, so the byte pool is about 8 MiB; every scrap's text is a
    // slice of it.
    const QString strPool = Vocabulary(random, 4 * 1024 * 1024);
    QByteArray pool;
    AppendUtf16(pool, strPool);
    const QByteArray jpeg(512, '\xFF');
    // Every folder's Scrap.ini as the tree leaves it (the default order), so that closing a
    // tree over the scrapbook has nothing to write.
    const QByteArray ini("[SortType]\r\nSortType=1\r\n[CustomSortID]\r\nCustomSortID=0\r\n");
    // ::mkdir below fails on a folder that already exists, so strRoot must not hold earlier
    // folders; the caller removes the whole large directory first.
    if (!QDir().mkpath(strRoot) ||
        !WriteAll(QFile::encodeName(strRoot + QStringLiteral("/Scrap.ini")), ini.constData(),
                  size_t(ini.size())))
        return false;
    int nScrap = 0;
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder =
            QFile::encodeName(strRoot + QStringLiteral("/フォルダ%1").arg(f, 3, 10, QChar('0')));
        if (::mkdir(folder.constData(), 0755) != 0 ||
            !WriteAll(folder + "/Scrap.ini", ini.constData(), size_t(ini.size())))
            return false;
        for (int s = 0; s < kScrapsPerFolder; ++s, ++nScrap) {
            const QByteArray scrap =
                folder + QFile::encodeName(QStringLiteral("/ページ %1").arg(s, 3, 10, QChar('0')));
            if (::mkdir(scrap.constData(), 0755) != 0 ||
                ::mkdir((scrap + "/Images").constData(), 0755) != 0 ||
                !WriteAll(scrap + "/Main.jpg", jpeg.constData(), size_t(jpeg.size())) ||
                !WriteAll(scrap + "/Scrap.ini", ini.constData(), size_t(ini.size())))
                return false;
            QByteArray content("\xFF\xFE", 2);
            AppendUtf16(content,
                        QStringLiteral("★★★★ https://example.com/page/%1 ★★★★\r\n").arg(nScrap));
            // The remainder is 25, which marks scraps 25, 75, ... 49,975: 1,000 scraps in all.
            if (nScrap % kHitEvery == kHitEvery / 2)
                AppendUtf16(content,
                            QStringLiteral("ここに") + kThousand + QStringLiteral("。\r\n"));
            // Each slice is 1,024 to 6,143 units long.
            const qsizetype nUnits = 1024 + qsizetype(random.bounded(5 * 1024));
            // The start is drawn from [0, units - nUnits), where units is the pool's unit count,
            // so the slice never runs past the pool's end.
            const qsizetype nStart = qsizetype(random.bounded(int(pool.size() / 2 - nUnits)));
            // Unit offsets and lengths are doubled to get byte offsets and lengths.
            content.append(pool.constData() + 2 * nStart, 2 * nUnits);
            if (!WriteAll(scrap + "/Content.txt", content.constData(), size_t(content.size())))
                return false;
        }
    }
    return true;
}

// Takes a copy and returns the upper middle element, so it needs at least one value; with the six
// values of the check loop it returns the fourth smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds of a reference tool's run; exits on a result other than the expected one.
double RunTool(const QString& strProgram, const QStringList& args, int nExpectedExit) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(strProgram, args);
    // A ten-minute limit applies, and a crash counts as a failure just like a wrong exit code.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != nExpectedExit) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(strProgram), process.exitCode());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

struct Pane {
    std::unique_ptr<CLeftView> pView;
    // Points into pView's widget tree, so it stays valid only while pView lives.
    CFolderTreeCtrl* pTree = nullptr;
};

// A freshly read, collapsed tree with the root selected, as after a start.
Pane FreshTree(const QString& strRoot, CTextIndexService* pIndex) {
    Pane pane;
    pane.pView = std::make_unique<CLeftView>();
    pane.pView->resize(300, 800);
    pane.pTree = pane.pView->GetTreeCtrl();
    pane.pTree->SetRootPath(strRoot);
    // The index is attached after the tree has been read; the build phase passes nullptr here.
    pane.pTree->Rebuild(QString());
    pane.pTree->CollapseAll();
    pane.pTree->setCurrentItem(pane.pTree->GetRootItem());
    pane.pTree->SetTextIndex(pIndex);
    // The hit handler returns 0 and does nothing.
    pane.pTree->SetFindHitHandler([](const QString&, bool, bool, bool) { return 0; });
    pane.pView->show();
    // One pass of the event loop lets the show take effect before anything is timed.
    QApplication::processEvents();
    return pane;
}

// One FindText from the root: milliseconds until it ended (a hit or the not-found message).
double TimeFind(Pane& pane, const QString& strWord, int nExpected, QString* pHitPath) {
    double dElapsed = -1;
    QElapsedTimer timer;
    // A search without a hit ends in a prompt, so the answerer records the time when the prompt
    // appears and dismisses it; the lambda runs only inside FindText, after timer.start().
    CPrompt::SetAnswerer([&](const QString&, QMessageBox::StandardButtons) {
        dElapsed = timer.nsecsElapsed() / 1e6;
        return QMessageBox::Ok;
    });
    timer.start();
    const int nResult = pane.pTree->FindText(strWord, false, true);
    // A return of 1 means a hit with no prompt, so the time is taken here instead.
    if (nResult == 1)
        dElapsed = timer.nsecsElapsed() / 1e6;
    // Clearing the answerer keeps later prompts from being answered by a lambda whose captured
    // locals are gone.
    CPrompt::SetAnswerer({});
    // dElapsed is still -1 if the search neither hit nor prompted.
    if (nResult != nExpected || dElapsed < 0) {
        std::fprintf(stderr, "the search of %s gave %d\n", qPrintable(strWord), nResult);
        std::exit(1);
    }
    if (pHitPath)
        *pHitPath = pane.pTree->GetSelectedPath();
    return dElapsed;
}

} // namespace

bool RunIndexedSearchBench(const QString& strBase) {
    const QString strRoot = strBase + QStringLiteral("/large/モヴレル");
    const QString strDb = strBase + QStringLiteral("/large/index.sqlite");
    const QString strStamp = strBase + QStringLiteral("/large/complete");
    // The stamp file is written only after the scrapbook is complete, so an interrupted build is
    // redone from scratch, index file included.
    if (!QFileInfo::exists(strStamp)) {
        std::fprintf(stderr, "building %d scraps in %d folders...\n", kFolders * kScrapsPerFolder,
                     kFolders);
        QDir(strBase + QStringLiteral("/large")).removeRecursively();
        QElapsedTimer timer;
        timer.start();
        if (!BuildLargeScrapbook(strRoot))
            return false;
        // The last scrap of the walk, as the tree orders it, gets the word found nowhere else.
        Pane pane = FreshTree(strRoot, nullptr);
        const QStringList order = pane.pTree->SearchOrderFolders(kLastOnly);
        QString strLast;
        // SearchOrderFolders also lists folders; walking back from the end skips those without a
        // Content.txt and takes the last scrap.
        for (auto it = order.crbegin(); it != order.crend() && strLast.isEmpty(); ++it)
            if (QFileInfo::exists(*it + QStringLiteral("/Content.txt")))
                strLast = *it;
        QFile content(strLast + QStringLiteral("/Content.txt"));
        QByteArray word;
        // The appended text has no byte-order mark because it continues a file that already starts
        // with one.
        AppendUtf16(word, QStringLiteral("\r\n") + kLastOnly);
        if (strLast.isEmpty() || !content.open(QIODevice::Append) ||
            content.write(word) != word.size())
            return false;
        content.close();
        WriteAll(QFile::encodeName(strStamp), "", 0);
        std::fprintf(stderr, "built in %.1f s\n", timer.nsecsElapsed() / 1e9);
    }
    const QString rg = QStringLiteral("rg");

    // index-build/rg
    std::vector<double> rgMissing, build;
    // kRuns + 1 runs are made and run 0 is dropped. The index file is removed each time, so every
    // run builds from nothing.
    for (int nRun = 0; nRun <= kRuns; ++nRun) {
        const double dRg =
            RunTool(rg, {QStringLiteral("-l"), QStringLiteral("-F"), kMissing, strRoot}, 1);
        QFile::remove(strDb);
        QElapsedTimer timer;
        timer.start();
        QString strError;
        if (!CTextIndex::Build(strDb, strRoot, {}, nullptr, &strError)) {
            std::fprintf(stderr, "the build failed: %s\n", qPrintable(strError));
            return false;
        }
        const double dBuild = timer.nsecsElapsed() / 1e6;
        if (nRun == 0)
            continue; // warm-up of the file system caches on both sides
        rgMissing.push_back(dRg);
        build.push_back(dBuild);
    }

    // index-check/find
    std::vector<double> find, check;
    {
        CTextIndex index;
        if (index.Open(strDb, strRoot) != CTextIndex::Status::Ok)
            return false;
        // 2 * kRuns + 1 runs, leaving six kept values. Each Sync runs over an unchanged scrapbook
        // right after a find has walked the same tree.
        for (int nRun = 0; nRun <= 2 * kRuns; ++nRun) {
            const double dFind = RunTool(QStringLiteral("find"), {strRoot}, 0);
            QElapsedTimer timer;
            timer.start();
            if (index.Sync() != CTextIndex::Status::Ok)
                return false;
            const double dCheck = timer.nsecsElapsed() / 1e6;
            if (nRun == 0)
                continue;
            find.push_back(dFind);
            check.push_back(dCheck);
        }
        // The index must hold one document per scrap, 50,000; the message says folders but prints
        // that document count.
        if (index.DocumentCount() != kFolders * kScrapsPerFolder) {
            std::fprintf(stderr, "the index holds %d folders\n", index.DocumentCount());
            return false;
        }
    }

    CTextIndexService service;
    service.SetRoot(strRoot, strDb);
    // Returns false if the service reports a build right after SetRoot on the index just checked.
    if (service.IsBuilding())
        return false;

    // search-indexed/rg and first-hit-indexed/rg
    std::vector<double> rgNone, searchNone, rgLast, searchLast;
    QString strHit;
    for (int nRun = 0; nRun <= kRuns; ++nRun) {
        const double dRgNone =
            RunTool(rg, {QStringLiteral("-l"), QStringLiteral("-F"), kMissing, strRoot}, 1);
        // A new tree for each search, so both searches start from a collapsed tree with the root
        // selected and nothing left from the search before.
        Pane pane = FreshTree(strRoot, &service);
        const double dNone = TimeFind(pane, kMissing, 0, nullptr);
        const double dRgLast =
            RunTool(rg, {QStringLiteral("-l"), QStringLiteral("-F"), kLastOnly, strRoot}, 0);
        Pane again = FreshTree(strRoot, &service);
        // strHit keeps the last scrap's path, and the first-search runs check their hit against
        // it.
        const double dLast = TimeFind(again, kLastOnly, 1, &strHit);
        if (nRun == 0)
            continue;
        rgNone.push_back(dRgNone);
        searchNone.push_back(dNone);
        rgLast.push_back(dRgLast);
        searchLast.push_back(dLast);
    }

    // all-hits/rg
    std::vector<double> rgAll, listAll;
    for (int nRun = 0; nRun <= kRuns; ++nRun) {
        const double dRg = RunTool(rg, {QStringLiteral("-F"), kThousand, strRoot}, 0);
        Pane pane = FreshTree(strRoot, &service);
        CSearchHitPane hits;
        bool bFinished = false;
        QObject::connect(&hits, &CSearchHitPane::searchFinished, [&] { bFinished = true; });
        QElapsedTimer timer;
        timer.start();
        // The hit pane is given the folders in the tree's search order, and the loop waits until
        // it reports searchFinished.
        hits.Start(strRoot, pane.pTree->SearchOrderFolders(kThousand), kThousand, false);
        while (!bFinished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double dList = timer.nsecsElapsed() / 1e6;
        // The list must hold exactly the 50,000 / 50 = 1,000 scraps that carry kThousand.
        if (hits.Model()->rowCount() != kFolders * kScrapsPerFolder / kHitEvery) {
            std::fprintf(stderr, "the list holds %d hits\n", hits.Model()->rowCount());
            return false;
        }
        if (nRun == 0)
            continue;
        rgAll.push_back(dRg);
        listAll.push_back(dList);
    }

    // first-search/rg and first-search-stall/rg: a program just started (an index service and a
    // tree read afresh, the index file on disk, its folders not yet checked or watched) that
    // searches at once for the word of the last scrap, to its hit; every run counts. The stall
    // is the longest time the interface thread was kept from its event loop meanwhile.
    std::vector<double> rgFirst, firstSearch, firstStall, searchStall;
    // No warm-up run here: the service and the tree are created inside the block, so each run
    // starts like a freshly launched program.
    for (int nRun = 0; nRun < kRuns; ++nRun) {
        const double dRg =
            RunTool(rg, {QStringLiteral("-l"), QStringLiteral("-F"), kLastOnly, strRoot}, 0);
        CTickGaps gaps;
        gaps.Begin();
        QElapsedTimer timer;
        timer.start();
        // -2 is a sentinel meaning no findFinished has arrived yet.
        int nResult = -2;
        {
            CTextIndexService fresh;
            fresh.SetRoot(strRoot, strDb);
            Pane pane = FreshTree(strRoot, &fresh);
            // Reading the tree is part of the start; the search's own spells are told apart.
            const double dTree = timer.nsecsElapsed() / 1e6;
            const double dTreeStall = gaps.End();
            // The gap measurement restarts, so dSearchStall covers only the search, and the
            // overall stall is the larger of the two spans.
            gaps.Begin();
            QObject::connect(pane.pTree, &CFolderTreeCtrl::findFinished,
                             [&nResult](int n) { nResult = n; });
            pane.pTree->StartFindText(kLastOnly, false, true);
            while (nResult == -2)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            const double dFirst = timer.nsecsElapsed() / 1e6;
            const double dSearchStall = gaps.End();
            const double dStall = std::max(dTreeStall, dSearchStall);
            // The hit must be the same scrap the indexed search found, not merely some hit.
            if (nResult != 1 || pane.pTree->GetSelectedPath() != strHit) {
                std::fprintf(stderr, "the first search gave %d at %s\n", nResult,
                             qPrintable(pane.pTree->GetSelectedPath()));
                return false;
            }
            rgFirst.push_back(dRg);
            firstSearch.push_back(dFirst);
            firstStall.push_back(dStall);
            searchStall.push_back(dSearchStall);
            std::fprintf(stderr,
                         "first search %d: rg %.1f ms, to the hit %.1f ms (tree read %.1f ms), "
                         "longest stall %.1f ms (while the tree is read %.1f ms, after %.1f ms)\n",
                         nRun + 1, dRg, dFirst, dTree, dStall, dTreeStall, dSearchStall);
        }
    }

    // A human-readable summary goes to standard error, while standard output carries one line per
    // figure: program median over tool median, so values below 1 mean the program was faster.
    std::fprintf(stderr,
                 "%d scraps; rg -l -F %.1f ms, build %.1f ms; find %.1f ms, check %.1f ms\n"
                 "no hit: rg %.1f ms, search %.1f ms; last scrap: rg %.1f ms, search %.1f ms "
                 "(%s)\n1,000 hits: rg %.1f ms, list %.1f ms\n",
                 kFolders * kScrapsPerFolder, Median(rgMissing), Median(build), Median(find),
                 Median(check), Median(rgNone), Median(searchNone), Median(rgLast),
                 Median(searchLast), qPrintable(strHit), Median(rgAll), Median(listAll));
    std::printf("search-indexed/rg: %.3f (%.1f ms / %.1f ms)\n",
                Median(searchNone) / Median(rgNone), Median(searchNone), Median(rgNone));
    std::printf("first-hit-indexed/rg: %.3f (%.1f ms / %.1f ms)\n",
                Median(searchLast) / Median(rgLast), Median(searchLast), Median(rgLast));
    std::printf("index-build/rg: %.2f (%.1f ms / %.1f ms)\n", Median(build) / Median(rgMissing),
                Median(build), Median(rgMissing));
    std::printf("index-check/find: %.2f (%.1f ms / %.1f ms)\n", Median(check) / Median(find),
                Median(check), Median(find));
    std::printf("all-hits/rg: %.3f (%.1f ms / %.1f ms)\n", Median(listAll) / Median(rgAll),
                Median(listAll), Median(rgAll));
    std::printf("first-search/rg: %.3f (%.1f ms / %.1f ms)\n",
                Median(firstSearch) / Median(rgFirst), Median(firstSearch), Median(rgFirst));
    std::printf("first-search-stall/rg: %.4f (longest stall %.1f ms / %.1f ms; after the tree "
                "was read %.1f ms)\n",
                Median(firstStall) / Median(rgFirst), Median(firstStall), Median(rgFirst),
                Median(searchStall));
    return true;
}
