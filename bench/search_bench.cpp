// Full-text search and find in the text tab, against ripgrep and against opening the scrap.
//
// Builds 5,000 scraps in 100 folders in a temporary directory, each with a Content.txt of
// 10-40 KB of Japanese and English text (UTF-16LE with FF FE), and prints:
//   search/rg:          a full-text search with no hit, from the command on a collapsed tree
//                       (every folder is opened by the walk) to the not-found message
//                       / `rg -l -F` for the same word over the same files
//   find-in-text/open:  FindInText with no hit (which searches the whole text twice, the
//                       second time after wrapping) in a 2 MB text / opening that scrap
// Each figure is the median of several runs after one warm-up run of each side.

#include "app/CMainFrame.h"
#include "controls/CPrompt.h"
#include "doc/CMovrelView.h"
#include "store/ScrapStore.h"
#include "tabs/CTextView.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFolders = 100;
constexpr int kScrapsPerFolder = 50;
constexpr int kRuns = 3;
constexpr int kOpenRuns = 7; // a short operation: more runs against a busy machine
const QString kMissingWord = QStringLiteral("見当たらない語句");

bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Page-like text: Japanese sentences and English words, line breaks now and then. None of the
// pieces holds the missing word or any part of it spanning two pieces.
QString PageText(QRandomGenerator& random, int nBytes) {
    static const QStringList pieces = {
        QStringLiteral("今日は天気がとても良いので、公園まで散歩に出かけました。"),
        QStringLiteral("スクラップブックに保存したページを後から探します。"),
        QStringLiteral("東京都の人口は約千四百万人です。"),
        QStringLiteral("新しい製品の発表会が来週開かれる予定です。"),
        QStringLiteral("The quick brown fox jumps over the lazy dog. "),
        QStringLiteral("Search engines index billions of pages every day. "),
        QStringLiteral("プログラミング言語の比較記事、ＣＰＵとメモリの話題。"),
        QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. "),
        QStringLiteral("\r\n"),
    };
    QString strText;
    strText.reserve(nBytes / 2 + 64);
    strText += QStringLiteral("★★★★ https://example.com/page ★★★★\r\n");
    while (strText.size() * 2 < nBytes)
        strText += pieces.at(static_cast<int>(random.bounded(pieces.size())));
    return strText;
}

