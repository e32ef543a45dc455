// The print layout: sheet counts and where the picture's pixels land for every scaling mode,
// the automatic columns of modes 0 and 2, and the cases where the plain arithmetic would read
// outside the picture or distort it.
#include "page/PageTypes.h"
#include "print/PrintLayout.h"

#include <QtTest>

Q_DECLARE_METATYPE(QVector<QRect>)

namespace {

PRINTLAYOUT Layout(int nMode, const QRect& rcPrintable, const QSize& sizeSource, int nRows = 1,
                   int nScale = 100) {
    PRINTLAYOUT layout;
    layout.nMode = nMode;
    layout.rcPrintable = rcPrintable;
    layout.rcSource = QRect(QPoint(0, 0), sizeSource);
    layout.nColumns = 1;
    layout.nRows = nRows;
    layout.nScale = nScale;
    // A screen of 1000 pixels on 254 mm and a 100-dpi printer: one screen pixel is one dot.
    layout.nDpiX = layout.nDpiY = 100;
    layout.nScreenPxW = layout.nScreenPxH = 1000;
    layout.nScreenMmW = layout.nScreenMmH = 254;
    layout.nPageCount = CountPages(layout);
    layout.nFirstPage = 1;
    return layout;
}

// Every slice reads inside the source, is drawn inside the printable area, and keeps the
// picture's proportions (to a pixel of rounding).
void CheckSlices(const QVector<PRINTSLICE>& slices, const QRect& rcSource,
                 const QRect& rcPrintable) {
    for (const PRINTSLICE& slice : slices) {
        QVERIFY2(rcSource.contains(slice.rcSource), "reads outside the picture");
        QVERIFY2(rcPrintable.contains(slice.rcDest), "draws outside the printable area");
        QVERIFY(!slice.rcSource.isEmpty() && !slice.rcDest.isEmpty());
        const double dScaleX = double(slice.rcDest.width()) / slice.rcSource.width();
        const double dScaleY = double(slice.rcDest.height()) / slice.rcSource.height();
        const double dTolerance = 1.5 / qMin(slice.rcDest.width(), slice.rcDest.height());
        QVERIFY2(qAbs(dScaleX / dScaleY - 1.0) <= qMax(0.01, dTolerance),
                 qPrintable(QStringLiteral("distorted: %1 x %2").arg(dScaleX).arg(dScaleY)));
    }
}

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT
private slots:
    void countPages_data();
    void countPages();
    void pageRects_data();
    void pageRects();
    void scaleModeKeepsScreenSize();
    void columns_data();
    void columns();
    void paperWidthCoversThePictureOnce_data();
    void paperWidthCoversThePictureOnce();
    void columnsCoverThePictureOnce_data();
    void columnsCoverThePictureOnce();
    void bestColumns_data();
    void bestColumns();
    void bestColumnsKeepProportions_data();
    void bestColumnsKeepProportions();
    void degenerate_data();
    void thinPicturesShow_data();
    void thinPicturesShow();
    void degenerate();
};

void TestPrintLayout::countPages_data() {
    QTest::addColumn<int>("nMode");
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<int>("nRows");
    QTest::addColumn<int>("nScale");
    QTest::addColumn<int>("nPages");
    QTest::addColumn<int>("nAcross");
    QTest::addColumn<int>("nDown");
    const QSize tall(1000, 3500);
    QTest::newRow("one sheet") << 0 << tall << 5 << 100 << 1 << 1 << 1;
    QTest::newRow("width, 3.5 heights") << 1 << tall << 1 << 100 << 4 << 1 << 1;
    QTest::newRow("width, exactly 3") << 1 << QSize(500, 1500) << 1 << 100 << 3 << 1 << 1;
    QTest::newRow("width, wide picture") << 1 << QSize(3000, 100) << 1 << 100 << 1 << 1 << 1;
    QTest::newRow("given pages") << 2 << tall << 7 << 100 << 7 << 1 << 1;
    QTest::newRow("scale 100") << 3 << QSize(1500, 2500) << 1 << 100 << 6 << 2 << 3;
    QTest::newRow("scale 200") << 3 << QSize(1500, 2500) << 1 << 200 << 15 << 3 << 5;
    QTest::newRow("scale 20") << 3 << QSize(1500, 2500) << 1 << 20 << 1 << 1 << 1;
    QTest::newRow("unknown mode") << 9 << tall << 1 << 100 << 1 << 1 << 1;
}

