// Draws the main window's pictures: the main tool bar strips, the find button, the status pane
// icons, the pen pictures of the pen drop-down and the four tab buttons. Run once after a change
// and commit the PNGs it writes:
//
//   g++ -std=c++17 -fPIC tools/make_pictures.cpp -o /tmp/make_pictures
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures resources
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures resources 2
//
// The second run draws the same pictures at twice the resolution for 2x screens and writes them
// beside the others as <name>@2x.png (the shape masks stay at 1x: they shape widgets). The
// program takes the tool bar strips and the find button at 2x; commit those.
// Every picture carries real alpha; nothing relies on a colour key.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <cstdlib>

namespace {

// Normal pictures are slightly muted; the hot ones (under the mouse) show the full colours.
bool g_bHot = false;
// Device pixels per picture pixel: 1, or 2 for the @2x set.
int g_nScale = 1;

// Returns the colour unchanged while g_bHot is set; otherwise moves each channel 20% toward the
// colour's grey and keeps alpha. Example: kRed (208, 68, 60) has qGray 114, so it becomes (189,
// 77, 70).
QColor C(const QColor& clr) {
    if (g_bHot)
        return clr;
    const int nGrey = qGray(clr.rgb());
    auto mix = [nGrey](int v) { return (v * 80 + nGrey * 20) / 100; };
    return QColor(mix(clr.red()), mix(clr.green()), mix(clr.blue()), clr.alpha());
}

// The shared palette. Pen and the brush calls in the helpers below pass these through C, so the
// normal tool bar strip gets their muted forms.
const QColor kOutline(0x37, 0x41, 0x4b);
const QColor kBlue(0x2f, 0x6f, 0xb5);
const QColor kBlueDark(0x1f, 0x4e, 0x85);
const QColor kBlueLight(0xcf, 0xe3, 0xf7);
const QColor kRed(0xd0, 0x44, 0x3c);
const QColor kGreen(0x3a, 0x9a, 0x4a);
const QColor kYellow(0xf2, 0xc2, 0x30);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kGrey(0x9a, 0xa5, 0xb1);
const QColor kLine(0xa8, 0xb2, 0xbd);

// Colours through C, with round caps and joins so that short strokes in a 20-pixel cell don't end
// square.
QPen Pen(const QColor& clr, qreal w = 1.0) {
    QPen pen(C(clr), w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A sheet whose top-right corner is cut off by `fold`; the two extra lines draw the crease. The
// ruled lines run every 2.5 from fold + 2.5 below the top while y < bottom - 1.5. Example: rc
// (2.5, 2.5, 11, 15) has bottom 17.5, so lines fall at y 8.5, 11 and 13.5 (16 is not below 16),
// each from x 5 to 11.
void Page(QPainter& p, const QRectF& rc, bool bLines = true) {
    const qreal fold = 3.5;
    QPainterPath path;
    path.moveTo(rc.left(), rc.top());
    path.lineTo(rc.right() - fold, rc.top());
    path.lineTo(rc.right(), rc.top() + fold);
    path.lineTo(rc.right(), rc.bottom());
    path.lineTo(rc.left(), rc.bottom());
    path.closeSubpath();
    p.setPen(Pen(kOutline));
    p.setBrush(C(kPaper));
    p.drawPath(path);
    p.drawLine(QPointF(rc.right() - fold, rc.top()), QPointF(rc.right() - fold, rc.top() + fold));
    p.drawLine(QPointF(rc.right() - fold, rc.top() + fold), QPointF(rc.right(), rc.top() + fold));
    if (bLines) {
        p.setPen(Pen(kLine));
        for (qreal y = rc.top() + fold + 2.5; y < rc.bottom() - 1.5; y += 2.5)
            p.drawLine(QPointF(rc.left() + 2.5, y), QPointF(rc.right() - 2.5, y));
    }
}

// d = r / √2 is the 45° point on the lens, so the handle starts one unit past the rim, down and to
// the right. The handle is drawn first so the lens outline lies over its inner end. Example: c
// (8.5, 8.5), r 5.5, handle 8 give d ≈ 3.89 and a handle from (13.4, 13.4) to (20.4, 20.4); in the
// tool bar strip the cell clip cuts off what passes 20.
void Magnifier(QPainter& p, QPointF c, qreal r, qreal handle, const QColor& fill) {
    const qreal d = r / qSqrt(2.0);
    p.setPen(Pen(kOutline, 3.0));
    p.drawLine(c + QPointF(d + 1, d + 1), c + QPointF(d + handle, d + handle));
    p.setPen(Pen(kOutline, 1.6));
    p.setBrush(C(fill));
    p.drawEllipse(c, r, r);
}

// The plain rounded square drawn for any tool bar slot that has no picture of its own.
void Neutral(QPainter& p) {
    p.setPen(Pen(QColor(0xb8, 0xbe, 0xc6)));
    p.setBrush(C(QColor(0xe9, 0xec, 0xef)));
    p.drawRoundedRect(QRectF(5.5, 5.5, 9, 9), 2, 2);
}

// Drawn as the left-pointing arrow. For the right one, translate(20, 0) and scale(-1, 1) map x to
// 20 - x, which mirrors the cell about x = 10; save/restore keeps that mirror out of later
// drawing.
void CurvedArrow(QPainter& p, bool bLeft) {
    p.save();
    if (!bLeft) {
        p.translate(20, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(16, 16);
    path.cubicTo(16.5, 9.5, 13, 7.5, 8, 7.5);
    p.setPen(Pen(kBlue, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    QPolygonF head;
    head << QPointF(2.5, 7.5) << QPointF(8.5, 2.5) << QPointF(8.5, 12.5);
    p.setPen(Qt::NoPen);
    p.setBrush(C(kBlue));
    p.drawPolygon(head);
    p.restore();
}

// The order matters: the body covers the lower part of the sheet going in, and the sheet coming
// out lies over the body.
void Printer(QPainter& p) {
    p.setPen(Pen(kOutline));
    p.setBrush(C(kPaper));
    p.drawRect(QRectF(5.5, 2.5, 9, 6));
    p.setBrush(C(kGrey));
    p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
    p.setBrush(C(kPaper));
    p.drawRect(QRectF(5.5, 12.5, 9, 5));
    p.setPen(Pen(kLine));
    p.drawLine(QPointF(7.5, 14.5), QPointF(12.5, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(C(kGreen));
    p.drawEllipse(QPointF(15, 10), 1.0, 1.0);
}

// Makes 32 points, 4 per tooth, a step of 11.25° apart. i % 4 < 2 puts two points on rOut and the
// next two on rIn, so each tooth has a flat top one step wide. Example: i = 0 and 1 lie on rOut at
// 0° and 11.25°, i = 2 and 3 on rIn at 22.5° and 33.75°. The hole has radius 0.45·rIn, which is
// 1.62 for rIn 3.6.
void Gear(QPainter& p, QPointF c, qreal rOut, qreal rIn, const QColor& clr) {
    QPolygonF poly;
    const int nTeeth = 8;
    for (int i = 0; i < nTeeth * 4; ++i) {
        const qreal a = (i * 2 * M_PI) / (nTeeth * 4);
        const qreal r = (i % 4 < 2) ? rOut : rIn;
        poly << c + QPointF(r * qCos(a), r * qSin(a));
    }
    p.setPen(Pen(clr.darker(140), 0.8));
    p.setBrush(C(clr));
    p.drawPolygon(poly);
    p.setBrush(C(kPaper));
    p.drawEllipse(c, rIn * 0.45, rIn * 0.45);
}

// Sun and hills are placed as fractions of rc, so the same landscape fits the 15 x 10 tool bar
// picture, the 13 x 11 status icon and the tab glyph. The hill polygon starts and ends half a unit
// inside the bottom corners so it stays within the outline.
void Picture(QPainter& p, const QRectF& rc) {
    p.setPen(Pen(kOutline));
    p.setBrush(C(QColor(0xd8, 0xec, 0xfb)));
    p.drawRect(rc);
    p.setPen(Qt::NoPen);
    p.setBrush(C(kYellow));
    p.drawEllipse(QPointF(rc.right() - rc.width() * 0.28, rc.top() + rc.height() * 0.3),
                  rc.width() * 0.11, rc.width() * 0.11);
    QPolygonF hills;
    hills << QPointF(rc.left() + 0.5, rc.bottom() - 0.5)
          << QPointF(rc.left() + rc.width() * 0.35, rc.top() + rc.height() * 0.42)
          << QPointF(rc.left() + rc.width() * 0.58, rc.top() + rc.height() * 0.72)
          << QPointF(rc.left() + rc.width() * 0.72, rc.top() + rc.height() * 0.56)
          << QPointF(rc.right() - 0.5, rc.bottom() - 0.5);
    p.setBrush(C(kGreen));
    p.drawPolygon(hills);
}

// A translucent fill (alpha 60) under a dashed outline of 2 on, 2 off.
void Marquee(QPainter& p, const QRectF& rc) {
    p.setPen(Qt::NoPen);
    p.setBrush(C(QColor(0x2f, 0x6f, 0xb5, 60)));
    p.drawRect(rc);
    QPen pen(C(kOutline), 1.0);
    pen.setDashPattern({2, 2});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rc);
}

// A pen lying from the bottom left (tip) to the top right, above a sample of its stroke.
void PenIcon(QPainter& p, const QColor& body, const QColor& ink, qreal strokeWidth, bool bMarker) {
    // Turning -45° about (4, 14) makes the +x axis point up and to the right, with the tip at the
    // origin. The body then runs 9.5 along that axis and the dark cap 2.5 more, ending at x 15.5.
    // A marker's tip is a cut-off wedge 3.5 long; a pen's is a point 4 long.
    p.save();
    p.translate(4, 14);
    p.rotate(-45);
    const qreal h = bMarker ? 3.2 : 2.2;
    QPolygonF tip;
    if (bMarker)
        tip << QPointF(0, -1.6) << QPointF(3.5, -h) << QPointF(3.5, h) << QPointF(0, 1.6);
    else
        tip << QPointF(0, 0) << QPointF(4, -h) << QPointF(4, h);
    p.setPen(Pen(kOutline, 0.9));
    p.setBrush(C(ink));
    p.drawPolygon(tip);
    p.setBrush(C(body));
    p.drawRect(QRectF(bMarker ? 3.5 : 4, -h, 9.5, 2 * h));
    p.setBrush(C(kOutline));
    p.drawRect(QRectF(13, -h, 2.5, 2 * h));
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(C(ink));
    // The stroke sample is a pill centred on y 17.5 with corner radius half its width. Example:
    // width 3.4 spans y 15.8 to 19.2.
    const qreal yMid = 17.5;
    p.drawRoundedRect(QRectF(9, yMid - strokeWidth / 2, 9.5, strokeWidth), strokeWidth / 2,
                      strokeWidth / 2);
}

// Two rounded blocks, pink end and pale body, meet at x -1.5 after the -45° turn about (10, 9.5).
// The grey line below is the wiped trace.
void Eraser(QPainter& p) {
    p.save();
    p.translate(10, 9.5);
    p.rotate(-45);
    p.setPen(Pen(kOutline, 1.0));
    p.setBrush(C(QColor(0xf4, 0x9a, 0xa8)));
    p.drawRoundedRect(QRectF(-7.5, -4, 6, 8), 1.2, 1.2);
    p.setBrush(C(QColor(0xe8, 0xee, 0xf5)));
    p.drawRoundedRect(QRectF(-1.5, -4, 9, 8), 1.2, 1.2);
    p.restore();
    p.setPen(Pen(kLine, 1.0));
    p.drawLine(QPointF(11, 17.5), QPointF(18, 17.5));
}

// Kinds 0 and 1 differ only in stroke width (1.4 and 3.0), kind 2 is the red pen, and 3 to 6 are
// markers. Any other kind draws the eraser.
void PenPicture(QPainter& p, int nKind) {
    switch (nKind) {
    case 0:
        PenIcon(p, QColor(0x5b, 0x66, 0x72), QColor(0x10, 0x10, 0x10), 1.4, false);
        break;
    case 1:
        PenIcon(p, QColor(0x5b, 0x66, 0x72), QColor(0x10, 0x10, 0x10), 3.0, false);
        break;
    case 2:
        PenIcon(p, QColor(0xe0, 0x6a, 0x62), kRed, 1.4, false);
        break;
    case 3:
        PenIcon(p, QColor(0xff, 0xe9, 0x4d), QColor(0xf5, 0xd8, 0x00), 3.4, true);
        break;
    case 4:
        PenIcon(p, QColor(0x8c, 0xe6, 0x8c), QColor(0x3c, 0xc8, 0x3c), 3.4, true);
        break;
    case 5:
        PenIcon(p, QColor(0x8f, 0xcc, 0xff), QColor(0x3d, 0x9c, 0xf0), 3.4, true);
        break;
    case 6:
        PenIcon(p, QColor(0xff, 0x9f, 0xd6), QColor(0xf5, 0x5c, 0xb4), 3.4, true);
        break;
    default:
        Eraser(p);
        break;
    }
}

// nImage is the cell's place in the strip. Cells 4, 5, 13, 14, 15 and 20 have no case and get
// Neutral, and so does any number above 30.
void ToolbarIcon(QPainter& p, int nImage) {
    switch (nImage) {
    case 0: { // save
        p.setPen(Pen(kBlueDark));
        p.setBrush(C(kBlue));
        p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(C(QColor(0xdd, 0xe3, 0xea)));
        p.drawRect(QRectF(6, 3, 8, 5));
        p.setBrush(C(kOutline));
        p.drawRect(QRectF(11, 4, 2, 3));
        p.setBrush(C(kPaper));
        p.drawRect(QRectF(5, 11, 10, 6));
        p.setPen(Pen(kLine));
        p.drawLine(QPointF(6.5, 13.5), QPointF(13.5, 13.5));
        p.drawLine(QPointF(6.5, 15.5), QPointF(13.5, 15.5));
        break;
    }
    // Two L-shaped corners that cross: a dark one and a blue one.
    case 1: { // cut-out
        p.setPen(Pen(kOutline, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF() << QPointF(6, 2) << QPointF(6, 14) << QPointF(18, 14));
        p.setPen(Pen(kBlue, 2.0));
        p.drawPolyline(QPolygonF() << QPointF(2, 6) << QPointF(14, 6) << QPointF(14, 18));
        break;
    }
    case 2:
        CurvedArrow(p, true);
        break;
    case 3:
        CurvedArrow(p, false);
        break;
    case 6: { // open the page's address
        p.setPen(Pen(kBlue, 1.2));
        p.setBrush(C(kBlueLight));
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 10), 3.2, 7.5);
        p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
        p.drawLine(QPointF(10, 2.5), QPointF(10, 17.5));
        p.drawLine(QPointF(4, 6), QPointF(16, 6));
        p.drawLine(QPointF(4, 14), QPointF(16, 14));
        break;
    }
    case 7:
    case 8: { // zoom in, zoom out
        Magnifier(p, QPointF(8.5, 8.5), 5.5, 8.0, QColor(0xea, 0xf3, 0xfc));
        p.setPen(Pen(kBlue, 1.8));
        p.drawLine(QPointF(6, 8.5), QPointF(11, 8.5));
        // Cell 7 adds the upright bar for a plus sign; cell 8 keeps the minus.
        if (nImage == 7)
            p.drawLine(QPointF(8.5, 6), QPointF(8.5, 11));
        break;
    }
    case 9:
        Printer(p);
        break;
    case 10: // print settings
        Page(p, QRectF(2.5, 2.5, 11, 15));
        // The gear is drawn after the page so it covers the page's lower-right corner.
        Gear(p, QPointF(14, 14), 5.0, 3.6, QColor(0x5a, 0x6b, 0x7d));
        break;
    case 11: // print preview
        Page(p, QRectF(2.5, 2.5, 11, 15));
        Magnifier(p, QPointF(12, 11), 3.6, 5.5, QColor(0xea, 0xf3, 0xfc));
        break;
    case 12: { // picture display setting: a picture over a strip of small ones
        Picture(p, QRectF(2.5, 2.5, 15, 10));
        p.setPen(Pen(kOutline));
        p.setBrush(C(kBlueLight));
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(2.5 + i * 5.5, 14.5, 4, 3));
        break;
    }
    case 16:
        Marquee(p, QRectF(3.5, 4.5, 13, 11));
        break;
    case 17: { // copy the range
        Marquee(p, QRectF(2.5, 2.5, 10, 10));
        Page(p, QRectF(7.5, 6.5, 10, 11));
        break;
    }
    case 18: { // PDF
        Page(p, QRectF(4.5, 2.5, 12, 15), false);
        p.setPen(Qt::NoPen);
        p.setBrush(C(kRed));
        // The red band starts at x 1.5, left of the page's edge at 4.5, so the label sticks out
        // past the sheet.
        p.drawRoundedRect(QRectF(1.5, 9, 14, 7), 1, 1);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(6);
        font.setBold(true);
        p.setFont(font);
        p.setPen(C(kPaper));
        p.drawText(QRectF(1.5, 9, 14, 7), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case 19: { // shape selection: the mouse pointer
        QPolygonF arrow;
        arrow << QPointF(6, 2.5) << QPointF(6, 16) << QPointF(9.3, 12.8) << QPointF(11.8, 18)
              << QPointF(14, 17) << QPointF(11.6, 11.8) << QPointF(16, 11.8);
        p.setPen(Pen(kOutline, 1.1));
        p.setBrush(C(kPaper));
        p.drawPolygon(arrow);
        break;
    }
    case 21: { // arrow shape
        p.setPen(Pen(kRed, 2.2));
        p.drawLine(QPointF(3, 17), QPointF(13, 7));
        QPolygonF head;
        head << QPointF(17.5, 2.5) << QPointF(9.5, 5) << QPointF(15, 10.5);
        p.setPen(Pen(kRed, 1.0));
        p.setBrush(C(kRed));
        p.drawPolygon(head);
        break;
    }
    case 22: { // text box
        p.setPen(Pen(kBlue));
        p.setBrush(C(kPaper));
        p.drawRect(QRectF(2.5, 3.5, 15, 13));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(C(kOutline));
        p.drawText(QRectF(2.5, 3.5, 15, 13), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    default:
        // 23 to 30 map to pen kinds 0 to 7, so cell 30 is the eraser.
        if (nImage >= 23 && nImage <= 30)
            PenPicture(p, nImage - 23);
        else
            Neutral(p);
        break;
    }
}

bool Save(const QImage& img, const QString& strPath1x) {
    QString strPath = strPath1x;
    if (g_nScale != 1)
        strPath.insert(strPath.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(g_nScale));
    if (!img.save(strPath, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
        return false;
    }
    return true;
}

// A transparent picture of cx x cy picture pixels; painters on it draw in those units.
QImage NewImage(int cx, int cy) {
    // The pixel buffer is scaled but the device pixel ratio equals g_nScale, so painters keep
    // drawing in picture pixels. Example: at scale 2, NewImage(22, 21) holds 44 x 42 pixels. The
    // transparent fill gives the pictures real alpha.
    QImage img(cx * g_nScale, cy * g_nScale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(g_nScale);
    img.fill(Qt::transparent);
    return img;
}

// Draws the strip twice, muted (normal) and then full colour (hot). Each is 31 cells of 20, so 620
// x 20 picture pixels. On return g_bHot is left set.
bool MakeToolbar(const QString& strDir) {
    for (int nHot = 0; nHot < 2; ++nHot) {
        g_bHot = nHot == 1;
        QImage img = NewImage(31 * 20, 20);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Each cell is moved to x = i·20 and clipped to 20 x 20 so that drawing past its edge (a
        // magnifier handle, for one) can't reach the next cell. restore() drops both before the
        // next cell.
        for (int i = 0; i < 31; ++i) {
            p.save();
            p.translate(i * 20, 0);
            p.setClipRect(0, 0, 20, 20);
            ToolbarIcon(p, i);
            p.restore();
        }
        p.end();
        if (!Save(img, strDir + (g_bHot ? "/app/toolbar_hot.png" : "/app/toolbar_normal.png")))
            return false;
    }
    g_bHot = true;
    return true;
}

bool MakeSmallPictures(const QString& strDir) {
    // Everything here is drawn in full colour. Each block has its own image and painter and ends
    // painting before it saves.
    g_bHot = true;
    { // the search tool bar's find button
        QImage img = NewImage(22, 21);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        Magnifier(p, QPointF(9, 8.5), 5.8, 6.5, QColor(0xea, 0xf3, 0xfc));
        p.end();
        if (!Save(img, strDir + "/app/find.png"))
            return false;
    }
    { // status: mouse position
        QImage img = NewImage(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Pen(kBlue, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        p.setPen(Pen(kOutline, 1.0));
        p.drawLine(QPointF(8, 1), QPointF(8, 5.5));
        p.drawLine(QPointF(8, 10.5), QPointF(8, 15));
        p.drawLine(QPointF(1, 8), QPointF(5.5, 8));
        p.drawLine(QPointF(10.5, 8), QPointF(15, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(C(kRed));
        p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
        p.end();
        if (!Save(img, strDir + "/app/status_position.png"))
            return false;
    }
    { // status: range size
        QImage img = NewImage(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        Marquee(p, QRectF(1.5, 2.5, 13, 11));
        p.end();
        if (!Save(img, strDir + "/app/status_range.png"))
            return false;
    }
    { // status: picture size
        QImage img = NewImage(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        Picture(p, QRectF(1.5, 2.5, 13, 11));
        p.end();
        if (!Save(img, strDir + "/app/status_size.png"))
            return false;
    }
    // The pen drop-down shows the left 15 x 18 pixels of these.
    for (int nKind = 0; nKind < 8; ++nKind) {
        // The helpers draw in 20 units: scaled by 0.75 and moved down 1.5 they land in the 18 x 18
        // image. Example: the bottom of a 3.4 marker stroke, 19.2, ends at 19.2·0.75 + 1.5 = 15.9.
        // Files are named menu_32821 up to menu_32828.
        QImage img = NewImage(18, 18);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, 1.5);
        p.scale(0.75, 0.75);
        PenPicture(p, nKind);
        p.end();
        if (!Save(img, strDir + QStringLiteral("/app/menu_%1.png").arg(32821 + nKind)))
            return false;
    }
    return true;
}

// The tab's shape: rounded top corners; the rightmost column stays outside so that neighbouring
// buttons show a thin gap.
QPainterPath TabShape() {
    // Starts at the bottom left, rises to an arc of radius 6, runs along the top to 89, turns down
    // the right arc and ends at x 95. Images are 96 wide, so that column stays outside.
    const qreal r = 6;
    QPainterPath path;
    path.moveTo(0, 30);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.lineTo(95 - r, 0);
    path.arcTo(QRectF(95 - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(95, 30);
    path.closeSubpath();
    return path;
}

void TabGlyph(QPainter& p, int nTab) {
    // 14 x 14 glyph drawn with the 20 x 20 icon helpers at 0.7.
    p.save();
    // 0.7 turns a 20 x 20 helper drawing into the 14 x 14 glyph that MakeTabs makes room for.
    p.scale(0.7, 0.7);
    switch (nTab) {
    case 0:
        Page(p, QRectF(3.5, 1.5, 13, 17));
        break;
    case 1:
        Page(p, QRectF(1.5, 1.5, 11, 13), false);
        Page(p, QRectF(6.5, 5.5, 11, 13));
        break;
    case 2: {
        p.setPen(Pen(kOutline));
        p.setBrush(C(kPaper));
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        p.setPen(Pen(kBlue, 1.6));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(5, 6 + i * 3), QPointF(i == 3 ? 11 : 15, 6 + i * 3));
        break;
    }
    default:
        Picture(p, QRectF(1.5, 3.5, 17, 13));
        break;
    }
    p.restore();
}

// Writes 16 pictures (4 tabs, each normal, pressed, hover and disabled) and, only at scale 1, the
// shape mask.
bool MakeTabs(const QString& strDir) {
    g_bHot = true;
    const QString kLabels[4] = {QStringLiteral("全体"), QStringLiteral("コピー"),
                                QStringLiteral("テキスト"), QStringLiteral("画像")};
    const char* const kStates[4] = {"normal", "pressed", "hover", "disabled"};
    const QPainterPath shape = TabShape();

    if (g_nScale == 1) { // mask: white outside the button, black inside
        // The mask is RGB32 and drawn without antialiasing, so each pixel is pure white or pure
        // black.
        QImage img(96, 30, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(shape, Qt::black);
        p.end();
        if (!Save(img, strDir + "/doc/tab_mask.png"))
            return false;
    }

    for (int nTab = 0; nTab < 4; ++nTab) {
        for (int nState = 0; nState < 4; ++nState) {
            const bool bPressed = nState == 1, bHover = nState == 2, bDisabled = nState == 3;
            const bool bLit = bPressed || bHover;
            QImage img = NewImage(96, 30);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // Clipping to the shape keeps the gradient and the 96-wide top bar inside the rounded
            // corners.
            p.setClipPath(shape);

            QLinearGradient grad(0, 0, 0, 30);
            if (bHover) {
                grad.setColorAt(0, QColor(0xff, 0xff, 0xff));
                grad.setColorAt(1, QColor(0xf1, 0xf5, 0xfa));
            } else if (bPressed) {
                grad.setColorAt(0, QColor(0xe6, 0xee, 0xf7));
                grad.setColorAt(1, QColor(0xd9, 0xe3, 0xee));
            } else {
                grad.setColorAt(0, QColor(0xe4, 0xe8, 0xed));
                grad.setColorAt(1, QColor(0xc9, 0xd0, 0xd8));
            }
            p.fillPath(shape, grad);
            // Pressed and hover tabs get a 3-pixel bar along the top and bold text.
            if (bLit)
                p.fillRect(QRectF(0, 0, 96, 3), bPressed ? QColor(0x24, 0x59, 0x8f) : kBlue);
            // A hairline edge that stays inside the button's shape.
            p.setPen(QPen(bLit ? QColor(0x6f, 0x7b, 0x88) : QColor(0x8a, 0x94, 0x9e), 1.0));
            p.setBrush(Qt::NoBrush);
            QPainterPath edge;
            // The edge is set in by half a unit so its 1-pixel line falls on pixel centres; its
            // arcs (radius 5.5) stay inside the shape's radius 6.
            edge.moveTo(0.5, 30);
            edge.lineTo(0.5, 6);
            edge.arcTo(QRectF(0.5, 0.5, 11, 11), 180, -90);
            edge.lineTo(88.5, 0.5);
            edge.arcTo(QRectF(83.5, 0.5, 11, 11), 90, -90);
            edge.lineTo(94.5, 30);
            p.drawPath(edge);

            QFont font(QStringLiteral("IPAPGothic"));
            // The list of families sets the order in which Qt tries fonts for the label.
            font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
            font.setPixelSize(13);
            font.setBold(bLit);
            p.setFont(font);
            const QFontMetrics fm(font);
            const int cxText = fm.horizontalAdvance(kLabels[nTab]);
            // The row is the 14-wide glyph, a 5 gap and the text, centred in the 95 columns inside
            // the shape. Example: text 26 wide gives cxAll 45 and x0 25, so the text starts at 44.
            // yTop is 3 + 6 = 9 (10 when pressed), centring the glyph in the 27 rows under the top
            // bar.
            const int cxAll = 14 + 5 + cxText;
            const int dy = bPressed ? 1 : 0;
            const int x0 = (95 - cxAll) / 2;
            const int yTop = 3 + (27 - 14) / 2 + dy;

            p.save();
            p.translate(x0, yTop);
            // Only the glyph is faded; a disabled label gets its own grey colour below.
            if (bDisabled)
                p.setOpacity(0.45);
            TabGlyph(p, nTab);
            p.restore();

            p.setPen(bDisabled ? QColor(0x9a, 0xa3, 0xad)
                     : bLit    ? QColor(0x1a, 0x23, 0x30)
                               : QColor(0x2b, 0x34, 0x40));
            p.drawText(QRect(x0 + 19, 3 + dy, cxText + 2, 27), Qt::AlignLeft | Qt::AlignVCenter,
                       kLabels[nTab]);
            p.end();
            if (!Save(img, strDir + QStringLiteral("/doc/tab_%1_%2.png")
                                        .arg(nTab)
                                        .arg(QString::fromLatin1(kStates[nState]))))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_pictures <resources folder> [scale]\n");
        return 2;
    }
    // A scale outside 1 to 4 is bounded to it; atoi gives 0 for text that is not a number, which
    // becomes 1.
    g_nScale = argc > 2 ? qBound(1, std::atoi(argv[2]), 4) : 1;
    const QString strDir = QString::fromLocal8Bit(argv[1]);
    // The results of mkpath aren't checked; a folder that can't be made shows up as Save's error.
    QDir().mkpath(strDir + "/app");
    QDir().mkpath(strDir + "/doc");
    // && stops at the first set that fails, so the later sets are not drawn and the exit code is
    // 1.
    const bool bOk = MakeToolbar(strDir) && MakeSmallPictures(strDir) && MakeTabs(strDir);
    return bOk ? 0 : 1;
}
