// The images tab: which files are pictures and in which order, the thumbnail and photo
// arithmetic, the two lists with their loaders, keys and file commands, and the view's modes.

#include "images_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"
#include "tabs/CDetailList.h"
#include "tabs/CImageArea.h"
#include "tabs/CImageListModel.h"
#include "tabs/CImageLoader.h"
#include "tabs/CImagesView.h"
#include "tabs/CThumbnailCtrl.h"
#include "tabs/ImageFiles.h"
#include "tabs/ImageViewSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Makes every CPrompt question return the same button whatever its text or offered buttons; init
// sets Yes and cleanup removes the answerer, so a test that changes it need not restore it.
void AnswerAll(QMessageBox::StandardButton answer) {
    CPrompt::SetAnswerer([answer](const QString&, QMessageBox::StandardButtons) { return answer; });
}

// A valid grey JPEG written a row at a time, so that no picture of its size is ever held.
bool WriteGreyJpeg(const QString& strPath, int nWidth, int nHeight, int nGrey) {
    // QFile::encodeName gives fopen the file system's encoding of the path, so non-ASCII names
    // work.
    FILE* pFile = std::fopen(QFile::encodeName(strPath).constData(), "wb");
    if (!pFile)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg's standard error manager is used; on a fatal error its default handler exits the
    // process rather than returning here.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, pFile);
    info.image_width = JDIMENSION(nWidth);
    info.image_height = JDIMENSION(nHeight);
    // The component count and colour space must be set before jpeg_set_defaults, which picks its
    // defaults from in_color_space.
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 50, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row of nGrey samples is reused for every scanline, so a 10000 x 10000 picture needs only
    // 10000 bytes of samples.
    std::vector<JSAMPLE> row(static_cast<size_t>(nWidth), static_cast<JSAMPLE>(nGrey));
    // jpeg_write_scanlines advances next_scanline by the rows it accepted, so the loop ends after
    // image_height rows.
    while (info.next_scanline < info.image_height) {
        JSAMPROW pRow = row.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // fclose's result counts too, so a failed final flush reports failure.
    return std::fclose(pFile) == 0;
}

// Catches what the desktop would be asked to open.
class COpenCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the handler, in the order it arrived.
    QList<QUrl> m_urls;
public slots:
    // The slot name matches the "open" given to QDesktopServices::setUrlHandler, which then calls
    // it with the URL instead of launching a program.
    void open(const QUrl& url) { m_urls.append(url); }
};

// A scrap's images view on a settings record of its own, shown at a fixed size.
struct CViewHarness {
    // m_settings carries the mode (0 thumbnails, 1 photo, 2 details in these tests) and is handed
    // to the view before the folder is set and the view shown.
    explicit CViewHarness(const QString& strScrap, int nMode = 0) {
        m_settings.ViewMode = nMode;
        m_view.SetSettings(&m_settings);
        m_view.resize(800, 600);
        m_view.SetImageFolder(strScrap);
        m_view.show();
        // An in-place editor closes when its window loses the focus.
        QApplication::setActiveWindow(&m_view);
        // m_bActive records whether activation succeeded; the rename tests check it before opening
        // an editor.
        m_bActive = QTest::qWaitForWindowActive(&m_view);
    }
    // Waits up to 20 seconds for the list's loader to finish; false means it was still loading.
    bool WaitLoaded(CImageListCtrl* pList) {
        return QTest::qWaitFor([pList] { return !pList->IsLoading(); }, 20000);
    }
    // Clicks the centre of row nRow's cell on the viewport, the widget where item views receive
    // mouse events.
    void Click(CImageListCtrl* pList, int nRow, Qt::MouseButton button = Qt::LeftButton) {
        QAbstractItemView* pView = pList->GetItemView();
        const QRect rc = pView->visualRect(pList->GetModel()->index(nRow, 0));
        QTest::mouseClick(pView->viewport(), button, Qt::NoModifier, rc.center());
    }
    // Sends the key straight to the item view, so it arrives there whichever widget holds the
    // focus.
    void Key(CImageListCtrl* pList, int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(pList->GetItemView(), Qt::Key(nKey), mods);
    }

    // Declared before m_view, so the settings are destroyed after the view that holds a pointer to
    // them.
    ImageViewSettings m_settings;
    CImagesView m_view;
    bool m_bActive = false;
};

// Colour at (50, 45), the middle of a 100 x 90 thumbnail cell, with the alpha byte masked off so
// it compares with plain RGB values.
QRgb CellCentre(const CImageListModel* pModel, int nRow) {
    return pModel->Thumbnail(nRow).toImage().pixel(50, 45) & 0xFFFFFF;
}

} // namespace