void TestPrintLayout::countPages() {
    QFETCH(int, nMode);
    QFETCH(QSize, sizeSource);
    QFETCH(int, nRows);
    QFETCH(int, nScale);
    const PRINTLAYOUT layout = Layout(nMode, QRect(0, 0, 1000, 1000), sizeSource, nRows, nScale);
    QTEST(layout.nPageCount, "nPages");
    if (nMode == PRINT_FIT_SCALE) {
        QTEST(layout.nScaleColumns, "nAcross");
        QTEST(layout.nScaleRows, "nDown");
    }
}

void TestPrintLayout::pageRects_data() {
    QTest::addColumn<int>("nMode");
    QTest::addColumn<QRect>("rcPrintable");
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<int>("nRows");
    QTest::addColumn<int>("nPage");
    QTest::addColumn<bool>("bDrawn");
    QTest::addColumn<QRect>("rcSource");
    QTest::addColumn<QRect>("rcDest");
    const QRect rcPaper(50, 60, 1000, 2000);
    // Mode 0: the largest rectangle of the picture's shape, centred in the printable area.
    QTest::newRow("0 tall") << 0 << rcPaper << QSize(1000, 4000) << 1 << 1 << true
                            << QRect(0, 0, 1000, 4000) << QRect(50 + 250, 60, 500, 2000);
    QTest::newRow("0 wide") << 0 << rcPaper << QSize(2000, 1000) << 1 << 1 << true
                            << QRect(0, 0, 2000, 1000) << QRect(50, 60 + 750, 1000, 500);
    QTest::newRow("0 same shape") << 0 << rcPaper << QSize(300, 600) << 1 << 1 << true
                                  << QRect(0, 0, 300, 600) << rcPaper;
    QTest::newRow("0 page 2") << 0 << rcPaper << QSize(300, 600) << 1 << 2 << false << QRect()
                              << QRect();
    // Mode 1: 3.5 sheets at full width; the fourth half filled.
    const QRect rcSquare(0, 0, 1000, 1000);
    QTest::newRow("1 first") << 1 << rcSquare << QSize(1000, 3500) << 1 << 1 << true
                             << QRect(0, 0, 1000, 1000) << rcSquare;
    QTest::newRow("1 second") << 1 << rcSquare << QSize(1000, 3500) << 1 << 2 << true
                              << QRect(0, 1000, 1000, 1000) << rcSquare;
    QTest::newRow("1 last half") << 1 << rcSquare << QSize(1000, 3500) << 1 << 4 << true
                                 << QRect(0, 3000, 1000, 500) << QRect(0, 0, 1000, 500);
    QTest::newRow("1 scaled") << 1 << QRect(0, 0, 2000, 2000) << QSize(500, 1750) << 1 << 4 << true
                              << QRect(0, 1500, 500, 250) << QRect(0, 0, 2000, 1000);
    QTest::newRow("1 beyond") << 1 << rcSquare << QSize(1000, 3500) << 1 << 5 << false << QRect()
                              << QRect();
    // Mode 2: a tall picture over 3 sheets is a half-width strip, centred.
    QTest::newRow("2 tall 1") << 2 << rcSquare << QSize(1000, 6000) << 3 << 1 << true
                              << QRect(0, 0, 1000, 2000) << QRect(250, 0, 500, 1000);
    QTest::newRow("2 tall 3") << 2 << rcSquare << QSize(1000, 6000) << 3 << 3 << true
                              << QRect(0, 4000, 1000, 2000) << QRect(250, 0, 500, 1000);
    // A wide picture fills a quarter of the first sheet; the others stay blank.
    QTest::newRow("2 wide 1") << 2 << rcSquare << QSize(4000, 1000) << 3 << 1 << true
                              << QRect(0, 0, 4000, 1000) << QRect(0, 0, 1000, 250);
    QTest::newRow("2 wide 2") << 2 << rcSquare << QSize(4000, 1000) << 3 << 2 << false << QRect()
                              << QRect();
    // Mode 3 at 100 % with a dot the size of a screen pixel: 2 x 3 sheets, row by row.
    QTest::newRow("3 first") << 3 << rcSquare << QSize(1500, 2500) << 1 << 1 << true
                             << QRect(0, 0, 1000, 1000) << rcSquare;
    QTest::newRow("3 right") << 3 << rcSquare << QSize(1500, 2500) << 1 << 2 << true
                             << QRect(1000, 0, 500, 1000) << QRect(0, 0, 500, 1000);
    QTest::newRow("3 last") << 3 << rcSquare << QSize(1500, 2500) << 1 << 6 << true
                            << QRect(1000, 2000, 500, 500) << QRect(0, 0, 500, 500);
}

