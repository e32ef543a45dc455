/*
 * Builds the icons of the folder trees and the dialog's emblem with QPainter. Each of the three
 * tree pictures comes from its resource file when that exists and otherwise from a 16 x 16 drawing
 * made here. The constructor fills all three once, and Icon hands them out by index. Emblem paints
 * a new 33 x 33 picture on every call; nothing is kept for it.
 */
#include "CTreeImageList.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace {

// A QPixmap made with only a size has undefined contents, so it is filled transparent first and
// only what the painter draws shows.
QPixmap NewPixmap(int nSize) {
    QPixmap pixmap(nSize, nSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap DrawFolder() {
    QPixmap pixmap = NewPixmap(16);
    QPainter p(&pixmap);
    const QColor outline(0x8a, 0x6a, 0x10);
    p.setPen(outline);
    p.setBrush(QColor(0xf0, 0xc8, 0x50));
    // Tab, then body.
    p.drawRect(1, 3, 5, 2);
    p.setBrush(QColor(0xf8, 0xd8, 0x68));
    p.drawRect(1, 4, 13, 9);
    p.setPen(QColor(0xff, 0xf0, 0xb0));
    // A lighter line at row 5, one pixel inside the body's top edge at row 4.
    p.drawLine(2, 5, 13, 5);
    return pixmap;
}

QPixmap DrawScrap() {
    QPixmap pixmap = NewPixmap(16);
    QPainter p(&pixmap);
    p.setPen(QColor(0x50, 0x50, 0x60));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 13);
    p.setPen(QColor(0x40, 0x70, 0xc0));
    // y runs 4, 6, 8, 10: four text lines, the first partly covered by the coloured block below.
    for (int y = 4; y <= 11; y += 2)
        p.drawLine(5, y, 11, y);
    p.fillRect(5, 4, 3, 3, QColor(0xe0, 0x60, 0x40));
    return pixmap;
}

QPixmap DrawRoot() {
    QPixmap pixmap = NewPixmap(16);
    QPainter p(&pixmap);
    p.setPen(QColor(0x30, 0x30, 0x70));
    p.setBrush(QColor(0x40, 0x60, 0xb0));
    p.drawRect(2, 1, 11, 13);
    p.setPen(QColor(0xe8, 0xe8, 0xf0));
    p.drawLine(4, 2, 4, 13);
    p.fillRect(6, 4, 6, 3, QColor(0xf8, 0xf0, 0xd0));
    return pixmap;
}

// The main folder tree's pictures, so both trees look alike; drawn here when they are missing.
QIcon TreePicture(const QString& strResource, QPixmap (*fnDraw)()) {
    // A path starting with ":" names a Qt resource; when it is not built in, the drawn picture is
    // used instead.
    if (QFile::exists(strResource))
        return QIcon(strResource);
    return QIcon(fnDraw());
}

} // namespace

// The order must match IMAGE_FOLDER, IMAGE_SCRAP and IMAGE_ROOT (0, 1, 2), because Icon indexes
// m_icons directly.
CTreeImageList::CTreeImageList()
    : m_icons{TreePicture(QStringLiteral(":/tree/folder.png"), DrawFolder),
              TreePicture(QStringLiteral(":/tree/scrap.png"), DrawScrap),
              TreePicture(QStringLiteral(":/tree/root.png"), DrawRoot)} {}

const QIcon& CTreeImageList::Icon(int nImage) const {
    // For example, Icon(3) or Icon(-1) both give the folder picture, never an out-of-range read.
    if (nImage < 0 || nImage >= static_cast<int>(m_icons.size()))
        nImage = IMAGE_FOLDER;
    return m_icons[static_cast<size_t>(nImage)];
}

QPixmap CTreeImageList::Emblem() {
    QPixmap pixmap = NewPixmap(33);
    QPainter p(&pixmap);
    // With antialiasing, half-pixel coordinates such as 3.5 put one-pixel pens on pixel centres,
    // so those edges stay sharp.
    p.setRenderHint(QPainter::Antialiasing);
    // The book.
    p.setPen(QPen(QColor(0x30, 0x30, 0x70), 1));
    p.setBrush(QColor(0x40, 0x60, 0xb0));
    p.drawRoundedRect(QRectF(3.5, 4.5, 22, 26), 2, 2);
    p.setPen(QPen(QColor(0xe8, 0xe8, 0xf0), 2));
    p.drawLine(QPointF(7, 6), QPointF(7, 29));
    // The page clipped onto it.
    p.setPen(QPen(QColor(0x50, 0x50, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12.5, 9.5, 17, 21));
    p.setPen(QPen(QColor(0x40, 0x70, 0xc0), 1));
    // y is 15, 18, 21, 24 and 27, giving five lines; the added 0.5 centres each one-pixel line on
    // a pixel row.
    for (int y = 15; y <= 27; y += 3)
        p.drawLine(QPointF(15, y + 0.5), QPointF(27, y + 0.5));
    p.fillRect(QRectF(15, 12, 6, 4), QColor(0xe0, 0x60, 0x40));
    // The clip.
    p.setPen(QPen(QColor(0x90, 0x90, 0x98), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(24, 3);
    clip.lineTo(24, 13);
    // The arc's rectangle is centred on (22, 13) with radius 2, so it starts at the current point
    // (24, 13) and turns through the bottom half to (20, 13) before the path goes back up.
    clip.arcTo(QRectF(20, 11, 4, 4), 0, -180);
    clip.lineTo(20, 5);
    p.drawPath(clip);
    return pixmap;
}