QByteArray ContentBytes(const QString& strText) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + strText.size() * 2);
    for (QChar c : strText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

bool BuildScrapbook(const QString& strRoot) {
    QDir dir;
    if (!dir.mkpath(strRoot))
        return false;
    QRandomGenerator random(12);
    const QByteArray jpeg(512, '\xFF');
    for (int f = 0; f < kFolders; ++f) {
        const QString strFolder = strRoot + QStringLiteral("/フォルダ%1").arg(f, 3, 10, QChar('0'));
        if (!dir.mkdir(strFolder))
            return false;
        for (int s = 0; s < kScrapsPerFolder; ++s) {
            const QString strScrap = strFolder + QStringLiteral("/ページ %1").arg(s);
            const int nBytes = 10 * 1024 + static_cast<int>(random.bounded(30 * 1024 + 1));
            if (!dir.mkdir(strScrap) || !dir.mkdir(strScrap + "/Images") ||
                !WriteFile(strScrap + "/Main.jpg", jpeg) ||
                !WriteFile(strScrap + "/Content.txt", ContentBytes(PageText(random, nBytes))))
                return false;
        }
    }
    return true;
}

double RunRipgrep(const QString& strRoot) {
    QProcess rg;
    rg.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    rg.start(QStringLiteral("rg"),
             {QStringLiteral("-l"), QStringLiteral("-F"), kMissingWord, strRoot});
    // Exit code 1: nothing found, as intended.
    if (!rg.waitForFinished(120000) || rg.exitStatus() != QProcess::NormalExit ||
        rg.exitCode() != 1) {
        std::fprintf(stderr, "rg failed or found the word (exit %d)\n", rg.exitCode());
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One full-text search with no hit over a freshly built, collapsed tree.
double RunSearch(const QString& strRoot, int& nItems) {
    auto pView = std::make_unique<CLeftView>();
    pView->resize(300, 800);
    CFolderTreeCtrl* pTree = pView->GetTreeCtrl();
    pTree->SetRootPath(strRoot);
    pTree->Rebuild(QString());
    pTree->CollapseAll();
    pTree->setCurrentItem(pTree->GetRootItem());
    pView->show();
    QApplication::processEvents();

    double dElapsed = -1;
    QElapsedTimer timer;
    CPrompt::SetAnswerer([&](const QString&, QMessageBox::StandardButtons) {
        dElapsed = timer.nsecsElapsed() / 1e6;
        return QMessageBox::Ok;
    });
    timer.start();
    const int nResult = pTree->FindText(kMissingWord, false, true);
    CPrompt::SetAnswerer({});
    if (nResult != 0 || dElapsed < 0) {
        std::fprintf(stderr, "the search found something or showed no message\n");
        std::exit(1);
    }
    nItems = 0;
    for (QTreeWidgetItemIterator it(pTree); *it; ++it)
        ++nItems;
    return dElapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    // An optional folder argument keeps the scrapbook there for further runs (profiling).
    QTemporaryDir temp;
    const QString strBase = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       strBase + QStringLiteral("/config"));
    const QString strRoot = strBase + QStringLiteral("/モヴレル");
    const bool bBuild = !QFileInfo::exists(strRoot);
    if (bBuild)
        std::fprintf(stderr, "building %d scraps in %d folders...\n", kFolders * kScrapsPerFolder,
                     kFolders);
    if (!temp.isValid() || (bBuild && !BuildScrapbook(strRoot))) {
        std::fprintf(stderr, "cannot build the scrapbook\n");
        return 1;
    }

    std::vector<double> rg, search;
    int nItems = 0;
    for (int nRun = 0; nRun <= kRuns; ++nRun) {
        const double dRg = RunRipgrep(strRoot);
        const double dSearch = RunSearch(strRoot, nItems);
        if (nRun == 0)
            continue; // warm-up of the file system caches on both sides
        rg.push_back(dRg);
        search.push_back(dSearch);
    }
    if (nItems != 1 + kFolders + kFolders * kScrapsPerFolder) {
        std::fprintf(stderr, "the walk left %d items in the tree\n", nItems);
        return 1;
    }

    // A scrap with a 2 MB text, opened in the main window.
    const QString strBig = strBase + QStringLiteral("/big/大きな記事");
    if (!QFileInfo::exists(strBig)) {
        QRandomGenerator random(7);
        QImage picture(800, 1200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        if (!QDir().mkpath(strBig) || !picture.save(strBig + "/Main.jpg", "JPG") ||
            !WriteFile(strBig + "/Content.txt", ContentBytes(PageText(random, 2 * 1024 * 1024)))) {
            std::fprintf(stderr, "cannot write the big scrap\n");
            return 1;
        }
    }
    std::vector<double> open, find;
    {
        CMainFrame frame;
        frame.resize(1200, 900);
        frame.show();
        QApplication::processEvents();
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
        for (int nRun = 0; nRun <= kOpenRuns; ++nRun) {
            QElapsedTimer timer;
            timer.start();
            if (!frame.GetScrapView()->OpenFolder(strBig)) {
                std::fprintf(stderr, "cannot open the big scrap\n");
                return 1;
            }
            QApplication::processEvents();
            const double dOpen = timer.nsecsElapsed() / 1e6;
            CTextView* pText = frame.GetTextView();
            if (pText->GetText().size() < 1000000) {
                std::fprintf(stderr, "the big text did not reach the view\n");
                return 1;
            }
            QTextCursor cursor(pText->document());
            cursor.setPosition(pText->document()->characterCount() / 2);
            pText->setTextCursor(cursor);
            timer.restart();
            const int nPos = pText->FindInText(kMissingWord, false, true, true);
            const double dFind = timer.nsecsElapsed() / 1e6;
            if (nPos != -1) {
                std::fprintf(stderr, "the missing word was found in the big text\n");
                return 1;
            }
            if (nRun == 0)
                continue;
            open.push_back(dOpen);
            find.push_back(dFind);
        }
        CPrompt::SetAnswerer({});
    }

    std::fprintf(stderr, "rg -l -F %.1f ms, full-text search %.1f ms; open %.1f ms, find %.2f ms\n",
                 Median(rg), Median(search), Median(open), Median(find));
    std::printf("search/rg: %.2f  (search %.1f ms / rg -l -F %.1f ms, medians of %d alternated "
                "runs, wall clock)\n",
                Median(search) / Median(rg), Median(search), Median(rg), kRuns);
    std::printf("find-in-text/open: %.3f  (find %.2f ms / open %.1f ms, medians of %d runs, wall "
                "clock)\n",
                Median(find) / Median(open), Median(find), Median(open), kOpenRuns);
    return 0;
}