void TestPrintLayout::pageRects() {
    QFETCH(int, nMode);
    QFETCH(QRect, rcPrintable);
    QFETCH(QSize, sizeSource);
    QFETCH(int, nRows);
    QFETCH(int, nPage);
    const PRINTLAYOUT layout = Layout(nMode, rcPrintable, sizeSource, nRows);
    QRect rcSource, rcDest;
    QTEST(PageRects(layout, nPage, rcSource, rcDest), "bDrawn");
    QFETCH(bool, bDrawn);
    if (!bDrawn)
        return;
    QTEST(rcSource, "rcSource");
    QTEST(rcDest, "rcDest");
    // Without automatic columns a page is its one region.
    const QVector<PRINTSLICE> slices = PageSlices(layout, nPage, false);
    QCOMPARE(slices.size(), 1);
    QCOMPARE(slices[0].rcSource, rcSource);
    QCOMPARE(slices[0].rcDest, rcDest);
}

void TestPrintLayout::scaleModeKeepsScreenSize() {
    // A 600-dpi printer with a 96-dpi screen: every screen pixel is 6.25 dots at 100 %.
    PRINTLAYOUT layout;
    layout.nMode = PRINT_FIT_SCALE;
    layout.nScale = 100;
    layout.nDpiX = layout.nDpiY = 600;
    layout.nScreenPxW = 1920;
    layout.nScreenPxH = 1080;
    layout.nScreenMmW = 508;
    layout.nScreenMmH = 286;
    layout.rcPrintable = QRect(0, 0, 4800, 6600);
    layout.rcSource = QRect(0, 0, 1280, 3000);
    layout.nPageCount = CountPages(layout);
    layout.nFirstPage = 1;
    QCOMPARE(layout.nScaleColumns, 2); // 1280 * 6.25 = 8000 dots across
    QCOMPARE(layout.nScaleRows, 3);    // 3000 * 6.26 = 18768 dots down
    QRect rcSource, rcDest;
    QVERIFY(PageRects(layout, 1, rcSource, rcDest));
    const double dDots = rcDest.width() / double(rcSource.width());
    QVERIFY2(qAbs(dDots - 6.25) < 0.02, qPrintable(QString::number(dDots)));
}

