// A page opened in bands: what is shown and allowed while its rows arrive, the end of a load
// (whole or bad), stopping it, and the cache of recently shown pictures.
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "page/CDisplayLevels.h"
#include "page/CPageCache.h"
#include "page/CPageLoader.h"
#include "page/CSBImage.h"
#include "page_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 3000;
const QRgb kPlaceholder = qRgb(236, 236, 236);
const QRgb kGrey = qRgb(128, 128, 128);

bool Enabled(CAllView& view, int nID) {
    CCmdUI cmdUI(nID);
    return view.OnUpdate(nID, cmdUI) && cmdUI.m_bEnabled;
}

QByteArray ReadFile(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Holds the decoding after its first band until released (or a long time has passed). Made
// after the page, so that it lets the decoding go before the page waits for it.
struct BandHold {
    BandHold() {
        CPageLoader::SetBandSeam([pRelease = m_pRelease](int nRows) {
            if (nRows <= CPageLoader::BAND_ROWS)
                pRelease->tryAcquire(1, 20000);
        });
    }
    ~BandHold() { Release(); }
    void Release() { m_pRelease->release(1); }
    std::shared_ptr<QSemaphore> m_pRelease = std::make_shared<QSemaphore>();
};

QByteArray ProgressiveJpeg(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    writer.write(picture);
    return bytes;
}

// A CMYK JPEG as image programs write them (Adobe marker, inverted values): bands of colour that
// change down the page.
QByteArray CmykJpeg(int nWidth, int nHeight) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&info, &pOut, &nOut);
    info.image_width = JDIMENSION(nWidth);
    info.image_height = JDIMENSION(nHeight);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(nWidth) * 4);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < nWidth; ++x) {
            JSAMPLE* p = &row[size_t(x) * 4];
            p[0] = JSAMPLE(255 - (x * 255 / nWidth));
            p[1] = JSAMPLE(255 - ((y / 8) % 256));
            p[2] = JSAMPLE(128 + (y * 127 / nHeight));
            p[3] = JSAMPLE(200 + (x % 56));
        }
        JSAMPROW pRow = row.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(pOut), qsizetype(nOut));
    jpeg_destroy_compress(&info);
    free(pOut);
    return bytes;
}

} // namespace

class TestPageLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        QVERIFY(m_dir.isValid());
        m_strTall = m_dir.filePath("Main.jpg");
        QVERIFY(WritePicture(MakePatternPicture(kWidth, kHeight), m_strTall));
    }
    void init() { CPrompt::ClearLog(); }
    void cleanup() { CPageLoader::SetBandSeam({}); }

    // The top is painted while the rest is held back; only looking and zooming are possible
    // until the last band is in, and then everything is.
    void topShownBeforeLastBand() {
        PagePair pair;
        BandHold hold;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QSignalSpy panes(pair.pView.get(), &CAllView::showPaneValue);
        // What the size pane shows now: the last word of the view on it, shown or cleared.
        QSize sizePane;
        connect(pair.pView.get(), &CAllView::showPaneValue, this,
                [&sizePane](int nID, int a, int b) {
                    if (nID == ID_PANE_PICTURE_SIZE)
                        sizePane = QSize(a, b);
                });
        connect(pair.pView.get(), &CAllView::clearPane, this, [&sizePane](int nID) {
            if (nID == ID_PANE_PICTURE_SIZE)
                sizePane = QSize();
        });
        QVERIFY(pair.Begin(m_strTall));
        CSBImage& image = *pair.pImage;
        // The status bar has the size at once.
        QVERIFY(std::any_of(panes.begin(), panes.end(), [](const QList<QVariant>& args) {
            return args.at(0).toInt() == ID_PANE_PICTURE_SIZE && args.at(1).toInt() == kWidth &&
                   args.at(2).toInt() == kHeight;
        }));
        CAllView& view = *pair.pView;
        QTRY_VERIFY(image.RowsReady() >= CPageLoader::BAND_ROWS);
        const int nReady = image.RowsReady();
        QVERIFY(nReady < kHeight);
        QVERIFY(image.IsLoading());
        // The final size at once: extent, scroll range, zoom.
        QCOMPARE(view.m_sizeExtent, QSize(kWidth, kHeight));
        QCOMPARE(image.Zoom(), 100);
        QVERIFY(view.verticalScrollBar()->maximum() > 0);
        QCOMPARE(sizePane, QSize(kWidth, kHeight));
        // Shown, not loaded.
        QCOMPARE(image.IsReady(), 1);
        QVERIFY(!image.Picture());
        for (int nID : {ID_TOOL_PEN, ID_TOOL_ARROW, ID_TOOL_TEXTBOX, ID_TOOL_SELECT,
                        ID_RANGE_SELECT, ID_CUTOUT})
            QVERIFY2(!Enabled(view, nID), qPrintable(QString::number(nID)));
        for (int nID : {ID_ZOOM_FIT, ID_ZOOM_100, ID_ZOOM_IN, ID_ZOOM_OUT})
            QVERIFY2(Enabled(view, nID), qPrintable(QString::number(nID)));

        QImage shown;
        view.RenderClient(shown);
        QCOMPARE(shown.pixel(kWidth / 2, nReady + 10), kPlaceholder);
        QCOMPARE(shown.pixel(kWidth / 2, 790), kPlaceholder);
        QCOMPARE(shown.pixel(kWidth + 10, 10), kGrey);

        // Fitting works with the final size; the rows not there stay a placeholder.
        view.FitZoom();
        QVERIFY(view.m_sizeExtent.height() < kHeight / 2);
        QImage fitted;
        view.RenderClient(fitted);
        QCOMPARE(fitted.pixel(2, 700), kPlaceholder);
        view.SetZoom(100);

        hold.Release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!image.IsLoading());
        QVERIFY(image.Picture());
        QCOMPARE(image.RowsReady(), kHeight);
        QVERIFY(Enabled(view, ID_TOOL_PEN));
        QVERIFY(Enabled(view, ID_RANGE_SELECT));
        // What was shown early is what the page holds; the rest is there now.
        const QImage picture = *image.Picture();
        QCOMPARE(shown.copy(0, 0, kWidth, nReady), picture.copy(0, 0, kWidth, nReady));
        QImage whole;
        view.RenderClient(whole);
        QCOMPARE(whole.copy(0, 0, kWidth, 800), picture.copy(0, 0, kWidth, 800));
        QVERIFY(CPrompt::Log().isEmpty());
    }

    // A shrunk view of a page still arriving averages from levels made band by band; when the
    // last band is in they are whole, with no build of their own.
    void levelsFollowBands() {
        PagePair pair;
        BandHold hold;
        QVERIFY(pair.Begin(m_strTall));
        CAllView& view = *pair.pView;
        QTRY_VERIFY(view.DisplayLevels().RowsMade() >= CPageLoader::BAND_ROWS);
        QVERIFY(pair.pImage->IsLoading());
        view.SetZoom(25);
        QImage early;
        view.RenderClient(early);
        const int nRows = CPageLoader::BAND_ROWS * 25 / 100;
        QCOMPARE(early.pixel(kWidth / 8, nRows + 20), kPlaceholder);

        hold.Release();
        QTRY_VERIFY(!pair.pImage->IsLoading());
        QImage late;
        view.RenderClient(late);
        QVERIFY(!view.DisplayLevels().IsBuilding());
        QVERIFY(view.DisplayLevels().IsCurrent(*pair.pImage->Display()));
        QCOMPARE(view.DisplayLevels().RowsMade(), kHeight);
        // Averaged alike early and late (a sampled shrink would differ on this pattern).
        QCOMPARE(early.copy(0, 0, kWidth / 4, nRows), late.copy(0, 0, kWidth / 4, nRows));
        CDisplayLevels fresh;
        fresh.Build(*pair.pImage->Display(), pair.pImage->DisplayGeneration());
        fresh.WaitForBuild();
        for (int n = 1; n <= CDisplayLevels::LEVEL_COUNT; ++n)
            QCOMPARE(view.DisplayLevels().Level(n), fresh.Level(n));
    }

    // Presses while the rows arrive draw nothing: the page is only looked at.
    void noDrawingWhileArriving() {
        PagePair pair;
        BandHold hold;
        QVERIFY(pair.Begin(m_strTall));
        QTRY_VERIFY(pair.pImage->RowsReady() > 0);
        pair.pImage->SetTool(TOOL_PEN); // as if chosen before the load began
        MouseDrag(pair.pView->viewport(), {QPoint(10, 10), QPoint(60, 30), QPoint(90, 40)});
        QVERIFY(pair.pImage->Shapes().empty());
        QVERIFY(!pair.pImage->UndoPosition());
    }

    // A picture cut short in its lower half shows its top while it arrives and keeps it: the
    // rows the file did not hold are the placeholder grey, the page can be drawn on, and it is
    // no bad picture (no message: the document tells it in the status bar).
    void truncatedShowsWhatItHolds() {
        const QString strPath = m_dir.filePath("cut/Main.jpg");
        QVERIFY(QDir().mkpath(m_dir.filePath("cut")));
        const QByteArray whole = ReadFile(m_strTall);
        QVERIFY(WriteFile(strPath, whole.left(whole.size() * 3 / 5)));
        PagePair pair;
        BandHold hold;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QTRY_VERIFY(pair.pImage->RowsReady() > 0);
        QImage shown;
        pair.pView->RenderClient(shown);
        const QImage expected = MakePatternPicture(kWidth, kHeight);
        const auto near = [](QRgb got, QRgb want) {
            return qAbs(qRed(got) - qRed(want)) < 12 && qAbs(qGreen(got) - qGreen(want)) < 12;
        };
        QVERIFY(near(shown.pixel(20, 10), expected.pixel(20, 10)));

        hold.Release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(CPrompt::Log().isEmpty());
        CSBImage& image = *pair.pImage;
        QVERIFY(image.IsCutShort());
        QVERIFY(image.Picture());
        QCOMPARE(image.Picture()->size(), QSize(kWidth, kHeight));
        QCOMPARE(image.RowsReady(), kHeight);
        // The rows the file held, then grey to the bottom: about three fifths of the page.
        const QImage& picture = *image.Picture();
        int nHeld = 0;
        while (nHeld < kHeight && picture.pixel(kWidth / 2, nHeld) != kPlaceholder)
            ++nHeld;
        QVERIFY2(nHeld > kHeight / 3 && nHeld < kHeight * 4 / 5,
                 qPrintable(QString::number(nHeld)));
        for (int y : {0, nHeld / 2, nHeld - 1})
            QVERIFY2(near(picture.pixel(kWidth / 3, y), expected.pixel(kWidth / 3, y)),
                     qPrintable(QString::number(y)));
        QCOMPARE(
            picture.copy(0, nHeld, kWidth, kHeight - nHeld).convertToFormat(QImage::Format_RGB32),
            [&] {
                QImage grey(kWidth, kHeight - nHeld, QImage::Format_RGB32);
                grey.fill(kPlaceholder);
                return grey;
            }());
        QVERIFY(Enabled(*pair.pView, ID_TOOL_PEN));
        QCOMPARE(pair.pView->m_sizeExtent, QSize(kWidth, kHeight));
        // The shown rows are the picture's; what is saved is whole (and no longer cut short).
        QVERIFY(image.SavePicture());
        QVERIFY(!image.IsCutShort());
        const QImage saved(strPath);
        QCOMPARE(saved.size(), QSize(kWidth, kHeight));
        QVERIFY(near(saved.pixel(kWidth / 2, kHeight - 5), kPlaceholder));
    }

    // A tall progressive picture cut in or between its scans has had every row in its first
    // scans: all of it is shown, short of detail, and it is known to be cut short.
    void progressiveCutShowsEveryRow_data() {
        QTest::addColumn<bool>("bBetween");
        QTest::newRow("cut in a scan") << false;
        QTest::newRow("cut between scans") << true;
    }
    void progressiveCutShowsEveryRow() {
        QFETCH(bool, bBetween);
        const QByteArray progressive = ProgressiveJpeg(MakePatternPicture(kWidth, kHeight));
        const QByteArray sos("\xFF\xDA", 2), dht("\xFF\xC4", 2);
        const int nLastSos = progressive.lastIndexOf(sos);
        const int nLastDht = progressive.lastIndexOf(dht, nLastSos);
        const int nBetween =
            nLastDht > progressive.lastIndexOf(sos, nLastSos - 1) ? nLastDht : nLastSos;
        QVERIFY(nBetween > 0);
        const int nCut = bBetween ? nBetween : (nLastSos + progressive.size()) / 2;
        const QString strPath = m_dir.filePath("progressive/Main.jpg");
        QVERIFY(QDir().mkpath(m_dir.filePath("progressive")));
        QVERIFY(WriteFile(strPath, progressive.left(nCut)));
        PagePair pair;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(pair.pImage->IsCutShort());
        QVERIFY(CPrompt::Log().isEmpty());
        const QImage& picture = *pair.pImage->Picture();
        const QImage expected = MakePatternPicture(kWidth, kHeight);
        for (int y : {5, kHeight / 2, kHeight - 5}) {
            const QRgb got = picture.pixel(kWidth / 2, y), want = expected.pixel(kWidth / 2, y);
            QVERIFY2(qAbs(qRed(got) - qRed(want)) < 40 && qAbs(qGreen(got) - qGreen(want)) < 40,
                     qPrintable(QString::number(y)));
        }
    }

    // A CMYK picture comes in bands as any other (the top is shown while the rest is held
    // back), converted as Qt's own reader converts it.
    void cmykComesInBands() {
        const QString strPath = m_dir.filePath("cmyk/Main.jpg");
        QVERIFY(QDir().mkpath(m_dir.filePath("cmyk")));
        QVERIFY(WriteFile(strPath, CmykJpeg(kWidth, kHeight)));
        PagePair pair;
        BandHold hold;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QTRY_VERIFY(pair.pImage->RowsReady() >= CPageLoader::BAND_ROWS);
        QVERIFY(pair.pImage->RowsReady() < kHeight);
        QVERIFY(pair.pImage->IsLoading());
        hold.Release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!pair.pImage->IsCutShort());
        const QImage byQt = QImage(strPath).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(byQt.size(), QSize(kWidth, kHeight));
        const QImage& picture = *pair.pImage->Picture();
        int nWorst = 0;
        for (int y = 0; y < kHeight; y += 7)
            for (int x = 0; x < kWidth; x += 5) {
                const QRgb a = picture.pixel(x, y), b = byQt.pixel(x, y);
                nWorst = std::max({nWorst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                   qAbs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(nWorst <= 2, qPrintable(QString::number(nWorst)));
        // Not one flat colour: the conversion follows the picture.
        QVERIFY(picture.pixel(10, 10) != picture.pixel(kWidth - 10, kHeight - 10));
    }

    // A progressive picture is read whole before its first row: the load tells how far the
    // reading is meanwhile, and leaving the page stops it there.
    void progressiveTellsReading_data() {
        QTest::addColumn<bool>("bLeave");
        QTest::newRow("read to the end") << false;
        QTest::newRow("left while reading") << true;
    }
    void progressiveTellsReading() {
        QFETCH(bool, bLeave);
        const QString strPath = m_dir.filePath("progressive-whole/Main.jpg");
        QVERIFY(QDir().mkpath(m_dir.filePath("progressive-whole")));
        QVERIFY(WriteFile(strPath, ProgressiveJpeg(MakePatternPicture(kWidth, kHeight))));
        const auto pRelease = std::make_shared<QSemaphore>();
        const auto pReads = std::make_shared<std::atomic<int>>(0);
        CPageLoader::SetBandSeam([pRelease, pReads](int nRows) {
            if (nRows == 0 && pReads->fetch_add(1) == 0)
                pRelease->tryAcquire(1, 20000); // held at its first report of reading
        });
        PagePair pair;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QTRY_VERIFY(pair.pImage->LoadPermille() > 0);
        QCOMPARE(pair.pImage->RowsReady(), 0);
        QVERIFY(pair.pImage->LoadPermille() < 1000);
        if (bLeave) {
            // Let go from another thread while the page waits for its decoding to stop.
            std::thread release([pRelease] {
                QThread::msleep(50);
                pRelease->release(1);
            });
            pair.pImage.reset();
            release.join();
            QCOMPARE(CPageLoader::RunningCount(), 0);
            const int nReads = pReads->load();
            QCoreApplication::processEvents();
            QCOMPARE(pReads->load(), nReads);
            QVERIFY2(nReads <= 3, qPrintable(QString::number(nReads))); // stopped in its reading
            return;
        }
        pRelease->release(1);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY2(pReads->load() > 20, qPrintable(QString::number(pReads->load())));
        QCOMPARE(pair.pImage->LoadPermille(), 1000);
        QCOMPARE(*pair.pImage->Picture(), QImage(strPath).convertToFormat(QImage::Format_RGB32));
    }

    // Leaving a page while it arrives (a page switch destroys it, a reload replaces it) stops
    // its decoding at once: no band after, nothing left running.
    void leavingStopsDecoding_data() {
        QTest::addColumn<bool>("bDestroy");
        QTest::newRow("page destroyed") << true;
        QTest::newRow("page reloaded") << false;
    }
    void leavingStopsDecoding() {
        QFETCH(bool, bDestroy);
        std::atomic<int> nBands{0};
        CPageLoader::SetBandSeam([&nBands](int) {
            ++nBands;
            QThread::msleep(5); // slower than a real page, so there is a middle to stop in
        });
        PagePair pair;
        QVERIFY(pair.Begin(m_strTall));
        QTRY_VERIFY(nBands.load() >= 2);
        if (bDestroy) {
            pair.pImage.reset();
        } else {
            pair.pImage->SetPath(m_dir.filePath("none.jpg"));
            QVERIFY(!pair.pImage->BeginLoad());
        }
        const int nAtStop = nBands.load();
        QCOMPARE(CPageLoader::RunningCount(), 0);
        QVERIFY(nAtStop < (kHeight + CPageLoader::BAND_ROWS - 1) / CPageLoader::BAND_ROWS);
        QCoreApplication::processEvents();
        QCOMPARE(nBands.load(), nAtStop);
        if (!bDestroy) {
            QCOMPARE(pair.pImage->Display(), nullptr);
            QVERIFY(!pair.pImage->IsLoading());
        }
    }

    // A page of about a screen, and a picture not decoded in bands (BMP), are whole when
    // BeginLoad returns.
    void smallPagesComeWhole_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QSize>("size");
        QTest::newRow("bmp") << "Main.bmp" << QSize(40, 30);
        QTest::newRow("jpeg of a screen") << "Main.jpg" << QSize(300, CSBImage::WHOLE_AT_ONCE_ROWS);
    }
    void smallPagesComeWhole() {
        QFETCH(QString, fileName);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(fileName);
        QVERIFY(WritePicture(MakePatternPicture(size.width(), size.height()), strPath));
        PagePair pair;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!pair.pImage->IsLoading());
        QVERIFY(pair.pImage->Picture());
        QCOMPARE(pair.pImage->Picture()->size(), size);
        QVERIFY(Enabled(*pair.pView, ID_TOOL_PEN));
        if (fileName.endsWith(QLatin1String(".bmp")))
            QCOMPARE(*pair.pImage->Picture(), MakePatternPicture(size.width(), size.height()));
    }

    // The cache gives a picture back only for the file as it was, moves it out (never shares
    // it), and keeps within its bounds.
    void cacheStamps_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("bHit");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("rewritten, other size") << "size" << false;
        QTest::newRow("same size, later time") << "time" << false;
        QTest::newRow("replaced by another file") << "replace" << false;
        QTest::newRow("removed") << "remove" << false;
    }
    void cacheStamps() {
        QFETCH(QString, change);
        QFETCH(bool, bHit);
        QTemporaryDir dir;
        const QString strPath = dir.filePath("Main.jpg");
        QVERIFY(WriteFile(strPath, QByteArray(100, 'a')));
        CPageCache cache;
        const QImage picture = MakePatternPicture(20, 10);
        cache.Put(strPath, CPageCache::StampOf(strPath), picture.copy());
        if (change == QLatin1String("size")) {
            QVERIFY(WriteFile(strPath, QByteArray(101, 'a')));
        } else if (change == QLatin1String("time")) {
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                     QFileDevice::FileModificationTime));
        } else if (change == QLatin1String("replace")) {
            const QString strOther = dir.filePath("other.jpg");
            QVERIFY(WriteFile(strOther, QByteArray(100, 'a')));
            QVERIFY(QFile::remove(strPath));
            QVERIFY(QFile::rename(strOther, strPath));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(strPath));
        }
        QImage taken;
        CPageCache::Stamp stamp;
        QCOMPARE(cache.Take(strPath, taken, stamp), bHit);
        QCOMPARE(taken.isNull(), !bHit);
        if (bHit) {
            QCOMPARE(taken, picture);
            QVERIFY(taken.isDetached());
        }
        // Taken or stale, the entry is gone.
        QCOMPARE(cache.Count(), 0);
        QVERIFY(!cache.Take(strPath, taken, stamp) || !bHit);
    }

    void cacheBounds() {
        QTemporaryDir dir;
        const QImage picture(100, 100, QImage::Format_RGB32); // 40,000 bytes
        const auto put = [&dir, &picture](CPageCache& cache, int n) {
            const QString strPath = dir.filePath(QStringLiteral("%1.jpg").arg(n));
            WriteFile(strPath, QByteArray(10, 'x'));
            cache.Put(strPath, CPageCache::StampOf(strPath), picture.copy());
        };
        CPageCache byEntries(qint64(1) << 30, 3);
        for (int n = 0; n < 5; ++n)
            put(byEntries, n);
        QCOMPARE(byEntries.Count(), 3);
        QImage taken;
        CPageCache::Stamp stamp;
        QVERIFY(!byEntries.Take(dir.filePath("0.jpg"), taken, stamp)); // the oldest went
        QVERIFY(byEntries.Take(dir.filePath("4.jpg"), taken, stamp));

        CPageCache byBytes(100000, 10);
        for (int n = 0; n < 5; ++n)
            put(byBytes, n);
        QCOMPARE(byBytes.Count(), 2);
        QVERIFY(byBytes.Bytes() <= 100000);
        CPageCache tooSmall(1000, 10);
        put(tooSmall, 0);
        QCOMPARE(tooSmall.Count(), 0);
    }

    // A page left unchanged goes to the cache and comes back without a decoding; one with
    // range edits or an unfinished load does not.
    void pageUsesCache() {
        std::atomic<int> nBands{0};
        CPageLoader::SetBandSeam([&nBands](int) { ++nBands; });
        CPageCache cache;
        QImage first;
        {
            CSBImage image;
            image.SetCache(&cache);
            image.SetPath(m_strTall);
            QVERIFY(image.LoadPicture());
            first = image.Picture()->copy();
        }
        QVERIFY(nBands.load() > 0);
        QCOMPARE(cache.Count(), 1);
        nBands = 0;
        {
            CSBImage image;
            image.SetCache(&cache);
            image.SetPath(m_strTall);
            QVERIFY(image.LoadPicture());
            QCOMPARE(nBands.load(), 0);
            QCOMPARE(*image.Picture(), first);
            // An erase changes the display: this page is not the file any more.
            image.SetTool(TOOL_RANGE);
            image.SetSelectionRect(QRect(0, 0, 20, 20));
            image.EraseRange();
        }
        QCOMPARE(cache.Count(), 0);
        {
            CSBImage image;
            image.SetCache(&cache);
            image.SetPath(m_strTall);
            QVERIFY(image.BeginLoad());
        } // gone before its rows were all there
        QCOMPARE(cache.Count(), 0);
    }

private:
    QTemporaryDir m_dir;
    QString m_strTall;
};

QTEST_MAIN(TestPageLoad)
#include "tst_pageload.moc"
