// Whole-page picture benchmark: opening, saving, memory and repainting of a 1280 x 20000 page,
// as ratios against libjpeg-turbo's djpeg/cjpeg run in the same process on the same file.
//
//   page_bench            prints "open/djpeg", "save/cjpeg", "memory/picture", "repaint/open"
//                         (the slowest repaint of 100 %, 35 %, the fitted page and 400 %),
//                         "stroke/open", "save-shapes/cjpeg", "erase/bytes-per-pixel",
//                         "erase-undo/open"
//   page_bench --memory-child <bare|open|erase> <file>   (internal: one memory measurement)

#include "BenchPage.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"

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

// A view and its picture, as the document pairs them, with a 1000 x 800 viewport.
struct Page {
    Page() {
        view.SetImage(&image);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.show();
        const int nExtra = view.width() - view.viewport()->width();
        const int nExtraH = view.height() - view.viewport()->height();
        view.resize(kViewport.width() + nExtra, kViewport.height() + nExtraH);
        // Paints reach the window only once it is exposed.
        QElapsedTimer timer;
        timer.start();
        while ((!view.windowHandle() || !view.windowHandle()->isExposed()) &&
               timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~Page() { image.ClearShapes(); }
    bool Open(const QString& strPath) {
        image.m_strPath = strPath;
        const bool bOk = image.LoadPicture();
        image.ResetAnnotations();
        view.viewport()->repaint(); // the first painted view
        return bOk;
    }
    CAllView view;
    CSBImage image;
};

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
        pArrow->m_tracker.m_rect =
            QRect(x, y, int(rng.bounded(300)) - 150, int(rng.bounded(300)) - 150);
        pArrow->Normalize();
        image.PlaceShape(pArrow);
    }
    for (int i = 0; i < 20; ++i) {
        CTextBox* pBox = image.NewTextBox();
        pBox->SetRect(
            QRect(int(rng.bounded(kWidth - 200)), int(rng.bounded(kHeight - 100)), 200, 100));
        pBox->m_strText = QStringLiteral("注釈のテキスト %1: ここを読んでください。").arg(i);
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
    page.image.m_nTool = TOOL_RANGE;
    page.image.m_selection.m_rect = kErased;
    page.view.EraseRange();
}

// Resident memory added by one erase, in bytes per erased pixel.
int EraseChild(const QString& strPath) {
    Page page;
    if (!page.Open(strPath))
        return 1;
    page.view.verticalScrollBar()->setValue(kErased.top() - 200);
    page.view.viewport()->repaint();
    QApplication::processEvents();
    const long nBeforeKB = ResidentKB();
    EraseRange(page);
    QApplication::processEvents();
    const long nAfterKB = ResidentKB();
    std::fprintf(stderr, "erase: %ld KB resident added, %lld bytes kept by the history\n",
                 nAfterKB - nBeforeKB, page.image.m_nKeptBytes);
    std::printf("%.3f\n",
                double(nAfterKB - nBeforeKB) * 1024.0 / kErased.width() / kErased.height());
    return (nBeforeKB > 0 && page.image.m_nKeptBytes > 0) ? 0 : 1;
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
    const QStringList args = app.arguments();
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

    // Opening: decode, display and first paint, against djpeg decoding the same file.
    const double dDjpeg =
        TimeProgram(QStringLiteral("djpeg"),
                    {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), strJpeg});
    {
        Page warm; // loads the plugins once
        warm.Open(strJpeg);
    }
    std::vector<double> openTimes;
    for (int i = 0; i < kRuns; ++i) {
        Page page;
        openTimes.push_back(TimeIt([&page, &strJpeg] { page.Open(strJpeg); }, 1));
    }
    const double dOpen = Median(openTimes);

