// Draws the browser extension's icons (browser/icons) from the program's own scalable icon. Run
// once after a change to the icon and commit the PNGs it writes:
//
//   g++ -std=c++17 -fPIC tools/make_browser_icons.cpp -o /tmp/make_browser_icons
//       $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_browser_icons resources/desktop/org.movrel.Movrel.svg
//       browser/icons

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_browser_icons ICON.svg FOLDER\n");
        return 2;
    }
    for (int nSize : {16, 32, 48, 128}) {
        QImageReader reader(QString::fromLocal8Bit(argv[1]));
        reader.setScaledSize(QSize(nSize, nSize));
        const QImage icon = reader.read();
        if (icon.isNull() ||
            !icon.save(
                QStringLiteral("%1/movrel-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(nSize)))
            return 1;
    }
    return 0;
}
