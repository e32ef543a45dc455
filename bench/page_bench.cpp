// Whole-page picture benchmark: opening, saving, memory, repainting and range erases of a
// 1280 x 20000 page, as ratios against libjpeg-turbo's djpeg/cjpeg on the same file.
//
//   page_bench            prints "open/djpeg" (the whole page decoded and painted),
//                         "first-paint/djpeg" and "first-paint-65k/djpeg" (to the first screen
//                         painted, 20,000 and 65,500 rows), "switch/djpeg" (a click in the tree
//                         from one tall scrap to another, to its first screen), "save/cjpeg",
//                         "save-shapes/cjpeg", "save-shapes/save" (the same page saved with and
//                         without its shapes; program and reference runs alternated, medians of
//                         wall times), "memory/picture",
//                         "repaint/open" (the slowest repaint of 100 %, 35 %, the fitted page and
//                         400 %), "repaint-2x/open" (the same at device ratio 2), "stroke/open",
//                         "erase/bytes-per-pixel", "erase-undo/open" (the shrunk levels settled)
//                         and "erase-undo-first/open" (right after the open, the levels still being
//                         made); every figure with its raw numbers
//   page_bench --memory-child <bare|open|erase> <file>   (internal: one memory measurement)
//   page_bench --repaint-child <file>   (internal: the repaints, run at device ratio 2)

#include "BenchPage.h"
#include "BenchView.h"
#include "app/CMainFrame.h"
#include "doc/CMovrelDoc.h"
#include "page/CPageRenderer.h"
#include "tree/CFolderTreeCtrl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// The range erased in the middle of the page (logical coordinates at 100 %).
const QRect kErased(440, 9800, 400, 400);

// 200 strokes, 50 arrows and 20 text boxes spread over the page, as a user would leave them.
void AddShapes(CSBImage& image) {
    QRandomGenerator rng(42);
    for (int i = 0; i < 200; ++i) {
        SetCurrentPenKind(int(rng.bounded(8)));
        CStroke* pStroke = image.NewStroke(GetCurrentPenKind());
        int x = int(rng.bounded(kWidth)), y = int(rng.bounded(kHeight));
        for (int n = 0; n < 60; ++n) {
            x = qBound(0, x + int(rng.bounded(21)) - 10, kWidth - 1);
            y = qBound(0, y + int(rng.bounded(21)) - 10, kHeight - 1);
            pStroke->AddPoint(x, y);
        }
        pStroke->Finish();
        image.PlaceShape(pStroke);
    }
    for (int i = 0; i < 50; ++i) {
        CArrow* pArrow = image.NewArrow();
        const int x = int(rng.bounded(kWidth - 300)), y = int(rng.bounded(kHeight - 300));
        pArrow->SetFrame(QRect(x, y, int(rng.bounded(300)) - 150, int(rng.bounded(300)) - 150));
        pArrow->Normalize();
        image.PlaceShape(pArrow);
    }
    for (int i = 0; i < 20; ++i) {
        CTextBox* pBox = image.NewTextBox();
        pBox->SetRect(
            QRect(int(rng.bounded(kWidth - 200)), int(rng.bounded(kHeight - 100)), 200, 100));
        pBox->SetText(QStringLiteral("注釈のテキスト %1: ここを読んでください。").arg(i));
        image.PlaceShape(pBox);
    }
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& nPaints) : m_nPaints(nPaints) {}
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }

private:
    int& m_nPaints;
};

