#pragma once

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>

// A picture whose every pixel tells its own position: red = x, green = y, blue = x ^ y (low
// bytes), so a wrong source pixel shows up in any comparison.
QImage MakePatternPicture(int nWidth, int nHeight);
// Writes the picture in the format of the file's extension (JPEG at quality 95).
bool WritePicture(const QImage& image, const QString& strPath);
// The smallest rectangle holding every dark pixel (grey level below 128).
QRect DarkBounds(const QImage& image);

// Left-button mouse events straight to a viewport, as a user's drag sends them.
void MousePress(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods = Qt::NoModifier);
void MouseMoveHeld(QWidget* pViewport, const QPoint& pt,
                   Qt::KeyboardModifiers mods = Qt::NoModifier);
void MouseRelease(QWidget* pViewport, const QPoint& pt,
                  Qt::KeyboardModifiers mods = Qt::NoModifier);
// A press, one move per point and a release at the last one.
void MouseDrag(QWidget* pViewport, const QList<QPoint>& points);

// A picture model paired with its view, as the document pairs them.
struct PagePair {
    PagePair();
    ~PagePair();
    std::unique_ptr<CAllView> pView;
    std::unique_ptr<CSBImage> pImage;
    // Loads strPath into the pair with the view's viewport at the given size.
    bool Load(const QString& strPath, const QSize& sizeViewport = QSize(1000, 800));
    // The same, but returns once the page is shown: its rows may still be arriving.
    bool Begin(const QString& strPath, const QSize& sizeViewport = QSize(1000, 800));
    void ShowView(const QSize& sizeViewport);
};
