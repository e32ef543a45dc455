// Printing benchmark on the 1280 x 20000 page, as ratios measured in one run:
//
//   pdf/cjpeg       exporting the page to PDF (fit to width, A4) against cjpeg on the same
//                   pixels at the quality the PDF writer stores pictures with (94); runs
//                   alternated, medians of wall times
//   pdf-size/jpeg   that PDF's size against the page's Main.jpg
//   preview/open    from the preview command to the first page painted, against opening the
//                   page itself (picture and whole-page view) to its first painted view

#include "BenchPage.h"
#include "BenchView.h"
#include "app/CMainFrame.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "pageview/CAllView.h"
#include "print/CLangPreviewView.h"
#include "print/CPrintCommands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImageWriter>
#include <QPrintPreviewWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

using namespace bench;

namespace {

void WaitExposed(QWidget& widget) {
    QElapsedTimer timer;
    timer.start();
    while ((!widget.windowHandle() || !widget.windowHandle()->isExposed()) &&
           timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir.filePath(QStringLiteral("config")));

    // A scrapbook of two scraps: the tall page and a small one to switch away to.
    const QString strRoot = dir.filePath(QStringLiteral("Documents/モヴレル"));
    const QString strScrap = strRoot + QStringLiteral("/長いページ");
    const QString strOther = strRoot + QStringLiteral("/小さいページ");
    QDir().mkpath(strScrap);
    QDir().mkpath(strOther);
    const QString strJpeg = strScrap + QStringLiteral("/Main.jpg");
    const QString strPpm = dir.filePath(QStringLiteral("Main.ppm"));
    {
        QImageWriter writer(strJpeg, "jpeg");
        writer.setQuality(90);
        if (!writer.write(MakePage())) {
            std::fprintf(stderr, "cannot write the test page\n");
            return 1;
        }
        // cjpeg gets exactly the pixels the program prints: the decoded page.
        if (!QImage(strJpeg).save(strPpm, "ppm"))
            return 1;
        QImage small(300, 200, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        small.save(strOther + QStringLiteral("/Main.jpg"), "jpeg");
    }
    const qint64 nJpegBytes = QFile(strJpeg).size();

    CMainFrame frame;
    frame.resize(1200, 1000);
    frame.show();
    WaitExposed(frame);
    if (!frame.InitFrame(strRoot, strScrap)) {
        std::fprintf(stderr, "cannot open the scrapbook\n");
        return 1;
    }
    CMovrelDoc* pDoc = frame.GetDocument();
    CMovrelView* pScrapView = frame.GetScrapView();
    QApplication::processEvents();

    pScrapView->OpenFolder(strScrap);
    QApplication::processEvents();
    if (!pDoc->IsLoaded()) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }

    // PDF export, fit to width on A4, against cjpeg on the same pixels.
    pDoc->m_printSettings.FitMode = 1;
    const QString strPdf = dir.filePath(QStringLiteral("page.pdf"));
    const QString strOut = dir.filePath(QStringLiteral("out.jpg"));
    // Qt's PDF writer stores a picture as a JPEG of quality 94: the reference writes the same.
    const Alternated pdf = Alternate(
        [&] {
            return RunProgramOnce(QStringLiteral("cjpeg"),
                                  {QStringLiteral("-quality"), QStringLiteral("94"),
                                   QStringLiteral("-outfile"), strOut, strPpm});
        },
        [&] {
            QElapsedTimer timer;
            timer.start();
            const bool bExported =
                CPrintCommands::ExportPdf(pDoc->GetCurImage(), strPdf, pDoc->m_printSettings);
            return bExported ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
        });
    if (!pdf.bOk) {
        std::fprintf(stderr, "PDF export or cjpeg failed\n");
        return 1;
    }
    const qint64 nPdfBytes = QFile(strPdf).size();

    // Preview: the command to the first page painted on the screen, alternated with opening
    // the page alone.
    int nPreviewPages = 0;
    const Alternated preview =
        Alternate([&] { return TimePageOpen(strJpeg); },
                  [&] {
                      QElapsedTimer timer;
                      timer.start();
                      frame.SendCommand(ID_FILE_PRINT_PREVIEW);
                      CLangPreviewView* pPreview = frame.GetPreviewView();
                      if (!pPreview) {
                          std::fprintf(stderr, "the preview did not open\n");
                          return -1.0;
                      }
                      auto* pGraphics = pPreview->GetPreview()->findChild<QGraphicsView*>();
                      if (!pGraphics)
                          return -1.0;
                      pGraphics->viewport()->repaint();
                      const double dMs = double(timer.nsecsElapsed()) / 1e6;
                      nPreviewPages = pPreview->GetPreview()->pageCount();
                      frame.ClosePreview(false);
                      QApplication::processEvents();
                      return dMs;
                  });
    if (!preview.bOk)
        return 1;

    std::fprintf(stderr, "page %d x %d: Main.jpg %lld bytes, PDF %lld bytes, preview of %d pages\n",
                 kWidth, kHeight, nJpegBytes, nPdfBytes, nPreviewPages);
    PrintAlternated("pdf/cjpeg", pdf, "PDF", "cjpeg -quality 94");
    std::printf("pdf-size/jpeg: %.3f  (PDF %lld bytes / Main.jpg %lld bytes)\n",
                double(nPdfBytes) / double(nJpegBytes), nPdfBytes, nJpegBytes);
    PrintAlternated("preview/open", preview, "preview", "page open");
    return 0;
}