void TestPrintLayout::columns_data() {
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<QVector<QRect>>("sources");
    QTest::addColumn<QVector<QRect>>("dests");
    // Printable 1000 x 1000. Twice the sheet's shape: two columns are chosen, and at a
    // column's width the picture is one column tall, so it all goes in the first.
    QTest::newRow("c/v 2") << QSize(1000, 2000) << QVector<QRect>{QRect(0, 0, 1000, 2000)}
                           << QVector<QRect>{QRect(0, 0, 500, 1000)};
    QTest::newRow("c/v 4") << QSize(1000, 4000)
                           << QVector<QRect>{QRect(0, 0, 1000, 2000), QRect(0, 2000, 1000, 2000)}
                           << QVector<QRect>{QRect(0, 0, 500, 1000), QRect(500, 0, 500, 1000)};
    // Ten sheets tall: three columns are too few, four are taken and the picture ends half
    // way down the third; the fourth stays blank instead of reading past the picture.
    QTest::newRow("n + 1") << QSize(1000, 10000)
                           << QVector<QRect>{QRect(0, 0, 1000, 4000), QRect(0, 4000, 1000, 4000),
                                             QRect(0, 8000, 1000, 2000)}
                           << QVector<QRect>{QRect(0, 0, 250, 1000), QRect(250, 0, 250, 1000),
                                             QRect(500, 0, 250, 500)};
    // A wide picture goes in rows.
    QTest::newRow("wide") << QSize(4000, 1000)
                          << QVector<QRect>{QRect(0, 0, 2000, 1000), QRect(2000, 0, 2000, 1000)}
                          << QVector<QRect>{QRect(0, 0, 1000, 500), QRect(0, 500, 1000, 500)};
    // Too little taller than the sheet for columns: centred as without them.
    QTest::newRow("one column") << QSize(1000, 1500) << QVector<QRect>{QRect(0, 0, 1000, 1500)}
                                << QVector<QRect>{QRect(167, 0, 666, 1000)};
}

void TestPrintLayout::columns() {
    QFETCH(QSize, sizeSource);
    QFETCH(QVector<QRect>, sources);
    QFETCH(QVector<QRect>, dests);
    const QRect rcPrintable(0, 0, 1000, 1000);
    const PRINTLAYOUT layout = Layout(PRINT_FIT_ONE_PAGE, rcPrintable, sizeSource);
    const QVector<PRINTSLICE> slices = PageSlices(layout, 1, true);
    QCOMPARE(slices.size(), sources.size());
    for (int i = 0; i < slices.size(); ++i) {
        QCOMPARE(slices[i].rcSource, sources[i]);
        QCOMPARE(slices[i].rcDest, dests[i]);
    }
    CheckSlices(slices, layout.rcSource, rcPrintable);
}

void TestPrintLayout::paperWidthCoversThePictureOnce_data() {
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<QRect>("rcPrintable");
    // Every sheet shows its rows, in the picture's proportions.
    QTest::addColumn<bool>("bRegular");
    const QRect rcA4(30, 40, 4760, 6814);
    QTest::newRow("1280 x 20000") << QSize(1280, 20000) << rcA4 << true;
    // Rows times sheets pass the range of an int.
    QTest::newRow("130 x 680000") << QSize(130, 680000) << rcA4 << false;
    QTest::newRow("one-pixel paper") << QSize(130, 680000) << QRect(0, 0, 1, 1) << true;
    // More sheets than are ever counted: most show less than a row, the last the rest, squeezed.
    QTest::newRow("one pixel high") << QSize(130, 680000) << QRect(0, 0, 100000, 1) << false;
}

void TestPrintLayout::paperWidthCoversThePictureOnce() {
    QFETCH(QSize, sizeSource);
    QFETCH(QRect, rcPrintable);
    QFETCH(bool, bRegular);
    const PRINTLAYOUT layout = Layout(PRINT_FIT_WIDTH, rcPrintable, sizeSource);
    QVERIFY(layout.nPageCount > 1);
    // Sheet after sheet, the rows follow on from the picture's top to its bottom, each once.
    int nNext = 0;
    for (int nPage = 1; nPage <= layout.nPageCount; ++nPage) {
        const QVector<PRINTSLICE> slices = PageSlices(layout, nPage, false);
        QVERIFY(slices.size() == 1 || (!bRegular && slices.isEmpty()));
        if (slices.isEmpty())
            continue;
        if (bRegular)
            CheckSlices(slices, layout.rcSource, rcPrintable);
        QVERIFY(rcPrintable.contains(slices[0].rcDest));
        QCOMPARE(slices[0].rcSource.top(), nNext);
        QCOMPARE(slices[0].rcSource.width(), sizeSource.width());
        nNext = RectBottom(slices[0].rcSource);
    }
    QCOMPARE(nNext, sizeSource.height());
}

