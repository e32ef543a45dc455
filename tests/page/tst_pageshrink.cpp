// Shrunk whole-page views: every screen pixel shows the average of the picture area it covers,
// read from pre-shrunk levels that follow every change of the display picture.
#include "controls/CPrompt.h"
#include "page/CDisplayLevels.h"
#include "page_fixture.h"

#include <QPainter>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <cmath>

namespace {

// What a view pixel at zoom (below 100) should show: the average of the display area it covers,
// view pixel x covering rcSource.left + x * 100 / zoom up to rcSource.left + (x + 1) * 100 / zoom
// (and likewise y), parts of pixels counted by their share.
QRgb AreaAverage(const QImage& display, const QRect& rcSource, int zoom, int x, int y) {
    const double f = 100.0 / zoom;
    const double x0 = rcSource.left() + x * f,
                 x1 = qMin(rcSource.left() + (x + 1) * f, double(rcSource.right() + 1));
    const double y0 = rcSource.top() + y * f,
                 y1 = qMin(rcSource.top() + (y + 1) * f, double(rcSource.bottom() + 1));
    double sum[3] = {0, 0, 0}, area = 0;
    for (int sy = int(y0); sy < int(std::ceil(y1)); ++sy) {
        const double h = qMin(y1, sy + 1.0) - qMax(y0, double(sy));
        const auto* pLine = reinterpret_cast<const QRgb*>(display.constScanLine(sy));
        for (int sx = int(x0); sx < int(std::ceil(x1)); ++sx) {
            const double w = (qMin(x1, sx + 1.0) - qMax(x0, double(sx))) * h;
            sum[0] += w * qRed(pLine[sx]);
            sum[1] += w * qGreen(pLine[sx]);
            sum[2] += w * qBlue(pLine[sx]);
            area += w;
        }
    }
    return qRgb(int(std::lround(sum[0] / area)), int(std::lround(sum[1] / area)),
                int(std::lround(sum[2] / area)));
}

int Brightness(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

// Smooth colour waves about nPeriod pixels long: any wrongly placed or wrongly weighted source
// area shows as an error.
QImage MakeWavePicture(int nWidth, int nHeight, double dPeriod = 160) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    const double k = 2 * M_PI / dPeriod;
    for (int y = 0; y < nHeight; ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < nWidth; ++x)
            pLine[x] = qRgb(int(127.5 + 127 * std::sin(k * x * 1.07)),
                            int(127.5 + 127 * std::sin(k * y * 0.93)),
                            int(127.5 + 127 * std::sin(k * (x + 2 * y) * 0.76)));
    }
    return image;
}

// A white page of 1-pixel black rules every 12 rows below a band of 1-pixel black and white
// columns (the top kStripeRows rows).
constexpr int kStripeRows = 2000;
constexpr int kFirstRule = 2028; // the first rule well below the stripes
QImage MakeRuledPicture(int nWidth, int nHeight) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < nHeight; ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < nWidth; ++x)
            if (y < kStripeRows ? x % 2 == 0 : y % 12 == 0)
                pLine[x] = qRgb(0, 0, 0);
    }
    return image;
}

// The client area as the view paints it once the levels of its display are made.
QImage PaintedClient(CAllView& view) {
    QImage client;
    view.RenderClient(client); // starts the levels
    view.WaitForDisplayLevels();
    view.RenderClient(client);
    return client;
}

} // namespace

class TestPageShrink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void shownPixelsAverageTheirArea_data();
    void shownPixelsAverageTheirArea();
    void partRepaintMatchesWhole();
    void thinLinesSurviveShrinking_data();
    void thinLinesSurviveShrinking();
    void levelsFollowDisplayChanges();
    void editDuringBuildKeepsThePage_data();
    void editDuringBuildKeepsThePage();
    void partialRemakeEqualsWholeBuild_data();
    void partialRemakeEqualsWholeBuild();

private:
    QTemporaryDir m_dir;
};

void TestPageShrink::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    CPrompt::SetAnswerer(
        [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
}

void TestPageShrink::shownPixelsAverageTheirArea_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QRect>("source"); // a cut-out's picture pixels (empty: none)
    QTest::newRow("99 %") << 99 << QPoint(37, 1001) << QRect();
    QTest::newRow("50 %") << 50 << QPoint(0, 333) << QRect();
    QTest::newRow("35 %") << 35 << QPoint(13, 200) << QRect();
    QTest::newRow("20 %") << 20 << QPoint(0, 77) << QRect();
    QTest::newRow("7 %") << 7 << QPoint(0, 0) << QRect();
    QTest::newRow("1 %") << 1 << QPoint(0, 0) << QRect();
    // A cut-out whose corner lies inside a level pixel at every level.
    QTest::newRow("cut-out at 35 %") << 35 << QPoint(5, 100) << QRect(117, 301, 583, 3333);
    QTest::newRow("cut-out at 6 %") << 6 << QPoint(0, 0) << QRect(117, 301, 583, 3333);
}

