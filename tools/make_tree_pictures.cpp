// Draws the folder tree's pictures: the three tree images (folder, scrap, scrapbook), the left
// pane's three buttons in their normal, pressed, hover and disabled states with their shape
// masks, and the three drag cursors. Run once after a change and commit the PNGs it writes:
//
//   g++ -std=c++17 -fPIC tools/make_tree_pictures.cpp -o /tmp/make_tree_pictures
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_tree_pictures resources
//   QT_QPA_PLATFORM=offscreen /tmp/make_tree_pictures resources 2
//
// The second run draws the tree images and the buttons at twice the resolution for 2x screens,
// as <name>@2x.png beside the others (masks and cursors stay at 1x).
// Button masks are black inside the button and white outside.

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_strOut;
// Device pixels per picture pixel: 1, or 2 for the @2x set.
int g_nScale = 1;

void Save(const QImage& image, const QString& strName) {
    QString strPath = g_strOut + QStringLiteral("/tree/") + strName;
    if (g_nScale != 1)
        strPath.insert(strPath.lastIndexOf(u'.'), QStringLiteral("@%1x").arg(g_nScale));
    if (!image.save(strPath))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
}

// A picture of w x h picture pixels; painters on it draw in those units.
QImage Blank(int w, int h, QColor fill = Qt::transparent) {
    QImage image(w * g_nScale, h * g_nScale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(g_nScale);
    image.fill(fill);
    return image;
}

void DrawFolder(QPainter& p, int x, int y) {
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath tab;
    tab.moveTo(x + 1, y + 3);
    tab.lineTo(x + 6, y + 3);
    tab.lineTo(x + 7, y + 4);
    tab.lineTo(x + 14, y + 4);
    tab.lineTo(x + 14, y + 13);
    tab.lineTo(x + 1, y + 13);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(QColor(252, 222, 120));
    p.drawRect(x + 1, y + 6, 13, 7);
}

QImage TreeFolder() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    DrawFolder(p, 0, 0);
    return image;
}

QImage TreeScrap() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    QPainterPath page;
    page.moveTo(3, 1);
    page.lineTo(10, 1);
    page.lineTo(13, 4);
    page.lineTo(13, 14);
    page.lineTo(3, 14);
    page.closeSubpath();
    p.setPen(QColor(70, 90, 120));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(200, 210, 225));
    p.drawPolygon(QPolygon({QPoint(10, 1), QPoint(10, 4), QPoint(13, 4)}));
    p.fillRect(5, 5, 4, 3, QColor(90, 150, 210));
    p.setPen(QColor(120, 130, 150));
    for (int y = 9; y <= 12; y += 2)
        p.drawLine(5, y, 11, y);
    p.drawLine(10, 6, 11, 6);
    return image;
}

QImage TreeRoot() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setPen(QColor(60, 30, 20));
    p.setBrush(QColor(170, 60, 50));
    p.drawRect(2, 1, 11, 13);
    p.fillRect(3, 2, 2, 12, QColor(120, 35, 30));
    p.fillRect(6, 4, 6, 4, QColor(250, 235, 200));
    p.setPen(QColor(250, 235, 200));
    p.drawLine(3, 14, 13, 14);
    return image;
}

// A button of w x h: a rounded plate with a small picture and a label.
enum State { NORMAL, PRESSED, HOVER, DISABLED };

QPainterPath Plate(int w, int h) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 5, 5);
    return path;
}