void TestPrintLayout::columnsCoverThePictureOnce_data() {
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<QRect>("rcPrintable");
    const QRect rcA4(30, 40, 4760, 6814);
    for (int nHeight : {1000, 7000, 13000, 20000, 45000, 120000}) {
        QTest::addRow("1280 x %d", nHeight) << QSize(1280, nHeight) << rcA4;
        QTest::addRow("%d x 900", nHeight) << QSize(nHeight, 900) << rcA4;
    }
    QTest::newRow("landscape paper") << QSize(1280, 20000) << QRect(0, 0, 6814, 4760);
    // Found by fuzzing: more columns than the paper had pixels, and the last one's rows dropped.
    QTest::newRow("one-pixel paper") << QSize(14144, 1) << QRect(0, 0, 1, 1);
}

void TestPrintLayout::columnsCoverThePictureOnce() {
    QFETCH(QSize, sizeSource);
    QFETCH(QRect, rcPrintable);
    const PRINTLAYOUT layout = Layout(PRINT_FIT_ONE_PAGE, rcPrintable, sizeSource);
    const QVector<PRINTSLICE> slices = PageSlices(layout, 1, true);
    QVERIFY(!slices.isEmpty());
    CheckSlices(slices, layout.rcSource, rcPrintable);
    // Consecutive slices, from the picture's start to its end, each pixel once.
    const bool bTall = slices[0].rcSource.width() == sizeSource.width();
    int nNext = 0;
    for (const PRINTSLICE& slice : slices) {
        QCOMPARE(bTall ? slice.rcSource.top() : slice.rcSource.left(), nNext);
        nNext = bTall ? RectBottom(slice.rcSource) : RectRight(slice.rcSource);
    }
    QCOMPARE(nNext, bTall ? sizeSource.height() : sizeSource.width());
}

void TestPrintLayout::bestColumns_data() {
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<int>("nPages");
    QTest::addColumn<int>("nPage");
    QTest::addColumn<QVector<QRect>>("sources");
    QTest::addColumn<QVector<QRect>>("dests");
    // Four sheet heights on one sheet: two columns waste nothing.
    QTest::newRow("two columns") << QSize(1000, 4000) << 1 << 1
                                 << QVector<QRect>{QRect(0, 0, 1000, 2000),
                                                   QRect(0, 2000, 1000, 2000)}
                                 << QVector<QRect>{QRect(0, 0, 500, 1000),
                                                   QRect(500, 0, 500, 1000)};
    QTest::newRow("second sheet") << QSize(1000, 8000) << 2 << 2
                                  << QVector<QRect>{QRect(0, 4000, 1000, 2000),
                                                    QRect(0, 6000, 1000, 2000)}
                                  << QVector<QRect>{QRect(0, 0, 500, 1000),
                                                    QRect(500, 0, 500, 1000)};
    // Half as wide as the sheet's shape: one column fills the height at half the column's
    // width, drawn centred at that width rather than stretched across.
    QTest::newRow("fills the height")
        << QSize(500, 1000) << 1 << 1 << QVector<QRect>{QRect(0, 0, 500, 1000)}
        << QVector<QRect>{QRect(250, 0, 500, 1000)};
}

void TestPrintLayout::bestColumns() {
    QFETCH(QSize, sizeSource);
    QFETCH(int, nPages);
    QFETCH(int, nPage);
    QFETCH(QVector<QRect>, sources);
    QFETCH(QVector<QRect>, dests);
    const QRect rcPrintable(0, 0, 1000, 1000);
    const PRINTLAYOUT layout = Layout(PRINT_FIT_PAGES, rcPrintable, sizeSource, nPages);
    QCOMPARE(layout.nPageCount, nPages);
    const QVector<PRINTSLICE> slices = PageSlices(layout, nPage, true);
    QCOMPARE(slices.size(), sources.size());
    for (int i = 0; i < slices.size(); ++i) {
        QCOMPARE(slices[i].rcSource, sources[i]);
        QCOMPARE(slices[i].rcDest, dests[i]);
    }
}

