#pragma once

// The whole-page view and its picture as the document pairs them, for the benchmarks that
// compare against opening a page.

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>

#include "BenchPage.h"

namespace bench {

// A view and its picture with a 1000 x 800 viewport.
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
        image.SetPath(strPath);
        const bool bOk = image.LoadPicture();
        image.ResetAnnotations();
        view.viewport()->repaint(); // the first painted view
        return bOk;
    }
    CAllView view;
    CSBImage image;
};

// Waits until the rows the viewport shows (at 100 %, from the top) are there, then paints
// them: the first screen. False when the page went (a bad picture).
inline bool PaintFirstScreen(CAllView& view, CSBImage& image) {
    while (image.Display() && image.IsLoading() &&
           image.RowsReady() < qMin(view.viewport()->height(), image.Display()->height()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!image.Display())
        return false;
    view.viewport()->repaint();
    return true;
}

// Wall time from asking to open the page to its first screen painted, in milliseconds (-1 on
// failure); the rest of the page may still be arriving then. The rest of the load and the
// shrunk levels are waited for afterwards, untimed.
inline double TimeFirstPaint(const QString& strPath) {
    Page page;
    QElapsedTimer timer;
    timer.start();
    page.image.SetPath(strPath);
    bool bOk = page.image.BeginLoad();
    page.image.ResetAnnotations();
    bOk = bOk && PaintFirstScreen(page.view, page.image);
    const double dMs = double(timer.nsecsElapsed()) / 1e6;
    page.image.WaitForLoad();
    page.view.viewport()->repaint();
    page.view.WaitForDisplayLevels();
    return bOk ? dMs : -1;
}

// Wall time of opening the page to its first painted view, in milliseconds (-1 on failure).
// The shrunk levels the open starts in the background are waited for afterwards, untimed, so
// they do not weigh on whatever runs next.
inline double TimePageOpen(const QString& strPath) {
    Page page;
    QElapsedTimer timer;
    timer.start();
    const bool bOk = page.Open(strPath);
    const double dMs = double(timer.nsecsElapsed()) / 1e6;
    page.view.WaitForDisplayLevels();
    return bOk ? dMs : -1;
}

} // namespace bench
