#include "pageview/PageCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace {

// A double-headed arrow through the centre of a 32 x 32 cursor, black with a white outline so
// it stays visible on any part of the page.
QPixmap DoubleArrow(qreal dAngle) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.moveTo(-11, 0);
    path.lineTo(-5, -6);
    path.lineTo(-5, -2);
    path.lineTo(5, -2);
    path.lineTo(5, -6);
    path.lineTo(11, 0);
    path.lineTo(5, 6);
    path.lineTo(5, 2);
    path.lineTo(-5, 2);
    path.lineTo(-5, 6);
    path.closeSubpath();
    QTransform transform;
    transform.translate(16, 16);
    transform.rotate(dAngle);
    p.setTransform(transform);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::black);
    p.drawPath(path);
    return pixmap;
}

// A thin cross with a small open centre, for placing arrows, text boxes and ranges.
QPixmap DrawCross() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const auto lines = [&p](const QColor& color, int nWidth) {
        p.setPen(QPen(color, nWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(16.5, 4), QPointF(16.5, 13));
        p.drawLine(QPointF(16.5, 20), QPointF(16.5, 29));
        p.drawLine(QPointF(4, 16.5), QPointF(13, 16.5));
        p.drawLine(QPointF(20, 16.5), QPointF(29, 16.5));
    };
    lines(Qt::white, 3);
    lines(Qt::black, 1);
    return pixmap;
}

} // namespace

QCursor MakePageCursor(PageCursorKind kind) {
    switch (kind) {
    case PAGE_CURSOR_DRAW:
        return QCursor(DrawCross(), 16, 16);
    case PAGE_CURSOR_SIZE_WE:
        return QCursor(DoubleArrow(0), 16, 16);
    case PAGE_CURSOR_SIZE_NS:
        return QCursor(DoubleArrow(90), 16, 16);
    case PAGE_CURSOR_SIZE_NESW:
        return QCursor(DoubleArrow(-45), 16, 16);
    case PAGE_CURSOR_SIZE_NWSE:
        return QCursor(DoubleArrow(45), 16, 16);
    }
    return QCursor(Qt::ArrowCursor);
}