    // Saving: annotate-and-write of the whole page, against cjpeg -quality 100.
    const QString strOut = dir.filePath(QStringLiteral("out.jpg"));
    const double dCjpeg =
        TimeProgram(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"),
                                              QStringLiteral("-outfile"), strOut, strPpm});
    double dSave, dRepaint100, dRepaint35, dRepaintFit, dRepaint400;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        const QString strSaveDir = dir.filePath(QStringLiteral("scrap"));
        QDir().mkpath(strSaveDir);
        QFile::copy(strJpeg, strSaveDir + QStringLiteral("/Main.jpg"));
        page.image.m_strPath = strSaveDir + QStringLiteral("/Main.jpg");
        bool bSaved = true;
        dSave = TimeIt([&page, &bSaved] { bSaved = page.image.SavePicture() && bSaved; });
        if (!bSaved) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }

        // One repaint of the 1000 x 800 viewport in the middle of the page; shrunk views read
        // the pre-shrunk levels, made once in the background after the first paint.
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
        dRepaint100 = repaintAt(100);
        dRepaint35 = repaintAt(35);
        dRepaintFit = repaintAt(0);
        std::fprintf(stderr, "fitted zoom %d %%\n", page.view.CurrentState().nZoom);
        dRepaint400 = repaintAt(400);
    }

    // One mouse move while drawing a stroke: the new segment reaches the screen.
    double dStrokeMove;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.image.m_nTool = TOOL_PEN;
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

    // Saving the page with its shapes.
    double dSaveShapes;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        AddShapes(page.image);
        const QString strSaveDir = dir.filePath(QStringLiteral("shapes"));
        QDir().mkpath(strSaveDir);
        page.image.m_strPath = strSaveDir + QStringLiteral("/Main.jpg");
        bool bSaved = true;
        dSaveShapes = TimeIt([&page, &bSaved] { bSaved = page.image.SavePicture() && bSaved; });
        if (!bSaved) {
            std::fprintf(stderr, "save with shapes failed\n");
            return 1;
        }
    }

    // An erase and its undo, each with the repaint the user sees.
    double dEraseUndo;
    {
        Page page;
        if (!page.Open(strJpeg))
            return 1;
        page.view.verticalScrollBar()->setValue(kErased.top() - 200);
        const QImage before = page.image.m_pDisplay->copy(kErased);
        dEraseUndo = TimeIt(
            [&page] {
                EraseRange(page);
                page.image.Undo();
                page.view.viewport()->repaint();
            },
            21);
        if (page.image.m_pDisplay->copy(kErased) != before) {
            std::fprintf(stderr, "undo did not restore the page\n");
            return 1;
        }
    }
    double dEraseBytes = -1;
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--memory-child"), QStringLiteral("erase"), strJpeg});
        if (process.waitForFinished(120000) && process.exitCode() == 0)
            dEraseBytes = process.readAllStandardOutput().trimmed().toDouble();
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
    }

    const long nBareKB = ChildPeakKB(QStringLiteral("bare"), strJpeg);
    const long nOpenKB = ChildPeakKB(QStringLiteral("open"), strJpeg);
    const double dPictureKB = double(kWidth) * kHeight * 4 / 1024;

    std::fprintf(stderr,
                 "djpeg %.1f ms, open %.1f ms, cjpeg %.1f ms, save %.1f ms, repaint %.2f ms "
                 "(100 %%), %.2f ms (35 %%), %.2f ms (fitted), %.2f ms (400 %%), peak RSS bare "
                 "%ld KB, open %ld KB\n",
                 dDjpeg, dOpen, dCjpeg, dSave, dRepaint100, dRepaint35, dRepaintFit, dRepaint400,
                 nBareKB, nOpenKB);
    std::printf("open/djpeg: %.3f\n", dOpen / dDjpeg);
    std::printf("save/cjpeg: %.3f\n", dSave / dCjpeg);
    std::printf("memory/picture: %.3f\n", double(nOpenKB - nBareKB) / dPictureKB);
    std::printf("repaint/open: %.4f\n",
                std::max({dRepaint100, dRepaint35, dRepaintFit, dRepaint400}) / dOpen);
    std::fprintf(stderr, "stroke move %.3f ms, save with shapes %.1f ms\n", dStrokeMove,
                 dSaveShapes);
    std::printf("stroke/open: %.5f\n", dStrokeMove / dOpen);
    std::printf("save-shapes/cjpeg: %.3f\n", dSaveShapes / dCjpeg);
    std::fprintf(stderr, "erase and undo %.2f ms\n", dEraseUndo);
    std::printf("erase/bytes-per-pixel: %.2f\n", dEraseBytes);
    std::printf("erase-undo/open: %.4f\n", dEraseUndo / dOpen);
    return (dDjpeg > 0 && dCjpeg > 0 && nBareKB > 0 && nOpenKB > 0 && dEraseBytes >= 0) ? 0 : 1;
}