class TestImages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strScrap;  // a fresh scrap folder per test
    QString m_strImages; // its Images folder

    // Full path of a file in the current test's Images folder.
    QString Img(const QString& strName) const { return m_strImages + QLatin1Char('/') + strName; }
    // Hue i * nHueStep at full saturation and value, without alpha; the tests keep hues below 360
    // so each picture differs, e.g. 40 pictures at step 9 span 0 to 351.
    static QRgb SeriesColour(int i, int nHueStep) {
        return QColor::fromHsv(i * nHueStep, 255, 255).rgb() & 0xFFFFFF;
    }
    // Pictures prefix00.png, prefix01.png, ... each of its own colour; a large scrap in small.
    bool WriteSeries(const QString& strPrefix, int nCount, int nHueStep) const {
        // Two-digit numbers (c00 to c39) make the listing order the same as the creation order;
        // the first failed write stops the series with false.
        for (int i = 0; i < nCount; ++i) {
            if (!WritePicture(
                    Img(strPrefix + QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0'))), 400,
                    300, QColor(SeriesColour(i, nHueStep))))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        // Test mode moves QStandardPaths to test locations; with HOME and XDG_CONFIG_HOME also
        // pointed into the temporary directory, the check confirms the desktop lies there before
        // any test sends a file to it.
        QStandardPaths::setTestModeEnabled(true);
        // The desktop of these tests lies in the temporary folder, never the user's own.
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                    .startsWith(m_dir.path()));
    }

    // Runs before every test and data row: a new numbered scrap folder so no test sees another's
    // files, an empty prompt log, and Yes to every question.
    void init() {
        // Static, so the count carries on across tests and data rows and folder names never
        // repeat.
        static int s_nScrap = 0;
        m_strScrap = m_dir.path() + QStringLiteral("/scrap%1").arg(++s_nScrap);
        m_strImages = m_strScrap + QStringLiteral("/Images");
        QVERIFY(QDir().mkpath(m_strImages));
        CPrompt::ClearLog();
        AnswerAll(QMessageBox::Yes);
    }

    // Drops the answerer so that no lambda holding a finished test's locals is called later.
    void cleanup() { CPrompt::SetAnswerer(nullptr); }

    // ------------------------------------------------------------ which files are pictures

    void imageTypeFromName_data() {
        // Maps a file name to the expected PICTURE_ type, 0 meaning not a picture; the type comes
        // from how the name ends, not from a dot, so "photobmp" and the bare "jpeg" count.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("no dot") << "photobmp" << int(PICTURE_BMP);
        QTest::newRow("JPEG upper") << "x.JPEG" << int(PICTURE_JPEG);
        QTest::newRow("Jpg mixed") << "x.Jpg" << int(PICTURE_JPEG);
        // The whole ending is compared, so wbmp keeps its own type instead of being taken as bmp.
        QTest::newRow("wbmp is not bmp") << "x.wbmp" << int(PICTURE_WBMP);
        QTest::newRow("tiff") << "a.tiff" << int(PICTURE_TIFF);
        QTest::newRow("tif") << "a.TIF" << int(PICTURE_TIFF);
        QTest::newRow("gif") << "a.gif" << int(PICTURE_GIF);
        QTest::newRow("png") << "a.png" << int(PICTURE_PNG);
        QTest::newRow("mng") << "a.mng" << int(PICTURE_MNG);
        QTest::newRow("jng") << "a.jng" << int(PICTURE_MNG);
        QTest::newRow("ico") << "a.ico" << int(PICTURE_ICO);
        QTest::newRow("tga") << "a.tga" << int(PICTURE_TGA);
        QTest::newRow("pcx") << "a.pcx" << int(PICTURE_PCX);
        QTest::newRow("wmf") << "a.wmf" << int(PICTURE_WMF);
        QTest::newRow("emf") << "a.emf" << int(PICTURE_WMF);
        QTest::newRow("j2k") << "a.j2k" << int(PICTURE_JP2);
        QTest::newRow("jp2") << "a.jp2" << int(PICTURE_JP2);
        QTest::newRow("j2c") << "a.j2c" << int(PICTURE_JPC);
        QTest::newRow("jpc") << "a.jpc" << int(PICTURE_JPC);
        QTest::newRow("pgx") << "a.pgx" << int(PICTURE_PGX);
        QTest::newRow("pnm") << "a.pnm" << int(PICTURE_PNM);
        QTest::newRow("pgm") << "a.pgm" << int(PICTURE_PNM);
        QTest::newRow("ppm") << "a.ppm" << int(PICTURE_PNM);
        QTest::newRow("ras") << "a.ras" << int(PICTURE_RAS);
        QTest::newRow("the ending alone") << "jpeg" << int(PICTURE_JPEG);
        QTest::newRow("text") << "a.txt" << 0;
        QTest::newRow("too short") << "pg" << 0;
        QTest::newRow("empty") << "" << 0;
        // Only the very end counts: ".txt" after ".jpg" makes it no picture.
        QTest::newRow("ending inside") << "a.jpg.txt" << 0;
        // Full-width letters are different characters and are not folded to jpg.
        QTest::newRow("full-width letters") << "a.ｊｐｇ" << 0;
        // Counted in CP932 bytes: 核 is 8A 6A, so its trail byte and "pg" end in "jpg".
        QTest::newRow("trail byte j") << "核pg" << int(PICTURE_JPEG);
        // Another kanji whose trail byte reads as J: the ending is matched ignoring case.
        QTest::newRow("trail byte J") << "開PG" << int(PICTURE_JPEG);
        QTest::newRow("kanji then bmp") << "写真.bmp" << int(PICTURE_BMP);
    }
    void imageTypeFromName() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(PictureFormatFromName(name), type);
    }

    // Names sort on their CP932 codes: case and digits count as characters, a prefix comes
    // first, a half-width kana (one byte) before a double-byte character.
    void listingAndOrder() {
        // Every name ends as a picture or, for photobmp, without a dot; .hidden.png and ｱ.png
        // check that leading dots and half-width kana are still listed.
        const QStringList pictures = {"B.jpg",    "a.jpg",     "10.jpg",     "9.jpg",
                                      "x.png",    "x.png.png", "あ.png",     "ｱ.png",
                                      "photobmp", "c.GIF",     ".hidden.png"};
        for (const QString& strName : pictures)
            QVERIFY(WriteBytes(Img(strName), "x"));
        // A text file and a directory with a picture ending must both be left out.
        QVERIFY(WriteBytes(Img("notes.txt"), "x"));
        QVERIFY(QDir().mkpath(Img("folder.jpg")));
        const QStringList expected = {".hidden.png", "10.jpg", "9.jpg",    "B.jpg",
                                      "a.jpg",       "c.GIF",  "photobmp", "x.png",
                                      "x.png.png",   "ｱ.png",  "あ.png"};
        // true lists GIF files too; false drops c.GIF even with its ending in capitals.
        QCOMPARE(ListImageNames(m_strImages, true), expected);
        QStringList withoutGif = expected;
        withoutGif.removeAll("c.GIF");
        QCOMPARE(ListImageNames(m_strImages, false), withoutGif);
        // A missing folder lists nothing instead of failing.
        QVERIFY(ListImageNames(m_strScrap + "/missing", true).isEmpty());
    }

    void setImageFolderCounts_data() {
        // hasImages is what SetImageFolder returns; a GIF counts as an image here even with the
        // GIF filter off.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("hasImages");
        QTest::newRow("GIF only, filter off") << QStringList{"a.gif"} << true;
        QTest::newRow("no pictures") << QStringList{"a.txt", "b.html"} << false;
        QTest::newRow("empty") << QStringList{} << false;
    }
    void setImageFolderCounts() {
        QFETCH(QStringList, files);
        QFETCH(bool, hasImages);
        for (const QString& strName : files)
            QVERIFY(WriteBytes(Img(strName), "x"));
        CViewHarness h(m_strScrap);
        h.m_settings.IsShowGif = false;
        // SetImageFolder is given the scrap folder and resolves it to the Images folder inside it.
        QCOMPARE(h.m_view.SetImageFolder(m_strScrap), hasImages);
        QCOMPARE(h.m_view.GetImageFolder(), m_strImages);
        // With GIF files hidden nothing is listed here.
        QVERIFY(!h.m_view.ShowCurrentMode());
        // A folder that does not exist has no images.
        QVERIFY(!h.m_view.SetImageFolder(m_strScrap + "/nothing"));
    }

    void sizeText_data() {
        // Sizes read in whole KB rounded down with 1 KB the least: 0 and 2047 bytes give 1 KB,
        // 2048 gives 2 KB, and 1 MiB gives 1024 KB.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "1 KB";
        QTest::newRow("2047") << qint64(2047) << "1 KB";
        QTest::newRow("2048") << qint64(2048) << "2 KB";
        QTest::newRow("1 MiB") << qint64(1) * 1024 * 1024 << "1024 KB";
    }
    // Through the detail list and its loader, with the files' real sizes.
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The file is only filler bytes named .png; its row is still listed by name, size and
        // time.
        QVERIFY(WriteBytes(Img("a.png"), QByteArray(int(bytes), 'x')));
        const QDateTime when(QDate(2024, 2, 29), QTime(7, 5, 59));
        {
            QFile file(Img("a.png"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A fixed modification time lets the date column be compared exactly; the expected
            // text shows seconds are dropped.
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        // Mode 2 shows the detail list.
        CViewHarness h(m_strScrap, 2);
        QVERIFY(h.m_view.ShowCurrentMode());
        CDetailList* pList = h.m_view.GetDetailList();
        QVERIFY(h.WaitLoaded(pList));
        const CImageListModel* pModel = pList->GetModel();
        QCOMPARE(pModel->data(pModel->index(0, 0), Qt::DisplayRole).toString(), "a.png");
        QCOMPARE(pModel->data(pModel->index(0, 1), Qt::DisplayRole).toString(), text);
        QCOMPARE(pModel->data(pModel->index(0, 2), Qt::DisplayRole).toString(), "2024/02/29 07:05");
        // The name column carries an icon even for a file that is not a real picture.
        QVERIFY(!pModel->data(pModel->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(pModel->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "サイズ");
        // Column widths as the detail list first sets them: 300 for the name, 200 for the date.
        QCOMPARE(pList->GetTreeView()->header()->sectionSize(0), 300);
        QCOMPARE(pList->GetTreeView()->header()->sectionSize(2), 200);
    }

    // ------------------------------------------------------------ thumbnails

    void thumbnailGeometry_data() {
        // Each picture is fitted into the 100 x 90 cell keeping its aspect, enlarged if small,
        // then centred. 100 x 100 scales by 0.9 to 90 x 90 at left 5. 200 x 100 scales by 0.5 to
        // 100 x 50 at top 20. 300 x 400 scales by 0.225 to 67.5 x 90, shown as 67 wide at left 16,
        // so parts are cut down, not rounded. The 1000 x 900 row expects 89 high, not 90.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("cell");
        QTest::newRow("100 x 100") << QSize(100, 100) << QRect(5, 0, 90, 90);
        QTest::newRow("200 x 100") << QSize(200, 100) << QRect(0, 20, 100, 50);
        QTest::newRow("10 x 10 enlarged") << QSize(10, 10) << QRect(5, 0, 90, 90);
        QTest::newRow("1000 x 900, float 0.9") << QSize(1000, 900) << QRect(0, 0, 100, 89);
        QTest::newRow("300 x 400") << QSize(300, 400) << QRect(16, 0, 67, 90);
    }
    // Besides the rectangle the drawn cell is checked: both corners are the grey frame, the
    // picture's centre is its red, and white shows just outside the picture where there is room.
    void thumbnailGeometry() {
        QFETCH(QSize, picture);
        QFETCH(QRect, cell);
        QCOMPARE(CThumbnailCtrl::ThumbnailRect(picture.width(), picture.height()), cell);
        // The cell itself: white around the picture, a grey frame, the picture in its place.
        QImage source(picture, QImage::Format_RGB32);
        source.fill(QColor(200, 0, 0));
        const QImage thumb = CThumbnailCtrl::MakeThumbnail(source, picture);
        QCOMPARE(thumb.size(), QSize(100, 90));
        QCOMPARE(thumb.pixel(0, 0) & 0xFFFFFF, 0xC0C0C0u);
        QCOMPARE(thumb.pixel(99, 89) & 0xFFFFFF, 0xC0C0C0u);
        QCOMPARE(thumb.pixel(cell.center()) & 0xFFFFFF, 0xC80000u);
        // Only when the picture starts past column 1 is there a white column before it that is not
        // the frame; the same goes for rows.
        if (cell.left() > 1)
            QCOMPARE(thumb.pixel(cell.left() - 1, 45) & 0xFFFFFF, 0xFFFFFFu);
        if (cell.top() > 1)
            QCOMPARE(thumb.pixel(50, cell.top() - 1) & 0xFFFFFF, 0xFFFFFFu);
    }

    // A large JPEG is decoded at an eighth of its size but placed by its own size.
    void reducedDecode() {
        // A 1600 x 1200 picture for a 100 x 90 cell: 1600 / 8 = 200 and 1200 / 8 = 150, while
        // fullSize keeps the real size.
        QVERIFY(WritePicture(Img("big.jpg"), 1600, 1200, Qt::blue));
        QImage picture;
        QSize fullSize;
        QCOMPARE(CPictureCodec::LoadReduced(Img("big.jpg"), PICTURE_JPEG, QSize(100, 90), picture,
                                            fullSize),
                 CPictureCodec::LOAD_OK);
        QCOMPARE(fullSize, QSize(1600, 1200));
        QCOMPARE(picture.size(), QSize(200, 150));
        // A cut file is refused, not shown with grey rows.
        const QByteArray whole = ReadAll(Img("big.jpg"));
        // Half the file keeps a valid header but loses the rest of the scan data.
        QVERIFY(WriteBytes(Img("cut.jpg"), whole.left(whole.size() / 2)));
        QVERIFY(CPictureCodec::LoadReduced(Img("cut.jpg"), PICTURE_JPEG, QSize(100, 90), picture,
                                           fullSize) != CPictureCodec::LOAD_OK);
    }

    // Every row gets the thumbnail of its own file; a file that does not decode keeps its row
    // without one and the loader goes on.
    void thumbnailsLoadInOrder() {
        // Pictures are 60 + i wide, so each file differs in size as well as colour; the unreadable
        // p1b.jpg sorts between p1.png and p2.png because '.' comes before 'b'.
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < colours.size(); ++i)
            QVERIFY(WritePicture(Img(QStringLiteral("p%1.png").arg(i)), 60 + i, 40, colours[i]));
        QVERIFY(WriteBytes(Img("p1b.jpg"), "not a picture at all"));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.WaitLoaded(pList));
        QCOMPARE(pList->GetNames(),
                 (QStringList{"p0.png", "p1.png", "p1b.jpg", "p2.png", "p3.png"}));
        const CImageListModel* pModel = pList->GetModel();
        // Rows 0, 1, 3 and 4 must each show their own colour; row 2 is the unreadable file.
        QCOMPARE(CellCentre(pModel, 0), QColor(Qt::red).rgb() & 0xFFFFFF);
        QCOMPARE(CellCentre(pModel, 1), QColor(Qt::green).rgb() & 0xFFFFFF);
        QVERIFY(pModel->Thumbnail(2).isNull());
        // It shows a cell of its own, not the empty one of a file still being read.
        const QImage broken =
            pModel->data(pModel->index(2, 0), Qt::DecorationRole).value<QPixmap>().toImage();
        QCOMPARE(broken.size(), QSize(100, 90));
        // The corner of that cell is fully opaque.
        QCOMPARE(qAlpha(broken.pixel(0, 0)), 255);
        QCOMPARE(CellCentre(pModel, 3), QColor(Qt::blue).rgb() & 0xFFFFFF);
        QCOMPARE(CellCentre(pModel, 4), QColor(Qt::yellow).rgb() & 0xFFFFFF);
        // Two or more listed: the first is current, yet nothing is selected in the control.
        QCOMPARE(pList->GetCurItem(), 0);
        QVERIFY(!pList->GetItemView()->selectionModel()->hasSelection());
        // The current item's full picture arrives after the listing, so the check polls for it.
        QTRY_VERIFY(pList->HasCurrentPicture());
        // The current item is p0.png, given at its own 60 x 40 size, not a thumbnail's.
        QCOMPARE(pList->GetCurrentPicture().size(), QSize(60, 40));
    }

    // F5 while the loader runs: the old run's results never land on the new listing.
    void f5DuringLoading() {
        // Forty 400 x 300 pictures keep the loader busy long enough for F5 to come during its run.
        QVERIFY(WriteSeries("c", 40, 9));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(pList->IsLoading());
        // Every name moves one row down in the next listing.
        QVERIFY(WritePicture(Img("a.png"), 400, 300, Qt::black));
        h.Key(pList, Qt::Key_F5);
        // The relisting happens at once: 41 names right after the key, before any thumbnail is
        // back.
        QCOMPARE(pList->GetNames().size(), 41);
        QVERIFY(h.WaitLoaded(pList));
        const CImageListModel* pModel = pList->GetModel();
        // a.png is black; every c picture, now one row lower, must carry its own colour rather
        // than one the old run made for that row.
        QCOMPARE(CellCentre(pModel, 0), 0u);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(CellCentre(pModel, i + 1), SeriesColour(i, 9));
    }

    // A loader that outlives the wait delivers nothing afterwards, also when its list is gone.
    void loaderOutlivingTheWait() {
        auto pGate = std::make_shared<QSemaphore>();
        auto pStarted = std::make_shared<QSemaphore>();
        // The work signals that it has started and then blocks on the gate, so the test decides
        // when each item finishes; it returns an item marked found.
        auto work = [pGate, pStarted](const QString&, const QString&) {
            pStarted->release();
            pGate->acquire();
            LoadedItem item;
            item.bFound = true;
            return item;
        };
        {
            CImageLoader loader;
            QSignalSpy loaded(&loader, &CImageLoader::itemLoaded);
            // Two items, but the gate opens only after Stop, so no work can finish in time.
            loader.Start("/nowhere", {{0, "a"}, {1, "b"}}, work);
            QVERIFY(pStarted->tryAcquire(1, 10000));
            // Stop(50) gives false while the work is still blocked, yet the loader already counts
            // as not running.
            QVERIFY(!loader.Stop(50));
            QVERIFY(!loader.IsRunning());
            // Two releases let the blocked work return; the spy shows none of it reaches
            // itemLoaded.
            pGate->release(2);
            QTest::qWait(100);
            QCOMPARE(loaded.count(), 0);
        }
        {
            // The loader object goes away while its thread is still busy.
            auto pLoader = std::make_unique<CImageLoader>();
            pLoader->Start("/nowhere", {{0, "a"}}, work);
            QVERIFY(pStarted->tryAcquire(1, 10000));
            pLoader->Stop(10);
            // The loader is destroyed while its work still waits on the gate; releasing afterwards
            // must not touch the deleted object.
            pLoader.reset();
            pGate->release();
            QTest::qWait(100);
        }
        // Waits for the global thread pool to drain, so no blocked work outlives this test.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    }

    // ------------------------------------------------------------ current item and commands

    void oneItemFolder() {
        // With a single picture nothing is current until it is clicked, so copy and send to
        // desktop start disabled.
        QVERIFY(WritePicture(Img("only.png"), 30, 20, Qt::red));
        CViewHarness h(m_strScrap, 1);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QCOMPARE(pList->GetCurItem(), -1);
        QVERIFY(!h.m_view.GetImageArea()->HasPicture());
        CCmdUI copy(ID_IMAGES_COPY), desktop(ID_IMAGES_TO_DESKTOP);
        // OnUpdate returns true for a command it handles and sets m_bEnabled on the CCmdUI.
        QVERIFY(h.m_view.OnUpdate(ID_IMAGES_COPY, copy));
        QVERIFY(h.m_view.OnUpdate(ID_IMAGES_TO_DESKTOP, desktop));
        QVERIFY(!copy.m_bEnabled);
        QVERIFY(!desktop.m_bEnabled);
        h.Click(pList, 0);
        QCOMPARE(pList->GetCurItem(), 0);
        QTRY_VERIFY(h.m_view.GetImageArea()->HasPicture());
        CCmdUI copyAfter(ID_IMAGES_COPY);
        h.m_view.OnUpdate(ID_IMAGES_COPY, copyAfter);
        QVERIFY(copyAfter.m_bEnabled);
    }

    void emptyFolder() {
        // An empty folder: ShowCurrentMode reports nothing shown, no loader runs, and copy and
        // send fail without a prompt.
        CViewHarness h(m_strScrap);
        QVERIFY(!h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(!pList->IsLoading());
        QCOMPARE(pList->GetCurItem(), -1);
        QVERIFY(!pList->CopyToClipboard());
        QVERIFY(!pList->SendToDesktop());
        QVERIFY(CPrompt::Log().isEmpty());
    }

    void keysMoveTheCurrentItem_data() {
        // afterKey is the current item expected after one arrow key from item 1: the thumbnails
        // move to 2, the detail list stays at 1.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("afterKey");
        QTest::newRow("thumbnails follow the keys") << 0 << 2;
        QTest::newRow("detail list follows clicks only") << 2 << 1;
    }
    void keysMoveTheCurrentItem() {
        QFETCH(int, mode);
        QFETCH(int, afterKey);
        for (const char* psz : {"a.png", "b.png", "c.png"})
            QVERIFY(WritePicture(Img(psz), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, mode);
        QVERIFY(h.m_view.ShowCurrentMode());
        CImageListCtrl* pList = h.m_view.GetActiveList();
        h.Click(pList, 1);
        QCOMPARE(pList->GetCurItem(), 1);
        // Down for the detail list, Right for the thumbnail grid.
        h.Key(pList, mode == 2 ? Qt::Key_Down : Qt::Key_Right);
        QCOMPARE(pList->GetCurItem(), afterKey);
        // A click on empty space keeps it.
        QTest::mouseClick(pList->GetItemView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(790, 500));
        // The click at (790, 500) lands outside the three small cells.
        QCOMPARE(pList->GetCurItem(), afterKey);
    }

    void deleteKey() {
        for (const char* psz : {"a.png", "b.png", "c.png"})
            QVERIFY(WritePicture(Img(psz), 20, 20, Qt::red));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.WaitLoaded(pList));
        h.Click(pList, 1);
        // With No the question names the file and b.png stays.
        AnswerAll(QMessageBox::No);
        h.Key(pList, Qt::Key_Delete);
        QCOMPARE(CPrompt::Log(), QStringList{"'b.png'を削除しますか？"});
        QVERIFY(QFile::exists(Img("b.png")));
        // Yes: the file goes for good and the index then names the following file.
        AnswerAll(QMessageBox::Yes);
        h.Key(pList, Qt::Key_Delete);
        QVERIFY(!QFile::exists(Img("b.png")));
        QCOMPARE(pList->GetNames(), (QStringList{"a.png", "c.png"}));
        // Index 1 now names c.png, the file that followed b.png.
        QCOMPARE(pList->GetCurItem(), 1);
        QTRY_VERIFY(pList->HasCurrentPicture());
        // The last item: afterwards nothing is current and the keys do nothing.
        h.Key(pList, Qt::Key_Delete);
        QCOMPARE(pList->GetNames(), QStringList{"a.png"});
        QCOMPARE(pList->GetCurItem(), -1);
        CPrompt::ClearLog();
        COpenCatcher catcher;
        // The handler catches any open that Return might start, so nothing outside the test is
        // launched.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        h.Key(pList, Qt::Key_Delete);
        h.Key(pList, Qt::Key_Return);
        QDesktopServices::unsetUrlHandler("file");
        // With no current item Delete asks nothing and Return opens nothing.
        QVERIFY(CPrompt::Log().isEmpty());
        QVERIFY(catcher.m_urls.isEmpty());
        QVERIFY(QFile::exists(Img("a.png")));
    }

    // Deleting while the loader runs: the rows left still get their own thumbnails.
    void deleteWhileLoading() {
        // Thirty pictures at hue step 12; init's Yes answers the delete question for d00, after
        // which row i must show picture i + 1.
        QVERIFY(WriteSeries("d", 30, 12));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(pList->IsLoading());
        pList->DeleteCurrentFile(); // d00, the current item
        QVERIFY(h.WaitLoaded(pList));
        QCOMPARE(pList->GetNames().size(), 29);
        for (int i = 0; i < 29; ++i)
            QCOMPARE(CellCentre(pList->GetModel(), i), SeriesColour(i + 1, 12));
    }

    // Return opens the current item a.png, the first of two, and a double-click opens b.png; both
    // reach the catcher as local file URLs in that order, and no popup is left open.
    void enterAndDoubleClickOpen() {
        for (const char* psz : {"a.png", "b.png"})
            QVERIFY(WritePicture(Img(psz), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, 2);
        QVERIFY(h.m_view.ShowCurrentMode());
        CImageListCtrl* pList = h.m_view.GetActiveList();
        COpenCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        h.Key(pList, Qt::Key_Return);
        const QRect rc = pList->GetItemView()->visualRect(pList->GetModel()->index(1, 0));
        QTest::mouseDClick(pList->GetItemView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           rc.center());
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.m_urls, (QList<QUrl>{QUrl::fromLocalFile(Img("a.png")),
                                              QUrl::fromLocalFile(Img("b.png"))}));
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Shift+F10 and the Menu key open the right-click menu at the current item, in both lists;
    // plain F10 opens nothing.
    void contextMenuKeys_data() {
        // mods carries the keyboard modifiers as an int; opens says whether a menu is expected.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("opens");
        QTest::newRow("thumbnails, Shift+F10")
            << 0 << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        QTest::newRow("thumbnails, Menu") << 0 << int(Qt::Key_Menu) << 0 << true;
        QTest::newRow("detail, Menu") << 2 << int(Qt::Key_Menu) << 0 << true;
        QTest::newRow("detail, F10") << 2 << int(Qt::Key_F10) << 0 << false;
    }
    void contextMenuKeys() {
        QFETCH(int, mode);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, opens);
        for (const char* psz : {"a.png", "b.png", "c.png"})
            QVERIFY(WritePicture(Img(psz), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, mode);
        QVERIFY(h.m_view.ShowCurrentMode());
        CImageListCtrl* pList = h.m_view.GetActiveList();
        h.Click(pList, 2);
        QCOMPARE(pList->GetCurItem(), 2);
        QWidget* pShown = nullptr;
        QPoint ptShown;
        // Queued before the key so it fires once events run, whether or not the menu runs its own
        // event loop; it records any popup with its position and closes it.
        QTimer::singleShot(0, [&] {
            pShown = QApplication::activePopupWidget();
            if (pShown) {
                ptShown = pShown->pos();
                pShown->close();
            }
        });
        h.Key(pList, key, Qt::KeyboardModifiers(mods));
        // Polling until no popup is open gives the queued timer its turn.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        if (!opens) {
            // The short wait makes sure the timer has fired before checking that nothing opened.
            QTest::qWait(10);
            QVERIFY(!pShown);
            return;
        }
        QCOMPARE(pShown, pList->GetPopupMenu());
        QAbstractItemView* pView = pList->GetItemView();
        QRect rcItem = pView->visualRect(pList->GetModel()->index(2, 0));
        // visualRect is in viewport coordinates; mapping it to global ones lets it be compared
        // with the menu's screen position.
        rcItem.moveTopLeft(pView->viewport()->mapToGlobal(rcItem.topLeft()));
        QVERIFY2(rcItem.contains(ptShown),
                 qPrintable(QStringLiteral("%1,%2").arg(ptShown.x()).arg(ptShown.y())));
        // The menu's commands act on that item.
        QCOMPARE(pList->GetCurItem(), 2);
    }

    void renameInPlace_data() {
        // renamed says whether a.png should end under the typed name, and messages counts the
        // prompts. A name without a picture ending is taken as typed. A taken name, a path into
        // another folder and an empty name each give one message. The same name changes nothing
        // silently.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<int>("messages");
        QTest::newRow("new name") << "z.png" << true << 0;
        QTest::newRow("not a picture name, taken as typed") << "z.txt" << true << 0;
        QTest::newRow("onto an existing file") << "b.png" << false << 1;
        QTest::newRow("into another folder") << "../z.png" << false << 1;
        QTest::newRow("empty") << "" << false << 1;
        QTest::newRow("unchanged") << "a.png" << false << 0;
    }
    void renameInPlace() {
        QFETCH(QString, typed);
        QFETCH(bool, renamed);
        QFETCH(int, messages);
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        QVERIFY(WritePicture(Img("b.png"), 30, 30, Qt::blue));
        const QByteArray a = ReadAll(Img("a.png")), b = ReadAll(Img("b.png"));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.m_bActive);
        // F2 opens the editor on the current item, a.png, the first of two.
        h.Key(pList, Qt::Key_F2);
        auto* pEditor = pList->GetItemView()->findChild<QLineEdit*>();
        QVERIFY(pEditor);
        QCOMPARE(pEditor->text(), "a.png");
        pEditor->setText(typed);
        // Thumbnails arriving while the label is edited leave the typed text alone.
        QVERIFY(h.WaitLoaded(pList));
        QCOMPARE(pEditor->text(), typed);
        QTest::keyClick(pEditor, Qt::Key_Return);
        // The editor hands its text over once the event loop runs.
        QTRY_VERIFY(!pList->GetItemView()->indexWidget(pList->GetModel()->index(0, 0)));
        // The rename itself follows once the editor is gone.
        const QString strShown = renamed ? typed : QStringLiteral("a.png");
        QTRY_COMPARE(CPrompt::Log().size(), messages);
        QTRY_COMPARE(pList->GetNames().at(0), strShown);
        // The typed name must hold a.png's bytes when renamed, and also when unchanged, since it
        // is then a.png itself.
        QCOMPARE(QFile::exists(Img(typed)) && ReadAll(Img(typed)) == a,
                 renamed || typed == "a.png");
        // b.png keeps its bytes even when the rename onto it is refused.
        QCOMPARE(ReadAll(Img("b.png")), b);
        QCOMPARE(
            pList->GetModel()->data(pList->GetModel()->index(0, 0), Qt::DisplayRole).toString(),
            strShown);
        // No re-sorting until the next reload.
        QCOMPARE(pList->GetNames().size(), 2);
    }

    // A refused name is told once the editor has closed, and the list has the keys again
    // after the message.
    void renameRefusalGivesTheKeysBack() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        QVERIFY(WritePicture(Img("b.png"), 30, 30, Qt::blue));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.m_bActive);
        QAbstractItemView* pView = pList->GetItemView();
        int nMessages = 0;
        bool bEditingAtMessage = false;
        // The answerer counts messages, notes whether the editor still exists at that moment, and
        // takes activation away as a real message box would.
        CPrompt::SetAnswerer([&](const QString&, QMessageBox::StandardButtons) {
            ++nMessages;
            bEditingAtMessage = pView->indexWidget(pList->GetModel()->index(0, 0)) != nullptr;
            // A message box is a window of its own: it takes the focus while it is shown.
            QWidget box;
            box.show();
            QApplication::setActiveWindow(&box);
            return QMessageBox::Ok;
        });
        h.Key(pList, Qt::Key_F2);
        auto* pEditor = pView->findChild<QLineEdit*>();
        QVERIFY(pEditor);
        pEditor->setText(QStringLiteral("b.png"));
        QTest::keyClick(pEditor, Qt::Key_Return);
        QTRY_COMPARE(nMessages, 1);
        // The editor was gone before the message was shown.
        QVERIFY(!bEditingAtMessage);
        QVERIFY(!pView->indexWidget(pList->GetModel()->index(0, 0)));
        // The window is active again once the message has gone.
        QApplication::setActiveWindow(&h.m_view);
        QTRY_VERIFY(pView->hasFocus());
        QCOMPARE(pList->GetCurItem(), 0);
        // Right moves from 0 to 1 only if the list has the keys again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(pList->GetCurItem(), 1);
        // The refused rename left a.png in place.
        QVERIFY(QFile::exists(Img("a.png")));
    }

    void renameEscapeKeepsTheName() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        h.Click(pList, 0);
        h.Key(pList, Qt::Key_F2);
        auto* pEditor = pList->GetItemView()->findChild<QLineEdit*>();
        QVERIFY(pEditor);
        pEditor->setText("z.png");
        // Keys go to the editor while it is open: F5 reloads nothing, Escape cancels.
        QSignalSpy resets(pList->GetModel(), &QAbstractItemModel::modelReset);
        QTest::keyClick(pEditor, Qt::Key_F5);
        QTest::keyClick(pEditor, Qt::Key_Escape);
        QTRY_VERIFY(!pList->GetItemView()->indexWidget(pList->GetModel()->index(0, 0)));
        // No model reset means F5 reached the editor, not the list.
        QCOMPARE(resets.count(), 0);
        QVERIFY(QFile::exists(Img("a.png")));
        QCOMPARE(pList->GetNames(), QStringList{"a.png"});
    }

    // The detail list copies the item clicked last.
    void copyAfterPickingSecondItem() {
        QVERIFY(WritePicture(Img("a.png"), 20, 10, Qt::red));
        QVERIFY(WritePicture(Img("b.png"), 33, 17, Qt::blue));
        CViewHarness h(m_strScrap, 2);
        QVERIFY(h.m_view.ShowCurrentMode());
        CImageListCtrl* pList = h.m_view.GetActiveList();
        QCOMPARE(pList, h.m_view.GetDetailList());
        // Before any click the first item, a.png at 20 x 10, is the one copied.
        QVERIFY(pList->CopyToClipboard());
        QCOMPARE(QApplication::clipboard()->image().size(), QSize(20, 10));
        h.Click(pList, 1);
        // The copy command through the view copies b.png once clicked; size and blue both confirm
        // which picture went to the clipboard.
        QVERIFY(h.m_view.OnCommand(ID_IMAGES_COPY));
        const QImage copied = QApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(33, 17));
        QCOMPARE(copied.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
    }

    // A picture that does not decode: no thumbnail, an empty photo, copy refused with a word.
    void undecodablePicture() {
        // 5000 x's named a.jpg sort before b.png and so become the current item.
        QVERIFY(WriteBytes(Img("a.jpg"), QByteArray(5000, 'x')));
        QVERIFY(WritePicture(Img("b.png"), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, 1);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.WaitLoaded(pList));
        QVERIFY(pList->GetModel()->Thumbnail(0).isNull());
        QVERIFY(!pList->GetModel()->Thumbnail(1).isNull());
        QCOMPARE(pList->GetCurItem(), 0);
        CImageArea* pArea = h.m_view.GetImageArea();
        // HasPicture turns true even for a picture that failed; the centre then shows the same
        // ground colour photoAreaPaints checks.
        QTRY_VERIFY(pArea->HasPicture());
        const QImage shot = pArea->grab().toImage();
        QCOMPARE(shot.pixel(pArea->width() / 2, pArea->height() / 2) & 0xFFFFFF, 0xEEF2FBu);
        QVERIFY(!pList->CopyToClipboard());
        // Refusing the copy puts exactly one message in the log.
        QCOMPARE(CPrompt::Log().size(), 1);
    }

    // A valid picture too large to be decoded whole: its thumbnail comes from an eighth of it;
    // the photo area says it is too large instead of showing nothing.
    void hugeJpeg() {
        // 10000 x 10000 at grey level 64, written a row at a time.
        QVERIFY(WriteGreyJpeg(Img("huge.jpg"), 10000, 10000, 64));
        // A second picture, so that the first is current.
        QVERIFY(WritePicture(Img("z.png"), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, 1);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        QVERIFY(h.WaitLoaded(pList));
        QVERIFY(!pList->GetModel()->Thumbnail(0).isNull());
        // The thumbnail's centre has the JPEG's grey of 64, so the reduced decode read the real
        // data.
        QCOMPARE(qGray(CellCentre(pList->GetModel(), 0)), 64);
        CImageArea* pArea = h.m_view.GetImageArea();
        QTRY_VERIFY(pList->HasCurrentPicture());
        // The full picture stays null and is flagged as too large instead.
        QVERIFY(pList->GetCurrentPicture().isNull());
        QVERIFY(pList->IsCurrentPictureTooLarge());
        QTRY_VERIFY(pArea->HasPicture());
        // Some of the ground is written on.
        const QImage shot = pArea->grab().toImage();
        // Counts pixels inside a 2-pixel margin that differ from the plain ground; more than 20
        // shows text was drawn, not just a border.
        int nInk = 0;
        for (int y = 2; y < shot.height() - 2; ++y)
            for (int x = 2; x < shot.width() - 2; ++x)
                nInk += (shot.pixel(x, y) & 0xFFFFFF) != 0xEEF2FBu;
        QVERIFY(nInk > 20);
    }

    void sendToDesktop() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        QVERIFY(WritePicture(Img("b.png"), 20, 20, Qt::blue));
        const QString strDesktop =
            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Starts from no desktop folder at all.
        QDir(strDesktop).removeRecursively();
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        CThumbnailCtrl* pList = h.m_view.GetThumbnailCtrl();
        // The desktop folder is made when missing.
        QVERIFY(pList->SendToDesktop());
        QCOMPARE(ReadAll(strDesktop + "/a.png"), ReadAll(Img("a.png")));
        QVERIFY(CPrompt::Log().isEmpty());
        // Again, after the picture changed: the question, then No keeps the old copy.
        const QByteArray old = ReadAll(Img("a.png"));
        QVERIFY(WritePicture(Img("a.png"), 25, 25, Qt::green));
        AnswerAll(QMessageBox::No);
        // With No the send counts as failed and the older copy on the desktop stays.
        QVERIFY(!pList->SendToDesktop());
        QCOMPARE(CPrompt::Log(), QStringList{"'a.png' は既に存在します。\n上書きしますか？"});
        QCOMPARE(ReadAll(strDesktop + "/a.png"), old);
        // Yes replaces it (the first try still counts as failed).
        AnswerAll(QMessageBox::Yes);
        QVERIFY(!pList->SendToDesktop());
        QCOMPARE(ReadAll(strDesktop + "/a.png"), ReadAll(Img("a.png")));
        // Nothing of the temporary copies is left behind.
        QCOMPARE(QDir(strDesktop).entryList(QDir::Files | QDir::Hidden), QStringList{"a.png"});
        // The right-click menu carries both commands out on this list.
        QMenu* pMenu = pList->GetPopupMenu();
        // The menu holds two commands, and the second is the send command, checked by its text.
        QCOMPARE(pMenu->actions().size(), 2);
        QCOMPARE(pMenu->actions().at(1)->text(), "デスクトップに送る");
        // Focus and a click make b.png current, so triggering the menu command sends b.png.
        pList->GetItemView()->setFocus();
        h.Click(pList, 1);
        pMenu->actions().at(1)->trigger();
        QCOMPARE(ReadAll(strDesktop + "/b.png"), ReadAll(Img("b.png")));
    }

    // ------------------------------------------------------------ the view

    void layoutTable_data() {
        // Expected geometry per mode, a null rectangle for a hidden child. In photo mode the strip
        // is 142 high with its top at height - 145: 455 for 600, -25 for 120. The photo ends 5
        // pixels above the strip: 450 high, clamped to 0 in the low view.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("thumbs");
        QTest::addColumn<QRect>("photo");
        QTest::addColumn<QRect>("details");
        const QRect none;
        QTest::newRow("thumbnails")
            << 0 << QSize(800, 600) << QRect(0, 0, 800, 600) << none << none;
        QTest::newRow("photo") << 1 << QSize(800, 600) << QRect(0, 455, 800, 142)
                               << QRect(0, 0, 800, 450) << none;
        QTest::newRow("photo, low view")
            << 1 << QSize(800, 120) << QRect(0, -25, 800, 142) << QRect(0, 0, 800, 0) << none;
        QTest::newRow("detail") << 2 << QSize(800, 600) << none << none << QRect(0, 0, 800, 600);
    }
    void layoutTable() {
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QFETCH(QRect, thumbs);
        QFETCH(QRect, photo);
        QFETCH(QRect, details);
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        CViewHarness h(m_strScrap, mode);
        h.m_view.resize(size);
        QVERIFY(h.m_view.ShowCurrentMode());
        const auto placed = [](QWidget* pChild) {
            return pChild->isHidden() ? QRect() : pChild->geometry();
        };
        QCOMPARE(placed(h.m_view.GetThumbnailCtrl()), thumbs);
        QCOMPARE(placed(h.m_view.GetImageArea()), photo);
        QCOMPARE(placed(h.m_view.GetDetailList()), details);
        // Only the photo mode's strip is left-aligned.
        QCOMPARE(h.m_view.GetThumbnailCtrl()->IsLeftAligned(), mode == 1);
        // Between the photo and the strip the view shows its own white.
        if (mode == 1 && size.height() >= 150)
            QCOMPARE(h.m_view.grab().toImage().pixel(400, size.height() - 147) & 0xFFFFFF,
                     0xFFFFFFu);
    }

    // In photo mode the strip is one row that scrolls sideways.
    void photoStripIsOneRow() {
        for (int i = 0; i < 12; ++i)
            QVERIFY(WritePicture(Img(QStringLiteral("s%1.png").arg(i, 2, 10, QLatin1Char('0'))), 20,
                                 20, Qt::red));
        CViewHarness h(m_strScrap, 1);
        QVERIFY(h.m_view.ShowCurrentMode());
        QListView* pView = h.m_view.GetThumbnailCtrl()->GetListView();
        // Events are processed so the view lays out its items before their rectangles are read.
        QCoreApplication::processEvents();
        const int nTop = pView->visualRect(pView->model()->index(0, 0)).top();
        for (int i = 1; i < 12; ++i)
            QCOMPARE(pView->visualRect(pView->model()->index(i, 0)).top(), nTop);
        // Twelve 100-pixel cells do not fit 800 pixels, so the strip has horizontal scroll range.
        QVERIFY(pView->horizontalScrollBar()->maximum() > 0);
    }

    void photoAreaArithmetic_data() {
        // The picture fits a box 2 pixels inside each edge: 104 x 84 leaves 100 x 80. 101 x 80
        // scales by 100/101 to 79.2 high, drawn 79. 10 x 20 is not enlarged and is centred at 47,
        // 32. 300 x 1000 in a 500 x 400 box scales by 0.4 to 120 x 400 at left 192. An empty size
        // draws nothing.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("as large as the inner box")
            << QSize(100, 80) << QSize(104, 84) << QRect(2, 2, 100, 80);
        QTest::newRow("one pixel wider")
            << QSize(101, 80) << QSize(104, 84) << QRect(2, 2, 100, 79);
        QTest::newRow("small, centred") << QSize(10, 20) << QSize(104, 84) << QRect(47, 32, 10, 20);
        QTest::newRow("tall, shrunk")
            << QSize(300, 1000) << QSize(504, 404) << QRect(192, 2, 120, 400);
        QTest::newRow("not decoded") << QSize(0, 0) << QSize(104, 84) << QRect();
    }
    void photoAreaArithmetic() {
        QFETCH(QSize, picture);
        QFETCH(QSize, client);
        QFETCH(QRect, drawn);
        QCOMPARE(CImageArea::PictureRect(picture, client), drawn);
    }

    void photoAreaPaints() {
        CImageArea area;
        area.resize(104, 84);
        QImage picture(10, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The 10 x 20 red picture sits centred at 47..56, 32..51, so (50, 40) is red and (10, 10)
        // the ground.
        area.SetPicture(true, picture);
        const QImage shot = area.grab().toImage();
        QCOMPARE(shot.pixel(50, 40) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(shot.pixel(10, 10) & 0xFFFFFF, 0xEEF2FBu);
        // No current item: the ground of the pale blue is gone.
        area.SetPicture(false, QImage());
        QVERIFY((area.grab().toImage().pixel(50, 40) & 0xFFFFFF) != 0xEEF2FBu);
    }

    void modeCommands() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        QVERIFY(WritePicture(Img("b.gif"), 20, 20, Qt::red));
        CViewHarness h(m_strScrap);
        QVERIFY(h.m_view.ShowCurrentMode());
        // The radio mark of a mode command: m_nCheck is 1 for the mode shown.
        const auto radio = [&h](int nID) {
            CCmdUI cmdUI(nID);
            h.m_view.OnUpdate(nID, cmdUI);
            return cmdUI.m_nCheck == 1;
        };
        QVERIFY(radio(ID_IMAGES_THUMBNAILS));
        // The mode already shown: no reload.
        QSignalSpy resets(h.m_view.GetThumbnailCtrl()->GetModel(), &QAbstractItemModel::modelReset);
        QVERIFY(h.m_view.OnCommand(ID_IMAGES_THUMBNAILS));
        QCOMPARE(resets.count(), 0);
        // Switching to details also stores mode 2 in the settings.
        QVERIFY(h.m_view.OnCommand(ID_IMAGES_DETAILS));
        QCOMPARE(h.m_settings.ViewMode, 2);
        QVERIFY(radio(ID_IMAGES_DETAILS));
        QCOMPARE(h.m_view.ListedNames(), (QStringList{"a.png", "b.gif"}));
        // GIF filter twice: back to the first listing.
        h.m_view.SetGifShown(false);
        QCOMPARE(h.m_view.ListedNames(), QStringList{"a.png"});
        // The GIF filter is stored in the settings as well.
        QVERIFY(!h.m_settings.IsShowGif);
        h.m_view.SetGifShown(true);
        QCOMPARE(h.m_view.ListedNames(), (QStringList{"a.png", "b.gif"}));
    }

    // A mode that is no mode: nothing placed or reloaded, no mark; any mode command recovers.
    void modeOutOfRange() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        // Mode 7 is not one of 0, 1 or 2.
        CViewHarness h(m_strScrap, 7);
        QVERIFY(!h.m_view.ShowCurrentMode());
        QVERIFY(h.m_view.GetThumbnailCtrl()->GetNames().isEmpty());
        QVERIFY(h.m_view.GetDetailList()->GetNames().isEmpty());
        for (int nID : {ID_IMAGES_THUMBNAILS, ID_IMAGES_PHOTO, ID_IMAGES_DETAILS}) {
            CCmdUI cmdUI(nID);
            QVERIFY(h.m_view.OnUpdate(nID, cmdUI));
            QCOMPARE(cmdUI.m_nCheck, 0);
        }
        h.m_view.SetGifShown(false);
        QVERIFY(h.m_view.GetThumbnailCtrl()->GetNames().isEmpty());
        // Photo recovers: mode 1 stored, the list filled and the photo area shown.
        QVERIFY(h.m_view.OnCommand(ID_IMAGES_PHOTO));
        QCOMPARE(h.m_settings.ViewMode, 1);
        QCOMPARE(h.m_view.ListedNames(), QStringList{"a.png"});
        QVERIFY(h.m_view.GetImageArea()->isVisible());
    }

    // Without SetSettings the view shows nothing; OnCommand and OnUpdate still report the command
    // as handled, but list nothing and mark no mode.
    void noSettingsDoesNothing() {
        QVERIFY(WritePicture(Img("a.png"), 20, 20, Qt::red));
        CImagesView view;
        view.SetImageFolder(m_strScrap);
        QVERIFY(!view.ShowCurrentMode());
        QVERIFY(view.OnCommand(ID_IMAGES_DETAILS));
        CCmdUI cmdUI(ID_IMAGES_DETAILS);
        QVERIFY(view.OnUpdate(ID_IMAGES_DETAILS, cmdUI));
        QCOMPARE(cmdUI.m_nCheck, 0);
        QVERIFY(view.ListedNames().isEmpty());
    }
};

// QTEST_MAIN creates a full QApplication, which these widget tests need.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
