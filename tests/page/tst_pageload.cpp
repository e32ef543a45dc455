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

    // A picture cut short in its lower half shows its top, then says why it went.
    void truncatedShowsTopThenMessage() {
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
        // The top is the picture (through JPEG: close, not equal).
        const QRgb got = shown.pixel(20, 10), want = expected.pixel(20, 10);
        QVERIFY(qAbs(qRed(got) - qRed(want)) < 12 && qAbs(qGreen(got) - qGreen(want)) < 12);
        QVERIFY(CPrompt::Log().isEmpty());

        hold.Release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(CPrompt::Log().size(), 1);
        QVERIFY(
            CPrompt::Log().first().startsWith(QStringLiteral("画像を読み込むことができません。")));
        QVERIFY(CPrompt::Log().first().contains(QStringLiteral("cut")));
        // Empty as any bad picture: nothing to draw on, save or zoom.
        QVERIFY(!pair.pImage->Picture());
        QCOMPARE(pair.pImage->Display(), nullptr);
        QCOMPARE(pair.pImage->IsReady(), 0);
        QCOMPARE(pair.pView->m_sizeExtent, QSize(0, 0));
        QVERIFY(!Enabled(*pair.pView, ID_ZOOM_FIT));
        QVERIFY(!pair.pImage->SavePicture());
        QImage after;
        pair.pView->RenderClient(after);
        QCOMPARE(after.pixel(20, 10), kGrey);
    }

    // A tall progressive picture cut just before its last scan ends cleanly for the decoder,
    // but short of detail: refused like any cut picture, not shown blurred.
    void progressiveCutBetweenScans() {
        QByteArray progressive;
        QBuffer buffer(&progressive);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(MakePatternPicture(kWidth, kHeight)));
        const QByteArray sos("\xFF\xDA", 2), dht("\xFF\xC4", 2);
        const int nLastSos = progressive.lastIndexOf(sos);
        const int nLastDht = progressive.lastIndexOf(dht, nLastSos);
        const int nBetween =
            nLastDht > progressive.lastIndexOf(sos, nLastSos - 1) ? nLastDht : nLastSos;
        QVERIFY(nBetween > 0);
        const QString strPath = m_dir.filePath("progressive/Main.jpg");
        QVERIFY(QDir().mkpath(m_dir.filePath("progressive")));
        QVERIFY(WriteFile(strPath, progressive.left(nBetween)));
        PagePair pair;
        QSignalSpy finished(pair.pImage.get(), &CSBImage::loadFinished);
        QVERIFY(pair.Begin(strPath));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(!pair.pImage->Picture());
        QCOMPARE(CPrompt::Log().size(), 1);
        QVERIFY(
            CPrompt::Log().first().startsWith(QStringLiteral("画像を読み込むことができません。")));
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