void SendMouse(QWidget* pWidget, QEvent::Type type, const QPoint& pt) {
    QMouseEvent event(type, QPointF(pt), pWidget->mapToGlobal(QPointF(pt)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(pWidget, &event);
}

long PeakResidentKB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int MemoryChild(const QString& strMode, const QString& strPath) {
    Page page;
    page.view.viewport()->repaint();
    if (strMode == QLatin1String("open") && !page.Open(strPath))
        return 1;
    // The open page with everything it keeps, the pre-shrunk levels included.
    page.view.WaitForDisplayLevels();
    QApplication::processEvents();
    std::printf("%ld\n", PeakResidentKB());
    return 0;
}

long ResidentKB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A range erase through the view, as the Delete key of the range tool does it.
void EraseRange(Page& page) {
    page.image.SetTool(TOOL_RANGE);
    page.image.SetSelectionRect(kErased);
    page.view.EraseRange();
}

// Resident memory added by one erase, in bytes per erased pixel, with the shrunk levels made
// before and after (a build in flight allocates and frees levels while it runs).
int EraseChild(const QString& strPath) {
    Page page;
    if (!page.Open(strPath))
        return 1;
    page.view.verticalScrollBar()->setValue(kErased.top() - 200);
    page.view.viewport()->repaint();
    page.view.WaitForDisplayLevels();
    QApplication::processEvents();
    const long nBeforeKB = ResidentKB();
    EraseRange(page);
    QApplication::processEvents();
    const bool bBuilding = page.view.DisplayLevels().IsBuilding();
    page.view.WaitForDisplayLevels();
    QApplication::processEvents();
    const long nAfterKB = ResidentKB();
    std::fprintf(stderr,
                 "erase: %ld KB resident before, %ld KB after, %lld bytes kept by the "
                 "history%s\n",
                 nBeforeKB, nAfterKB, page.image.KeptBytes(),
                 bBuilding ? " (the erase started a level build)" : "");
    std::printf("%.3f\n",
                double(nAfterKB - nBeforeKB) * 1024.0 / kErased.width() / kErased.height());
    return (nBeforeKB > 0 && nAfterKB >= nBeforeKB && page.image.KeptBytes() > 0) ? 0 : 1;
}

double RunDjpeg(const QString& strJpeg) {
    return RunProgramOnce(QStringLiteral("djpeg"),
                          {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), strJpeg});
}

bool WriteJpeg(const QImage& page, const QString& strPath) {
    QImageWriter writer(strPath, "jpeg");
    writer.setQuality(90);
    return writer.write(page);
}

// Clicks in the tree of the main window from one tall scrap to the next, each time to the first
// screen of the new one painted. The scraps are four copies of the page, visited in turn, so
// the one clicked is never among the recently shown pictures kept (two of this size).
Alternated TimeSwitch(const QString& strJpeg, const QString& strBase, double* pCachedMs) {
    Alternated failed;
    failed.bOk = false;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       strBase + QStringLiteral("/config"));
    const QString strRoot = strBase + QStringLiteral("/Documents/モヴレル");
    QStringList scraps;
    for (int i = 0; i < 4; ++i) {
        const QString strScrap = strRoot + QStringLiteral("/長いページ%1").arg(i);
        if (!QDir().mkpath(strScrap) ||
            !QFile::copy(strJpeg, strScrap + QStringLiteral("/Main.jpg")))
            return failed;
        scraps << strScrap;
    }
    CMainFrame frame;
    frame.resize(1200, 1000);
    frame.show();
    QElapsedTimer exposed;
    exposed.start();
    while ((!frame.windowHandle() || !frame.windowHandle()->isExposed()) &&
           exposed.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!frame.InitFrame(strRoot, scraps[0]))
        return failed;
    CMovrelDoc* pDoc = frame.GetDocument();
    CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
    CAllView* pView = frame.GetWholeView();
    // The page shown whole, its levels made: nothing of it runs when the next click comes.
    const auto settle = [pDoc, pView] {
        if (CSBImage* pImage = pDoc->GetWholeImage())
            pImage->WaitForLoad();
        pView->viewport()->repaint();
        pView->WaitForDisplayLevels();
        QApplication::processEvents();
    };
    settle();
    int nNext = 1;
    const auto click = [&](int nScrap) {
        QElapsedTimer timer;
        timer.start();
        if (!pTree->SelectPath(scraps[nScrap]) || !pDoc->GetWholeImage() ||
            !PaintFirstScreen(*pView, *pDoc->GetWholeImage()))
            return -1.0;
        const double dMs = double(timer.nsecsElapsed()) / 1e6;
        if (pDoc->GetPathName() != scraps[nScrap])
            return -1.0;
        settle();
        return dMs;
    };
    const Alternated result = Alternate([&strJpeg] { return RunDjpeg(strJpeg); },
                                        [&] {
                                            const double dMs = click(nNext);
                                            nNext = (nNext + 1) % scraps.size();
                                            return dMs;
                                        });
    // Back to the scrap shown just before: its picture is still kept.
    std::vector<double> cached;
    for (int i = 0; i < kRuns; ++i) {
        const int nBack = (nNext + scraps.size() - 2) % scraps.size();
        cached.push_back(click(nBack));
        nNext = (nBack + 1) % scraps.size();
    }
    *pCachedMs = Median(cached);
    return result;
}