QImage Button(int w, int h, const QString& strLabel, int nPicture, State state) {
    QImage image = Blank(w, h, QColor(128, 128, 128));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, h);
    QColor top(252, 252, 252), bottom(214, 220, 228), border(70, 80, 95);
    if (state == PRESSED) {
        top = QColor(190, 200, 214);
        bottom = QColor(226, 232, 240);
    } else if (state == HOVER) {
        top = QColor(255, 255, 255);
        bottom = QColor(205, 226, 250);
        border = QColor(40, 110, 200);
    } else if (state == DISABLED) {
        top = QColor(226, 226, 226);
        bottom = QColor(206, 206, 206);
        border = QColor(150, 150, 150);
    }
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(gradient);
    p.drawPath(Plate(w, h));
    p.setRenderHint(QPainter::Antialiasing, false);
    const int nShift = state == PRESSED ? 1 : 0;
    // The picture and the label stand together in the middle of the plate, at least 4 pixels
    // from its edges; a label too long for that is set a little tighter rather than cut.
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::PreferAntialias);
    const int nGap = 2, nMargin = 4;
    const int nRoom = w - 2 * nMargin - 16 - nGap;
    int nTextWidth = QFontMetrics(font).horizontalAdvance(strLabel);
    if (nTextWidth > nRoom && strLabel.size() > 1) {
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              -double(nTextWidth - nRoom) / double(strLabel.size() - 1));
        nTextWidth = QFontMetrics(font).horizontalAdvance(strLabel);
    }
    const int nGroup = 16 + nGap + qMin(nTextWidth, nRoom);
    const int nX = (w - nGroup) / 2 + nShift, nY = (h - 16) / 2 + nShift;
    QImage picture = Blank(16, 16);
    {
        QPainter q(&picture);
        if (nPicture == 0) { // new folder: a folder with a star
            DrawFolder(q, 0, 1);
            q.setPen(QPen(QColor(30, 140, 40), 2));
            q.drawLine(12, 1, 12, 7);
            q.drawLine(9, 4, 15, 4);
        } else if (nPicture == 1) { // delete: a red cross
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
            q.drawLine(3, 3, 12, 12);
            q.drawLine(12, 3, 3, 12);
        } else { // rename: a pencil over a label
            q.setPen(QColor(70, 80, 95));
            q.setBrush(Qt::white);
            q.drawRect(1, 9, 13, 5);
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(QPen(QColor(220, 150, 30), 3, Qt::SolidLine, Qt::FlatCap));
            q.drawLine(5, 11, 13, 3);
            q.setPen(QPen(QColor(60, 60, 60), 1));
            q.drawLine(4, 12, 5, 11);
        }
    }
    if (state == DISABLED) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                const int g = 150 + qGray(c.rgb()) / 3;
                picture.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
            }
    }
    p.drawImage(nX, nY, picture);
    p.setFont(font);
    p.setPen(state == DISABLED ? QColor(150, 150, 150) : QColor(20, 25, 35));
    p.drawText(QRect(nX + 16 + nGap, nShift, nRoom + 1, h), Qt::AlignVCenter | Qt::AlignLeft,
               strLabel);
    return image;
}

QImage ButtonMask(int w, int h) {
    QImage image = Blank(w, h, Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(Plate(w, h));
    return image;
}

void DrawArrow(QPainter& p) {
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                          QPoint(6, 10), QPoint(11, 10)});
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

QImage Cursor(int nKind) {
    QImage image = Blank(32, 32);
    QPainter p(&image);
    if (nKind == 0) { // no drop: a barred circle
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 5));
        p.drawEllipse(QPointF(10, 10), 8, 8);
        p.drawLine(QPointF(4.5, 4.5), QPointF(15.5, 15.5));
        p.setPen(QPen(QColor(220, 30, 30), 3));
        p.drawEllipse(QPointF(10, 10), 8, 8);
        p.drawLine(QPointF(4.5, 4.5), QPointF(15.5, 15.5));
        return image;
    }
    DrawArrow(p);
    // The badge: a small page for a move, a page with a plus for a copy.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(10, 17, 12, 9);
    p.drawLine(12, 20, 20, 20);
    p.drawLine(12, 23, 18, 23);
    if (nKind == 2) {
        p.setBrush(Qt::white);
        p.drawRect(19, 22, 10, 10);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(24, 24, 24, 30);
        p.drawLine(21, 27, 27, 27);
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    g_strOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    g_nScale = argc > 2 ? qBound(1, std::atoi(argv[2]), 4) : 1;
    QDir().mkpath(g_strOut + QStringLiteral("/tree"));
    Save(TreeFolder(), QStringLiteral("folder.png"));
    Save(TreeScrap(), QStringLiteral("scrap.png"));
    Save(TreeRoot(), QStringLiteral("root.png"));
    struct {
        const char* name;
        int w, h;
        const char* label;
    } const buttons[] = {{"newfolder", 89, 29, "フォルダ作成"},
                         {"delete", 67, 29, "削除"},
                         {"rename", 78, 29, "名前変更"}};
    const char* states[] = {"normal", "pressed", "hover", "disabled"};
    for (int b = 0; b < 3; ++b) {
        for (int s = 0; s < 4; ++s)
            Save(Button(buttons[b].w, buttons[b].h, QString::fromUtf8(buttons[b].label), b,
                        static_cast<State>(s)),
                 QStringLiteral("%1_%2.png")
                     .arg(QLatin1String(buttons[b].name), QLatin1String(states[s])));
        if (g_nScale == 1)
            Save(ButtonMask(buttons[b].w, buttons[b].h),
                 QStringLiteral("%1_mask.png").arg(QLatin1String(buttons[b].name)));
    }
    if (g_nScale != 1)
        return 0;
    Save(Cursor(0), QStringLiteral("cursor_nodrop.png"));
    Save(Cursor(1), QStringLiteral("cursor_move.png"));
    Save(Cursor(2), QStringLiteral("cursor_copy.png"));
    return 0;
}