void TestPageShrink::shownPixelsAverageTheirArea() {
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(QRect, source);
    // Waves about 60 view pixels long at every zoom: fine enough to show any misplaced source
    // area, coarse enough to be shown at all.
    const QImage picture = MakeWavePicture(800, 5000, 6000.0 / zoom);
    const QString strPath = m_dir.filePath("waves.bmp");
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CAllView& view = *pair.pView;
    CSBImage& image = *pair.pImage;
    const QRect rcSource = source.isEmpty() ? picture.rect() : source;
    if (!source.isEmpty()) {
        VIEWSTATE state;
        state.rcSource = source;
        state.rcView = state.rcCut = QRect(QPoint(0, 0), source.size());
        image.PushViewState(state);
        view.UpdateExtent();
    }
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(scroll.x());
    view.verticalScrollBar()->setValue(scroll.y());
    const QPoint ptOrigin = view.ScrollPosition();
    const QImage client = PaintedClient(view);
    const QSize sizeShown =
        (view.m_sizeExtent - QSize(ptOrigin.x(), ptOrigin.y())).boundedTo(client.size());
    QVERIFY(!sizeShown.isEmpty());
    double dSum = 0;
    int nMax = 0, nCount = 0;
    QPoint ptWorst;
    for (int y = 0; y < sizeShown.height(); ++y) {
        for (int x = 0; x < sizeShown.width(); ++x) {
            const QRgb c = client.pixel(x, y);
            const QRgb e = AreaAverage(picture, rcSource, zoom, ptOrigin.x() + x, ptOrigin.y() + y);
            const int d = qMax(qMax(qAbs(qRed(c) - qRed(e)), qAbs(qGreen(c) - qGreen(e))),
                               qAbs(qBlue(c) - qBlue(e)));
            dSum += d;
            ++nCount;
            if (d > nMax) {
                nMax = d;
                ptWorst = QPoint(x, y);
            }
        }
    }
    const double dMean = dSum / nCount;
    // Rounding in the levels and in the shares leaves a level or two (a source area misplaced by
    // one level pixel would be off by ten).
    QVERIFY2(dMean <= 2.0 && nMax <= 4, qPrintable(QString("mean error %1, worst %2 at (%3, %4)")
                                                       .arg(dMean)
                                                       .arg(nMax)
                                                       .arg(ptWorst.x())
                                                       .arg(ptWorst.y())));
    // Right of and below the page: the grey field.
    if (sizeShown.width() < client.width())
        QCOMPARE(client.pixel(sizeShown.width(), 0), qRgb(128, 128, 128));
    if (sizeShown.height() < client.height())
        QCOMPARE(client.pixel(0, sizeShown.height()), qRgb(128, 128, 128));
}