// The repaints of the 1000 x 800 viewport in the middle of the page at 100 %, 35 %, the
// fitted page and 400 %, medians of 21 in ms; shrunk views read the pre-shrunk levels, made
// once in the background after the first paint.
struct Repaints {
    double d100 = -1, d35 = -1, dFit = -1, d400 = -1;
    double Slowest() const { return std::max({d100, d35, dFit, d400}); }
};

Repaints TimeRepaints(Page& page) {
    const auto repaintAt = [&page](int nZoom) {
        if (nZoom > 0)
            page.view.SetZoom(nZoom);
        else
            page.view.FitZoom();
        QScrollBar* pBar = page.view.verticalScrollBar();
        pBar->setValue(pBar->maximum() / 2);
        page.view.viewport()->repaint();
        page.view.WaitForDisplayLevels();
        page.view.viewport()->repaint();
        return TimeIt([&page] { page.view.viewport()->repaint(); }, 21);
    };
    Repaints repaints;
    repaints.d100 = repaintAt(100);
    repaints.d35 = repaintAt(35);
    repaints.dFit = repaintAt(0);
    std::fprintf(stderr, "fitted zoom %d %% (device ratio %.2g)\n", page.view.CurrentState().nZoom,
                 page.view.devicePixelRatioF());
    repaints.d400 = repaintAt(400);
    return repaints;
}

// The repaints on the screen this process has (run with QT_SCALE_FACTOR), printed as
// "100 35 fit 400" in ms.
int RepaintChild(const QString& strPath) {
    Page page;
    if (!page.Open(strPath))
        return 1;
    page.view.WaitForDisplayLevels();
    const Repaints repaints = TimeRepaints(page);
    std::printf("%.3f %.3f %.3f %.3f\n", repaints.d100, repaints.d35, repaints.dFit, repaints.d400);
    return 0;
}