void TestPrintLayout::bestColumnsKeepProportions_data() {
    QTest::addColumn<QSize>("sizeSource");
    QTest::addColumn<int>("nPages");
    QTest::newRow("tall, 1") << QSize(1280, 20000) << 1;
    QTest::newRow("tall, 3") << QSize(1280, 20000) << 3;
    QTest::newRow("tall, 40") << QSize(1280, 20000) << 40;
    QTest::newRow("narrow") << QSize(300, 1000) << 2;
    QTest::newRow("wide") << QSize(8000, 600) << 2;
}

void TestPrintLayout::bestColumnsKeepProportions() {
    QFETCH(QSize, sizeSource);
    QFETCH(int, nPages);
    const QRect rcPrintable(30, 40, 4760, 6814);
    const PRINTLAYOUT layout = Layout(PRINT_FIT_PAGES, rcPrintable, sizeSource, nPages);
    int nNext = 0;
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        const QVector<PRINTSLICE> slices = PageSlices(layout, nPage, true);
        CheckSlices(slices, layout.rcSource, rcPrintable);
        for (const PRINTSLICE& slice : slices) {
            QCOMPARE(slice.rcSource.top(), nNext);
            nNext = RectBottom(slice.rcSource);
        }
    }
    QCOMPARE(nNext, sizeSource.height());
}

void TestPrintLayout::degenerate_data() {
    QTest::addColumn<int>("nMode");
    QTest::addColumn<QRect>("rcPrintable");
    QTest::addColumn<QSize>("sizeSource");
    for (int nMode = 0; nMode <= 3; ++nMode) {
        QTest::addRow("%d, no picture", nMode) << nMode << QRect(0, 0, 1000, 1000) << QSize();
        QTest::addRow("%d, no paper", nMode) << nMode << QRect() << QSize(100, 100);
        QTest::addRow("%d, one row", nMode) << nMode << QRect(0, 0, 1000, 1000) << QSize(100, 1);
    }
}

void TestPrintLayout::degenerate() {
    QFETCH(int, nMode);
    QFETCH(QRect, rcPrintable);
    QFETCH(QSize, sizeSource);
    const PRINTLAYOUT layout = Layout(nMode, rcPrintable, sizeSource, 3);
    QVERIFY(layout.nPageCount >= 1);
    for (int nPage = 1; nPage <= layout.nPageCount; ++nPage) {
        for (bool bColumns : {false, true})
            CheckSlices(PageSlices(layout, nPage, bColumns), layout.rcSource, rcPrintable);
    }
}

void TestPrintLayout::thinPicturesShow_data() {
    QTest::addColumn<int>("nMode");
    QTest::addColumn<QSize>("sizeSource");
    // A one-sheet page printed nothing of these (found by fuzzing, like the best columns').
    for (int nMode = 0; nMode <= 1; ++nMode) {
        QTest::addRow("%d, one long row", nMode) << nMode << QSize(20000, 1);
        QTest::addRow("%d, one long column", nMode) << nMode << QSize(1, 2000000);
    }
}

void TestPrintLayout::thinPicturesShow() {
    QFETCH(int, nMode);
    QFETCH(QSize, sizeSource);
    const QRect rcPrintable(30, 40, 4760, 6814);
    const PRINTLAYOUT layout = Layout(nMode, rcPrintable, sizeSource, 3);
    // Squeezed to a pixel if need be, but on the sheet and from the picture.
    for (bool bColumns : {false, true}) {
        bool bShown = false;
        for (int nPage = 1; nPage <= qMin(layout.nPageCount, 20); ++nPage) {
            for (const PRINTSLICE& slice : PageSlices(layout, nPage, bColumns)) {
                QVERIFY(layout.rcSource.contains(slice.rcSource));
                QVERIFY(rcPrintable.contains(slice.rcDest));
                bShown = bShown || !slice.rcDest.isEmpty();
            }
        }
        QVERIFY2(bShown, bColumns ? "columns" : "plain");
    }
}

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_print_layout.moc"
