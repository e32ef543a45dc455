/*
 * Helpers shared by the page tests: a position-coded pattern picture and its writer, a dark-pixel
 * bounding box, mouse events sent straight to a viewport, and PagePair, which joins a CAllView to
 * the CSBImage it shows. PagePair::Load and Begin first show and size the view, then set the path,
 * load, and reset the picture's annotations. As a result, every test starts with a shown view
 * whose viewport has a known size.
 */
#include "page_fixture.h"

#include <QApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

QRect DarkBounds(const QImage& image) {
    QRect rc;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                rc |= QRect(x, y, 1, 1);
    return rc;
}

QImage MakePatternPicture(int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    for (int y = 0; y < nHeight; ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < nWidth; ++x)
            pLine[x] = qRgb(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

bool WritePicture(const QImage& image, const QString& strPath) {
    QImageWriter writer(strPath);
    writer.setQuality(95);
    return writer.write(image);
}

void MousePress(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods) {
    QTest::mousePress(pViewport, Qt::LeftButton, mods, pt);
}

void MouseMoveHeld(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods) {
    // A move with the left button held: no button changed, but buttons() reports LeftButton, as it
    // does during a drag.
    QMouseEvent event(QEvent::MouseMove, QPointF(pt), pViewport->mapToGlobal(QPointF(pt)),
                      Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(pViewport, &event);
}

void MouseRelease(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods) {
    QTest::mouseRelease(pViewport, Qt::LeftButton, mods, pt);
}

void MouseDrag(QWidget* pViewport, const QList<QPoint>& points) {
    if (points.isEmpty())
        return;
    MousePress(pViewport, points.first());
    // The first point also gets a move, right after the press at the same spot.
    for (const QPoint& pt : points)
        MouseMoveHeld(pViewport, pt);
    MouseRelease(pViewport, points.last());
}

PagePair::PagePair() : pView(std::make_unique<CAllView>()), pImage(std::make_unique<CSBImage>()) {
    pView->SetImage(pImage.get());
}

PagePair::~PagePair() {
    // The picture goes first; the view outlives it as in the program.
    pImage.reset();
}

bool PagePair::Load(const QString& strPath, const QSize& sizeViewport) {
    ShowView(sizeViewport);
    pImage->SetPath(strPath);
    const bool bOk = pImage->LoadPicture();
    pImage->ResetAnnotations();
    return bOk;
}

bool PagePair::Begin(const QString& strPath, const QSize& sizeViewport) {
    ShowView(sizeViewport);
    pImage->SetPath(strPath);
    const bool bOk = pImage->BeginLoad();
    pImage->ResetAnnotations();
    return bOk;
}

void PagePair::ShowView(const QSize& sizeViewport) {
    // Scroll bars are outside the viewport: size the widget so the viewport gets what was
    // asked for even with both bars shown.
    pView->show(); // a hidden widget lays out its viewport only when shown
    const int nBar = pView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int nFrame = 2 * pView->frameWidth();
    // For example, a 1000 x 800 request with a bar extent of 16 and a frame width of 1 makes the
    // widget 1018 x 818.
    pView->resize(sizeViewport.width() + nBar + nFrame, sizeViewport.height() + nBar + nFrame);
    pView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}