long ChildPeakKB(const QString& strMode, const QString& strPath) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--memory-child"), strMode, strPath});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    return process.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The main window of the switch figure keeps its settings away from the user's.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--repaint-child"))
        return RepaintChild(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("--memory-child"))
        return args[2] == QLatin1String("erase") ? EraseChild(args[3])
                                                 : MemoryChild(args[2], args[3]);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString strJpeg = dir.filePath(QStringLiteral("Main.jpg"));
    const QString strPpm = dir.filePath(QStringLiteral("Main.ppm"));
    {
        QImageWriter writer(strJpeg, "jpeg");
        writer.setQuality(90);
        if (!writer.write(MakePage())) {
            std::fprintf(stderr, "cannot write the test page\n");
            return 1;
        }
        // cjpeg gets exactly the pixels the program saves: the decoded page.
        if (!QImage(strJpeg).save(strPpm, "ppm"))
            return 1;
    }
    std::fprintf(stderr, "page: %d x %d, %lld bytes of JPEG\n", kWidth, kHeight,
                 QFile(strJpeg).size());
    bool bOk = true;

    // To the first screen of the page, then of a page of 65,500 rows, then by a click in the
    // tree, against djpeg decoding the whole file.
    const Alternated firstPaint = Alternate([&strJpeg] { return RunDjpeg(strJpeg); },
                                            [&strJpeg] { return TimeFirstPaint(strJpeg); });
    bOk = bOk && firstPaint.bOk;
    const QString strJpeg65k = dir.filePath(QStringLiteral("Main65k.jpg"));
    if (!WriteJpeg(MakePage(65500), strJpeg65k)) {
        std::fprintf(stderr, "cannot write the 65,500-row page\n");
        return 1;
    }
    std::fprintf(stderr, "page: %d x 65500, %lld bytes of JPEG\n", kWidth,
                 QFile(strJpeg65k).size());
    const Alternated firstPaint65k =
        Alternate([&strJpeg65k] { return RunDjpeg(strJpeg65k); },
                  [&strJpeg65k] { return TimeFirstPaint(strJpeg65k); });
    bOk = bOk && firstPaint65k.bOk;
    QFile::remove(strJpeg65k);
    double dCachedSwitch = -1;
    const Alternated switched =
        TimeSwitch(strJpeg, dir.filePath(QStringLiteral("home")), &dCachedSwitch);
    bOk = bOk && switched.bOk;

    // Opening: decode, display and first paint, against djpeg decoding the same file.
    const Alternated open = Alternate(
        [&strJpeg] {
            return RunProgramOnce(QStringLiteral("djpeg"), {QStringLiteral("-outfile"),
                                                            QStringLiteral("/dev/null"), strJpeg});
        },
        [&strJpeg] { return TimePageOpen(strJpeg); }, 7);
    bOk = bOk && open.bOk;
    const double dOpen = open.bOk ? open.Program() : -1;

    // Saving the whole page, against cjpeg -quality 100 (the quality the program saves at).
    const QString strOut = dir.filePath(QStringLiteral("out.jpg"));
    const auto cjpeg = [&strOut, &strPpm] {
        return RunProgramOnce(QStringLiteral("cjpeg"),
                              {QStringLiteral("-quality"), QStringLiteral("100"),
                               QStringLiteral("-outfile"), strOut, strPpm});
    };
    const auto timeSave = [](Page& page) {
        QElapsedTimer timer;
        timer.start();
        const bool bSaved = page.image.SavePicture();
        return bSaved ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
    };
    Alternated save;
    double dRepaint100 = 0, dRepaint35 = 0, dRepaintFit = 0, dRepaint400 = 0;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.WaitForDisplayLevels();
        const QString strSaveDir = dir.filePath(QStringLiteral("scrap"));
        QDir().mkpath(strSaveDir);
        page.image.SetPath(strSaveDir + QStringLiteral("/Main.jpg"));
        save = Alternate(cjpeg, [&page, &timeSave] { return timeSave(page); });
        bOk = bOk && save.bOk;

        const Repaints repaints = TimeRepaints(page);
        dRepaint100 = repaints.d100;
        dRepaint35 = repaints.d35;
        dRepaintFit = repaints.dFit;
        dRepaint400 = repaints.d400;
    }
    // The same on a screen of device ratio 2, in a program of its own (the ratio is the
    // process's): the frame time a user of a high-density screen feels.
    Repaints repaints2x;
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--repaint-child"), strJpeg});
        const bool bDone = process.waitForFinished(600000) && process.exitCode() == 0;
        const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        if (!bDone || out.size() != 4) {
            std::fprintf(stderr, "the repaint at device ratio 2 was not measured\n");
            bOk = false;
        } else {
            repaints2x = {out[0].toDouble(), out[1].toDouble(), out[2].toDouble(),
                          out[3].toDouble()};
        }
    }

    // One mouse move while drawing a stroke: the new segment reaches the screen.
    double dStrokeMove;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.WaitForDisplayLevels();
        page.image.SetTool(TOOL_PEN);
        QScrollBar* pBar = page.view.verticalScrollBar();
        pBar->setValue(pBar->maximum() / 2);
        page.view.viewport()->repaint();
        QWidget* pViewport = page.view.viewport();
        QPoint pt(100, 400);
        SendMouse(pViewport, QEvent::MouseButtonPress, pt);
        QApplication::processEvents();
        QWidget* pWindow = page.view.window();
        int nPaints = 0;
        PaintCounter counter(nPaints);
        pViewport->installEventFilter(&counter);
        dStrokeMove = TimeIt(
            [&pt, pViewport, pWindow] {
                pt += QPoint(3, (pt.x() / 3) % 2 == 0 ? 2 : -2);
                SendMouse(pViewport, QEvent::MouseMove, pt);
                // What the event loop does when the window asks for its update: paint the
                // changed area and flush it, here without waiting for the next frame.
                QEvent update(QEvent::UpdateRequest);
                QApplication::sendEvent(pWindow, &update);
            },
            41);
        pViewport->removeEventFilter(&counter);
        if (nPaints < 41) {
            std::fprintf(stderr, "the stroke's moves were not painted (%d paints)\n", nPaints);
            return 1;
        }
        SendMouse(pViewport, QEvent::MouseButtonRelease, pt);
    }

    // Saving the page with its shapes, against the same cjpeg and against saving the same page
    // without shapes (what the shapes add to a save).
    Alternated saveShapes, shapesOverPlain;
    {
        Page plain;
        if (!plain.Open(strJpeg))
            return 1;
        plain.view.WaitForDisplayLevels();
        const QString strPlainDir = dir.filePath(QStringLiteral("plain"));
        QDir().mkpath(strPlainDir);
        plain.image.SetPath(strPlainDir + QStringLiteral("/Main.jpg"));
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.WaitForDisplayLevels();
        AddShapes(page.image);
        const QString strSaveDir = dir.filePath(QStringLiteral("shapes"));
        QDir().mkpath(strSaveDir);
        page.image.SetPath(strSaveDir + QStringLiteral("/Main.jpg"));
        saveShapes = Alternate(cjpeg, [&page, &timeSave] { return timeSave(page); });
        shapesOverPlain = Alternate([&plain, &timeSave] { return timeSave(plain); },
                                    [&page, &timeSave] { return timeSave(page); });
        bOk = bOk && saveShapes.bOk && shapesOverPlain.bOk;
        // For comparison: the shapes drawn into a copy of the whole page, as a print does.
        const double dRender = TimeIt([&page] { CPageRenderer::RenderPage(page.image); });
        std::fprintf(stderr, "the page with its shapes rendered whole: %.1f ms\n", dRender);
    }

    // An erase and its undo, each with the repaint the user sees: once the shrunk levels are
    // made, and right after opening while they are being made (a new page each time).
    const auto eraseAndUndo = [](Page& page) {
        QElapsedTimer timer;
        timer.start();
        EraseRange(page);
        page.image.Undo();
        page.view.viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> eraseSettled, eraseFirst;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.verticalScrollBar()->setValue(kErased.top() - 200);
        page.view.viewport()->repaint();
        page.view.WaitForDisplayLevels();
        const QImage before = page.image.Display()->copy(kErased);
        for (int i = 0; i < 21; ++i) {
            eraseSettled.push_back(eraseAndUndo(page));
            if (page.view.DisplayLevels().IsBuilding()) {
                std::fprintf(stderr, "an erase with the levels made started a level build\n");
                bOk = false;
            }
        }
        if (page.image.Display()->copy(kErased) != before) {
            std::fprintf(stderr, "undo did not restore the page\n");
            return 1;
        }
    }
    for (int i = 0; i < kRuns; ++i) {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.verticalScrollBar()->setValue(kErased.top() - 200);
        if (!page.view.DisplayLevels().IsBuilding()) {
            std::fprintf(stderr, "the levels were made before the first erase: not measured\n");
            bOk = false;
        }
        eraseFirst.push_back(eraseAndUndo(page));
        page.view.WaitForDisplayLevels();
    }
    double dEraseBytes = -1;
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--memory-child"), QStringLiteral("erase"), strJpeg});
        const bool bDone = process.waitForFinished(120000) && process.exitCode() == 0;
        const QByteArray out = process.readAllStandardOutput().trimmed();
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        dEraseBytes = out.isEmpty() ? -1 : out.toDouble();
        if (!bDone || dEraseBytes < 0) {
            std::fprintf(stderr, "the erase measurement failed (%s bytes per pixel)\n",
                         out.constData());
            bOk = false;
        }
    }

    const long nBareKB = ChildPeakKB(QStringLiteral("bare"), strJpeg);
    const long nOpenKB = ChildPeakKB(QStringLiteral("open"), strJpeg);
    const double dPictureKB = double(kWidth) * kHeight * 4 / 1024;
    bOk = bOk && nBareKB > 0 && nOpenKB > 0;

    PrintAlternated("open/djpeg", open, "open", "djpeg");
    PrintAlternated("first-paint/djpeg", firstPaint, "first screen", "djpeg");
    PrintAlternated("first-paint-65k/djpeg", firstPaint65k, "first screen of 65,500 rows", "djpeg");
    PrintAlternated("switch/djpeg", switched, "click to first screen", "djpeg");
    std::fprintf(stderr,
                 "switch back to a scrap just shown (picture kept): %.1f ms, median of %d\n",
                 dCachedSwitch, kRuns);
    PrintAlternated("save/cjpeg", save, "save", "cjpeg -quality 100");
    PrintAlternated("save-shapes/cjpeg", saveShapes, "save with 270 shapes", "cjpeg -quality 100");
    PrintAlternated("save-shapes/save", shapesOverPlain, "save with 270 shapes",
                    "save without shapes");
    std::printf("memory/picture: %.3f  (peak resident open %ld KB - bare %ld KB, picture %.0f "
                "KB)\n",
                double(nOpenKB - nBareKB) / dPictureKB, nOpenKB, nBareKB, dPictureKB);
    const double dRepaint = std::max({dRepaint100, dRepaint35, dRepaintFit, dRepaint400});
    std::printf("repaint/open: %.4f  (slowest repaint %.2f ms: 100 %% %.2f, 35 %% %.2f, fitted "
                "%.2f, 400 %% %.2f; open %.1f ms)\n",
                dRepaint / dOpen, dRepaint, dRepaint100, dRepaint35, dRepaintFit, dRepaint400,
                dOpen);
    std::printf("repaint-2x/open: %.4f  (device ratio 2: slowest repaint %.2f ms: 100 %% %.2f, "
                "35 %% %.2f, fitted %.2f, 400 %% %.2f; open %.1f ms)\n",
                repaints2x.Slowest() / dOpen, repaints2x.Slowest(), repaints2x.d100, repaints2x.d35,
                repaints2x.dFit, repaints2x.d400, dOpen);
    std::printf("stroke/open: %.5f  (mouse move %.3f ms, median of 41; open %.1f ms)\n",
                dStrokeMove / dOpen, dStrokeMove, dOpen);
    std::printf("erase/bytes-per-pixel: %.2f  (levels made before and after; erased %d x %d)\n",
                dEraseBytes, kErased.width(), kErased.height());
    std::printf("erase-undo/open: %.4f  (erase + undo + repaint %.2f ms, median of %zu (least "
                "%.2f), levels made; open %.1f ms)\n",
                Median(eraseSettled) / dOpen, Median(eraseSettled), eraseSettled.size(),
                *std::min_element(eraseSettled.begin(), eraseSettled.end()), dOpen);
    std::printf("erase-undo-first/open: %.4f  (erase + undo + repaint %.2f ms right after the "
                "open, median of %zu pages (least %.2f); open %.1f ms)\n",
                Median(eraseFirst) / dOpen, Median(eraseFirst), eraseFirst.size(),
                *std::min_element(eraseFirst.begin(), eraseFirst.end()), dOpen);
    return bOk ? 0 : 1;
}