void TestPageShrink::partRepaintMatchesWhole() {
    const QString strPath = m_dir.filePath("part.bmp");
    QVERIFY(WritePicture(MakeWavePicture(900, 4000, 40), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CAllView& view = *pair.pView;
    view.SetZoom(35);
    view.verticalScrollBar()->setValue(333);
    QImage client = PaintedClient(view);
    const QImage whole = client.copy();
    // A pen stroke's repaint: only its part, over what the last paint left.
    const QRect rcDirty(37, 51, 123, 77);
    client.fill(Qt::magenta);
    view.RenderClient(client, rcDirty);
    QCOMPARE(client.copy(rcDirty), whole.copy(rcDirty));
    QCOMPARE(client.pixel(rcDirty.left() - 1, rcDirty.top()), QColor(Qt::magenta).rgb());
}

void TestPageShrink::thinLinesSurviveShrinking_data() {
    QTest::addColumn<int>("zoom"); // 0: fitted
    QTest::newRow("50 %") << 50;
    QTest::newRow("33 %") << 33;
    QTest::newRow("20 %") << 20;
    QTest::newRow("fitted") << 0;
}

void TestPageShrink::thinLinesSurviveShrinking() {
    QFETCH(int, zoom);
    static QString s_strPath;
    static QImage s_picture;
    if (s_strPath.isEmpty()) {
        s_strPath = m_dir.filePath("ruled.bmp");
        s_picture = MakeRuledPicture(320, 20000);
        QVERIFY(WritePicture(s_picture, s_strPath));
    }
    PagePair pair;
    QVERIFY(pair.Load(s_strPath));
    CAllView& view = *pair.pView;
    if (zoom == 0) {
        zoom = view.FitZoom();
        QCOMPARE(zoom, 4);
    } else {
        view.SetZoom(zoom);
    }
    const QImage client = PaintedClient(view);
    const int nWidth = view.m_sizeExtent.width();

    // The striped band is an even grey, neither black nor white.
    const int nStripeRows = kStripeRows * zoom / 100 - 1;
    for (int y = 0; y < qMin(nStripeRows, client.height()); y += 3)
        for (int x = 0; x < nWidth - 1; ++x)
            if (qAbs(Brightness(client.pixel(x, y)) - 128) > 3)
                QFAIL(qPrintable(QString("stripes at (%1, %2) show %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(Brightness(client.pixel(x, y)))));

    // Below, every rule leaves a mark: its darkness, spread over the view rows that share it,
    // leaves at least a third of its area share in one of them.
    view.verticalScrollBar()->setValue(kFirstRule * zoom / 100);
    const QImage ruled = PaintedClient(view);
    const int nTop = view.ScrollPosition().y();
    const int nMinDark = 255 * zoom / 100 / 3;
    for (int nRule = kFirstRule; (nRule + 24) * zoom / 100 < nTop + ruled.height(); nRule += 12) {
        int nDarkest = 0;
        for (int v = (nRule - 2) * zoom / 100; v <= (nRule + 2) * zoom / 100; ++v)
            if (v - nTop >= 0 && v - nTop < ruled.height())
                nDarkest = qMax(nDarkest, 255 - Brightness(ruled.pixel(nWidth / 2, v - nTop)));
        if (nDarkest < nMinDark)
            QFAIL(qPrintable(QString("the rule at row %1 shows only %2 dark (at least %3)")
                                 .arg(nRule)
                                 .arg(nDarkest)
                                 .arg(nMinDark)));
    }
    // And the ruled area as a whole keeps its brightness: one row in twelve is black.
    double dSum = 0;
    int nCount = 0;
    const int nFirstRuled = kFirstRule * zoom / 100 - nTop;
    for (int y = qMax(0, nFirstRuled);
         y < ruled.height() && nTop + y < view.m_sizeExtent.height() - 1; ++y)
        for (int x = 0; x < nWidth - 1; ++x, ++nCount)
            dSum += Brightness(ruled.pixel(x, y));
    QVERIFY(nCount > 0);
    QVERIFY2(qAbs(dSum / nCount - 255.0 * 11 / 12) < 4,
             qPrintable(QString("mean brightness %1").arg(dSum / nCount)));
}

void TestPageShrink::levelsFollowDisplayChanges() {
    const QString strPath = m_dir.filePath("changes.bmp");
    QImage picture = MakeWavePicture(600, 3000);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CAllView& view = *pair.pView;
    CSBImage& image = *pair.pImage;
    view.SetZoom(10);
    PaintedClient(view);
    QVERIFY(view.DisplayLevels().IsCurrent(*image.Display()));

    // A range erase at 10 %: (10, 20)-(40, 60) on screen is (100, 200)-(400, 600) of the display.
    const QImage before = PaintedClient(view);
    image.SetTool(TOOL_RANGE);
    image.SetSelectionRect(QRect(10, 20, 30, 40));
    image.EraseRange();
    QVERIFY(view.DisplayLevels().IsCurrent(*image.Display()));
    QVERIFY(!view.DisplayLevels().IsBuilding()); // a small change is remade at once
    QImage client;
    view.RenderClient(client);
    for (int y = 21; y < 59; ++y) // inside its rim, where level pixels mix both sides
        for (int x = 11; x < 39; ++x)
            QCOMPARE(client.pixel(x, y), qRgb(255, 255, 255));
    QCOMPARE(client.pixel(5, 5), before.pixel(5, 5));
    // Its undo brings the old pixels back into the levels too.
    image.Undo();
    QVERIFY(view.DisplayLevels().IsCurrent(*image.Display()));
    view.RenderClient(client);
    QCOMPARE(client, before);

    // A large change is made again in the background; until then the view does not show the
    // stale levels.
    image.PaintOnDisplay(QRect(0, 0, 600, 2000),
                         [](QPainter& dc) { dc.fillRect(QRect(0, 0, 600, 2000), Qt::black); });
    QVERIFY(!view.DisplayLevels().IsCurrent(*image.Display()));
    client = PaintedClient(view);
    QVERIFY(view.DisplayLevels().IsCurrent(*image.Display()));
    for (int y = 1; y < 199; y += 7)
        QCOMPARE(client.pixel(30, y), qRgb(0, 0, 0));
}

void TestPageShrink::editDuringBuildKeepsThePage_data() {
    QTest::addColumn<int>("worker");
    // The build waits for a thread while the page is edited.
    QTest::newRow("build queued") << 0;
    // The worker has read the old pixels and finished; its levels are not taken yet.
    QTest::newRow("build done, not taken") << 1;
    // The worker reads the display while the page is edited again and again: it pauses for
    // every edit (a ThreadSanitizer build sees no race).
    QTest::newRow("worker reading") << 2;
}

void TestPageShrink::editDuringBuildKeepsThePage() {
    QFETCH(int, worker);
    const QString strPath = m_dir.filePath("during.bmp");
    const QSize size = worker == 2 ? QSize(1400, 6000) : QSize(700, 2000);
    QVERIFY(WritePicture(MakeWavePicture(size.width(), size.height()), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CAllView& view = *pair.pView;
    CSBImage& image = *pair.pImage;
    view.SetZoom(10);

    QThreadPool* pPool = QThreadPool::globalInstance();
    QSemaphore blocked, release;
    const int nThreads = pPool->maxThreadCount();
    if (worker == 0) {
        // Every thread of the pool busy: the build cannot start before the edits are done.
        for (int i = 0; i < nThreads; ++i)
            pPool->start([&blocked, &release] {
                blocked.release();
                release.acquire();
            });
        blocked.acquire(nThreads);
    }
    QImage client;
    view.RenderClient(client); // starts the build
    QVERIFY(view.DisplayLevels().IsBuilding());
    if (worker == 1)
        pPool->waitForDone();

    const uchar* pBits = image.Display()->constBits();
    image.SetTool(TOOL_RANGE);
    if (worker == 2) {
        // Small erases and their undo all over the page while the worker halves it.
        for (int i = 0; i < 300; ++i) {
            image.SetSelectionRect(QRect((i * 13) % 130, (i * 37) % 590, 3, 3));
            image.EraseRange();
            if (i % 2)
                image.Undo();
        }
    }
    image.SetSelectionRect(QRect(10, 20, 30, 40)); // (100, 200)-(400, 600) of the display
    image.EraseRange();
    QCOMPARE(image.Display()->constBits(), pBits); // not copied
    image.Undo();
    QCOMPARE(image.Display()->constBits(), pBits);
    image.SetSelectionRect(QRect(33, 101, 20, 15)); // one that stays, across level borders
    image.EraseRange();
    QCOMPARE(image.Display()->constBits(), pBits);
    QVERIFY(view.DisplayLevels().IsBuilding()); // edits do not start the build again
    QVERIFY(!view.DisplayLevels().IsCurrent(*image.Display()));

    release.release(nThreads);
    view.WaitForDisplayLevels();
    QVERIFY(view.DisplayLevels().IsCurrent(*image.Display()));
    CDisplayLevels fresh;
    fresh.Build(*image.Display(), 1);
    fresh.WaitForBuild();
    for (int n = 1; n <= CDisplayLevels::LEVEL_COUNT; ++n)
        QCOMPARE(view.DisplayLevels().Level(n), fresh.Level(n));
    QCOMPARE(image.Display()->constBits(), pBits);
}

void TestPageShrink::partialRemakeEqualsWholeBuild_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("changed");
    QTest::newRow("odd corner") << QSize(333, 257) << QRect(37, 41, 50, 9);
    QTest::newRow("last column and row") << QSize(333, 257) << QRect(300, 250, 33, 7);
    QTest::newRow("one pixel") << QSize(1000, 999) << QRect(511, 767, 1, 1);
    QTest::newRow("even size, top-left") << QSize(512, 256) << QRect(0, 0, 64, 64);
}

void TestPageShrink::partialRemakeEqualsWholeBuild() {
    QFETCH(QSize, size);
    QFETCH(QRect, changed);
    QImage display = MakeWavePicture(size.width(), size.height());
    CDisplayLevels levels;
    levels.Build(display, 1);
    levels.WaitForBuild();
    QVERIFY(levels.IsCurrent(display));
    {
        QPainter dc(&display);
        dc.fillRect(changed, QColor(10, 200, 30));
    }
    levels.Update(display, changed, 2);
    QVERIFY(levels.IsCurrent(display));

    CDisplayLevels fresh;
    fresh.Build(display, 1);
    fresh.WaitForBuild();
    for (int n = 1; n <= CDisplayLevels::LEVEL_COUNT; ++n) {
        QVERIFY(!levels.Level(n).isNull());
        QCOMPARE(levels.Level(n), fresh.Level(n));
    }
    // The first level is the 2 x 2 average, rounded.
    const QImage& half = fresh.Level(1);
    QCOMPARE(half.size(), QSize((size.width() + 1) / 2, (size.height() + 1) / 2));
    const QRgb a = display.pixel(2 * 20, 2 * 30), b = display.pixel(2 * 20 + 1, 2 * 30),
               c = display.pixel(2 * 20, 2 * 30 + 1), d = display.pixel(2 * 20 + 1, 2 * 30 + 1);
    QCOMPARE(half.pixel(20, 30), qRgb((qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4,
                                      (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4,
                                      (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4));
}

QTEST_MAIN(TestPageShrink)
#include "tst_pageshrink.moc"
