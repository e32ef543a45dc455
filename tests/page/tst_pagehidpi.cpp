// The page view on a high-density screen (this program runs with QT_SCALE_FACTOR=2 and again at
// 1.5): the page is drawn with the screen's own pixels, not logical pixels enlarged, and a stroke
// drawn with the mouse lands on the picture pixels the pointer was over.
#include "controls/CPrompt.h"
#include "page_fixture.h"

#include "page/CShape.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <cmath>

namespace {

// What a pixel of a view drawing rcSource at dZoom should show: the average of the picture area
// it covers, pixel x covering x * 100 / dZoom up to (x + 1) * 100 / dZoom (likewise y), parts of
// pixels counted by their share.
int AreaAverageGrey(const QImage& picture, double dZoom, int x, int y) {
    const double f = 100.0 / dZoom;
    const double x0 = x * f, x1 = qMin((x + 1) * f, double(picture.width()));
    const double y0 = y * f, y1 = qMin((y + 1) * f, double(picture.height()));
    double sum = 0, area = 0;
    for (int sy = int(y0); sy < int(std::ceil(y1)); ++sy) {
        const double h = qMin(y1, sy + 1.0) - qMax(y0, double(sy));
        for (int sx = int(x0); sx < int(std::ceil(x1)); ++sx) {
            const double w = (qMin(x1, sx + 1.0) - qMax(x0, double(sx))) * h;
            sum += w * qGray(picture.pixel(sx, sy));
            area += w;
        }
    }
    return int(std::lround(sum / area));
}

// The largest difference between a render and the exact shrink of the picture, over the view
// pixels wholly on the picture.
int LargestError(const QImage& render, const QImage& picture, double dZoom) {
    const int nWidth = int(picture.width() * dZoom / 100),
              nHeight = int(picture.height() * dZoom / 100);
    int nWorst = 0;
    for (int y = 0; y < qMin(nHeight, render.height()); ++y)
        for (int x = 0; x < qMin(nWidth, render.width()); ++x)
            nWorst = qMax(nWorst,
                          qAbs(qGray(render.pixel(x, y)) - AreaAverageGrey(picture, dZoom, x, y)));
    return nWorst;
}

// The grey levels a render shows on the picture's part of it: lowest, highest and mean.
struct Greys {
    int nLow = 255, nHigh = 0;
    double dMean = 0;
};
Greys GreysOf(const QImage& render, const QSize& sizeShown) {
    Greys greys;
    double dSum = 0;
    const int nWidth = qMin(sizeShown.width(), render.width());
    const int nHeight = qMin(sizeShown.height(), render.height());
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const int nGrey = qGray(render.pixel(x, y));
            greys.nLow = qMin(greys.nLow, nGrey);
            greys.nHigh = qMax(greys.nHigh, nGrey);
            dSum += nGrey;
        }
    greys.dMean = dSum / (double(nWidth) * nHeight);
    return greys;
}

// A mouse event as the screen sends it: at a device pixel of the viewport, through the window
// system, which turns it into a logical position (a fraction at 1.5).
void SendMouse(QWidget* pViewport, const QPoint& ptDevice, QEvent::Type type,
               Qt::MouseButtons buttons, Qt::MouseButton button) {
    QWidget* pTop = pViewport->window();
    const qreal dRatio = pViewport->devicePixelRatioF();
    const QPointF ptLocal = pViewport->mapTo(pTop, QPointF(ptDevice) / dRatio);
    qt_handleMouseEvent(pTop->windowHandle(), ptLocal, pTop->mapToGlobal(ptLocal), buttons, button,
                        type, Qt::NoModifier, 0);
}

} // namespace

class TestPageHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_dRatio = qApp->devicePixelRatio();
        QVERIFY2(m_dRatio > 1, "runs with QT_SCALE_FACTOR above 1");
    }

    void init() {
        CPrompt::ClearLog();
        SetCurrentPenKind(0); // black, 2 pixels
        QVERIFY(m_dir.isValid());
    }

    // A grid of one-pixel lines four pixels apart, fitted at exactly 25 %: a logical pixel covers
    // one whole cell, so at ratio 1 the grid is one even grey; the screen's pixels are finer and
    // show it.
    void fitHoldsOnePixelDetail() {
        PagePair pair;
        pair.ShowView(QSize(300, 240));
        const QSize sizeView = pair.pView->size(); // what the fit compares with
        QImage picture(sizeView * 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (x % 4 == 0 || y % 4 == 0)
                    picture.setPixel(x, y, qRgb(0, 0, 0));
        const QString strPath = m_dir.filePath("grid.bmp");
        QVERIFY(WritePicture(picture, strPath));
        QVERIFY(pair.Load(strPath, QSize(300, 240)));
        QCOMPARE(pair.pView->FitZoom(), 25);
        QWidget* pViewport = pair.pView->viewport();
        pViewport->grab(); // the first paint starts the shrink levels
        pair.pView->WaitForDisplayLevels();

        // What the screen shows, through the view's paint: device pixels.
        const QImage shown = pViewport->grab().toImage();
        QCOMPARE(shown.size(), (QSizeF(pViewport->size()) * m_dRatio).toSize());
        const double dDeviceZoom = 25 * m_dRatio;
        // The grid shows as lines and the white between them: well darker and well lighter than
        // the even grey of ratio 1 below, on average that grey.
        const double dPictureMean = 255.0 * 9 / 16;
        const QSize sizeShownDevice = (QSizeF(picture.size()) * dDeviceZoom / 100).toSize();
        const Greys greys = GreysOf(shown, sizeShownDevice - QSize(1, 1));
        QVERIFY2(greys.nLow < dPictureMean - 40 && greys.nHigh > dPictureMean + 40,
                 qPrintable(QStringLiteral("%1..%2").arg(greys.nLow).arg(greys.nHigh)));
        QVERIFY2(qAbs(greys.dMean - dPictureMean) < 4, qPrintable(QString::number(greys.dMean)));
        // Where the screen's pixels halve the picture exactly (ratio 2), each is the exact
        // average of the picture pixels under it; at other ratios the pre-shrunk levels make
        // it an average of averages.
        if (std::fmod(100 / dDeviceZoom, 2) == 0) {
            const int nError = LargestError(shown, picture, dDeviceZoom);
            QVERIFY2(nError <= 1, qPrintable(QString::number(nError)));
        }

        // The same view at ratio 1: half the resolution, every cell one grey (7 of 16 pixels
        // black).
        QImage logical;
        pair.pView->RenderClient(logical, QRect(), 1.0);
        QCOMPARE(logical.size(), pViewport->size());
        QVERIFY(LargestError(logical, picture, 25) <= 1);
        const Greys greys1 = GreysOf(logical, picture.size() / 4);
        QVERIFY(greys1.nHigh - greys1.nLow <= 1);
        QVERIFY(qAbs(greys1.nLow - dPictureMean) <= 1);
    }

    // A stroke drawn with the mouse at device pixels of the screen is saved over the picture
    // pixels the view showed under them.
    void strokeLandsUnderThePointer_data() {
        QTest::addColumn<int>("zoom"); // 0: fitted
        QTest::newRow("fit") << 0;
        for (int nZoom : {100, 50, 200, 35})
            QTest::addRow("%d%%", nZoom) << nZoom;
    }
    void strokeLandsUnderThePointer() {
        QFETCH(int, zoom);
        const QString strPath = m_dir.filePath("white.bmp");
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(WritePicture(white, strPath));
        PagePair pair;
        QVERIFY(pair.Load(strPath, QSize(500, 400)));
        if (zoom == 0)
            zoom = pair.pView->FitZoom();
        else
            pair.pView->SetZoom(zoom);
        pair.pImage->SetTool(TOOL_PEN);
        QWidget* pViewport = pair.pView->viewport();
        QVERIFY(QTest::qWaitForWindowExposed(pair.pView.get()));

        // The device pixels that show picture points (60, 100) to (160, 100), and the picture
        // pixels under them as the screen shows them.
        const double dDevicePerPicture = zoom * m_dRatio / 100;
        const auto device = [&](const QPoint& ptPicture) {
            return QPoint(int(ptPicture.x() * dDevicePerPicture),
                          int(ptPicture.y() * dDevicePerPicture));
        };
        const auto shownAt = [&](const QPoint& ptDevice) {
            return QPoint(int((ptDevice.x() + 0.5) / dDevicePerPicture),
                          int((ptDevice.y() + 0.5) / dDevicePerPicture));
        };
        const QPoint ptFrom = device({60, 100}), ptTo = device({160, 100});
        SendMouse(pViewport, ptFrom, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            SendMouse(pViewport, ptFrom + (ptTo - ptFrom) * i / 4, QEvent::MouseMove,
                      Qt::LeftButton, Qt::NoButton);
        SendMouse(pViewport, ptTo, QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(pair.pImage->Shapes().size(), size_t(1));

        QVERIFY(pair.pImage->SavePicture());
        const QImage saved(strPath);
        QCOMPARE(saved.size(), QSize(400, 300));
        const QRect rcDark = DarkBounds(saved);
        const QRect rcWanted(shownAt(ptFrom), shownAt(ptTo));
        // Half a logical pixel of rounding in the position, and the pen's two pixels.
        const int nTolerance = 2 + int(std::ceil(50.0 / zoom));
        const auto near = [nTolerance](int a, int b) { return qAbs(a - b) <= nTolerance; };
        QVERIFY2(near(rcDark.left(), rcWanted.left()) && near(rcDark.right(), rcWanted.right()) &&
                     near(rcDark.top(), rcWanted.top()) && near(rcDark.bottom(), rcWanted.bottom()),
                 qPrintable(QDebug::toString(rcDark) + QDebug::toString(rcWanted)));

        // The screen shows it under the pointer too, drawn at device resolution: no thicker
        // than the pen at the zoom and ratio, and at least one device pixel.
        const QImage shown = pViewport->grab().toImage();
        const QRect rcShownDark = DarkBounds(shown);
        QVERIFY2(qAbs(rcShownDark.left() - ptFrom.x()) <= nTolerance * dDevicePerPicture + 1 &&
                     qAbs(rcShownDark.right() - ptTo.x()) <= nTolerance * dDevicePerPicture + 1,
                 qPrintable(QDebug::toString(rcShownDark)));
        const double dPen = qMax(1.0, 2 * dDevicePerPicture);
        QVERIFY2(rcShownDark.height() <= int(std::ceil(dPen)) + 1,
                 qPrintable(QDebug::toString(rcShownDark)));
    }

private:
    qreal m_dRatio = 1;
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPageHiDpi)
#include "tst_pagehidpi.moc"
