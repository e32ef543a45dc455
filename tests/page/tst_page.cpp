/*
 * Exercises the page picture CSBImage together with the CAllView that shows it, paired through
 * PagePair. The tests cover loading and refusing files, JPEG streams cut short, the CPictureCodec
 * formats, zoom and the extents it rescales, painting, scrolling, cursors and saving with or
 * without shapes. Pictures come from MakePatternPicture and are written into temporary folders, so
 * a wrong source pixel shows where it came from. CPrompt answers Ok to every prompt, and its log
 * is cleared before each test function and row, so a test compares exactly the prompts it raised.
 */
#include "controls/CPrompt.h"
#include "page_fixture.h"
#include "picture/CPictureCodec.h"

#include <Magick++.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Must match, word for word, the prompt text logged for a picture too large to show.
const QString kTooLarge = QStringLiteral("画像が大き過ぎるため作成に失敗しました。");

// Returns an empty array for a file that cannot be opened; the tests use it to check that a file
// kept its bytes.
QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true only when every byte was written; opening for writing empties an existing file
// first.
bool WriteAll(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Encodes in memory at quality 90, either baseline or, with bProgressive, progressive.
QByteArray JpegBytes(const QImage& image, bool bProgressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(bProgressive);
    writer.write(image);
    return bytes;
}

// Sets the frame-header dimensions of a JPEG (SOF0) to the given values.
QByteArray WithJpegSize(QByteArray bytes, int nWidth, int nHeight) {
    // After FF C0, the frame header holds a two-byte length and a precision byte, then the height
    // and the width, each big-endian; 65000 becomes FD E8. A stream without FF C0 gives an empty
    // array.
    const int nSof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (nSof < 0)
        return QByteArray();
    bytes[nSof + 5] = char(nHeight >> 8);
    bytes[nSof + 6] = char(nHeight & 0xFF);
    bytes[nSof + 7] = char(nWidth >> 8);
    bytes[nSof + 8] = char(nWidth & 0xFF);
    return bytes;
}

// Adds a finished, visible stroke from (x1, y1) to (x2, y2) in view coordinates.
CStroke* AddStroke(CSBImage& image, int x1, int y1, int x2, int y2) {
    // Placed with PlaceShape after Finish, so it counts among both the picture's shapes and its
    // strokes, which the save and history tests rely on.
    CStroke* pStroke = image.NewStroke(GetCurrentPenKind());
    pStroke->AddPoint(x1, y1);
    pStroke->AddPoint(x2, y2);
    pStroke->Finish();
    image.PlaceShape(pStroke);
    return pStroke;
}

} // namespace

class TestPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void formatFromExtension_data();
    void formatFromExtension();
    void loadByExtension_data();
    void loadByExtension();
    void loadEmptyPathShowsNothing();
    void badFiles_data();
    void badFiles();
    void jpegWithoutEndMarker_data();
    void jpegWithoutEndMarker();
    void codecFormats_data();
    void codecFormats();

    void zoomLimits_data();
    void zoomLimits();
    void zoomSequenceExtents_data();
    void zoomSequenceExtents();
    void fitZoom_data();
    void fitZoom();
    void smallPictureOnGreyField();
    void paintShowsVisibleSourcePart_data();
    void paintShowsVisibleSourcePart();
    void scrollCodes_data();
    void scrollCodes();
    void scrollStepsFollowTheView_data();
    void scrollStepsFollowTheView();
    void wheelAndKeys();
    void scrollMovesShapeTrackers();
    void statusPanesAndZoomText();
    void cursors_data();
    void cursors();

    void saveWithoutShapesIsDisplayCutOut();
    void saveDrawsOnlyVisibleShapes();
    void saveFormats_data();
    void saveFormats();
    void saveIntoReadOnlyFolderKeepsOldFile();
    void clearShapesEmptiesHistory();
    void viewOutlivesPicture();
    void tooLargeWaitsForTheWindow();

private:
    QTemporaryDir m_dir;
};

void TestPage::initTestCase() {
    // Test mode keeps standard-path writes away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Every prompt gets Ok at once; what was asked is read back through CPrompt::Log.
    CPrompt::SetAnswerer(
        [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
}

void TestPage::init() {
    // Each row starts with an empty log, so Log holds only that row's prompts.
    CPrompt::ClearLog();
}

// Extensions map without regard to case, so jpg and Jpeg give the same value; a leading dot, an
// empty string and png all give 0.
void TestPage::formatFromExtension_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("format");
    QTest::newRow("bmp") << "bmp" << 1;
    QTest::newRow("BMP") << "BMP" << 1;
    QTest::newRow("jpg") << "jpg" << 3;
    QTest::newRow("Jpeg") << "Jpeg" << 3;
    QTest::newRow("gif") << "gif" << 2;
    QTest::newRow("pdf") << "pdf" << 256;
    QTest::newRow("png") << "png" << 0;
    QTest::newRow("with dot") << ".jpg" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestPage::formatFromExtension() {
    QFETCH(QString, ext);
    QFETCH(int, format);
    QCOMPARE(CSBImage::FormatFromExtension(ext), format);
}

void TestPage::loadByExtension_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("writeAs");
    QTest::addColumn<bool>("loads");
    QTest::newRow("jpg") << "a.jpg"
                         << "jpeg" << true;
    QTest::newRow("upper JPG") << "b.JPG"
                               << "jpeg" << true;
    QTest::newRow("bmp") << "c.bmp"
                         << "bmp" << true;
    QTest::newRow("jpeg ending") << "d.jpeg"
                                 << "jpeg" << false;
    QTest::newRow("png") << "e.png"
                         << "png" << false;
    QTest::newRow("no dot") << "Main"
                            << "jpeg" << false;
    QTest::newRow("missing") << ""
                             << "" << false;
}

// Only names ending in .jpg or .bmp load, whatever their case; a real JPEG named .jpeg, a PNG and
// a name without an extension are all refused without a prompt.
void TestPage::loadByExtension() {
    QFETCH(QString, fileName);
    QFETCH(QString, writeAs);
    QFETCH(bool, loads);
    // The "missing" row names a file that is never written.
    const QString strPath = m_dir.filePath(fileName.isEmpty() ? "missing.jpg" : fileName);
    if (!writeAs.isEmpty()) {
        QImageWriter writer(strPath, writeAs.toLatin1());
        QVERIFY(writer.write(MakePatternPicture(64, 48)));
    }
    PagePair pair;
    QCOMPARE(pair.Load(strPath), loads);
    QCOMPARE(pair.pImage->IsReady(), loads ? 1 : 0);
    QCOMPARE(pair.pImage->IsLoaded(), loads ? 1 : 0);
    QCOMPARE(bool(pair.pImage->Picture()), loads);
    // The view's extent is the picture's size at 100 %, or empty when nothing loaded.
    QCOMPARE(pair.pView->m_sizeExtent, loads ? QSize(64, 48) : QSize(0, 0));
    if (loads) {
        QCOMPARE(pair.pImage->Zoom(), 100);
        QCOMPARE(pair.pImage->IsSaved(), 1);
        // The first view state covers the whole source picture.
        QCOMPARE(pair.pImage->State(0).rcSource, QRect(0, 0, 64, 48));
    }
    QVERIFY(CPrompt::Log().isEmpty());
}

// An empty path is not an error: LoadPicture succeeds, yet nothing is ready, the zoom is 0 and the
// zoom text is sent once, with 0.
void TestPage::loadEmptyPathShowsNothing() {
    PagePair pair;
    QSignalSpy zoomSpy(pair.pView.get(), &CAllView::zoomTextChanged);
    pair.pImage->SetPath(QString());
    QVERIFY(pair.pImage->LoadPicture());
    QCOMPARE(pair.pImage->IsSaved(), 1);
    QCOMPARE(pair.pImage->Zoom(), 0);
    QCOMPARE(pair.pImage->IsReady(), 0);
    QCOMPARE(zoomSpy.count(), 1);
    QCOMPARE(zoomSpy.at(0).at(0).toInt(), 0);
}

void TestPage::badFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("tooLarge");
    // Each row writes these bytes under the row's file name; tooLarge marks the only rows that
    // should raise a prompt.
    const QByteArray jpeg = JpegBytes(MakePatternPicture(300, 200));
    QTest::newRow("zero size") << QByteArray() << "Main.jpg" << false;
    QTest::newRow("text") << QByteArray("<html>not a picture</html>\n") << "Main.jpg" << false;
    // Keeps everything before the first scan: the tables and the frame header, with no image data.
    QTest::newRow("header only") << jpeg.left(jpeg.indexOf(QByteArray("\xFF\xDA", 2))) << "Main.jpg"
                                 << false;
    QByteArray garbage = jpeg.left(2);
    // Values of (i * 7919) % 251 never reach 0xFF, so no marker follows the start-of-image bytes.
    for (int i = 0; i < 5000; ++i)
        garbage.append(char((i * 7919) % 251));
    QTest::newRow("garbage after SOI") << garbage << "Main.jpg" << false;
    // Only a sound JPEG that claims 65000 x 65000 is reported as too large; a cut one that claims
    // 9000 x 9000 fails without a prompt.
    QTest::newRow("gigantic jpeg header") << WithJpegSize(jpeg, 65000, 65000) << "Main.jpg" << true;
    QTest::newRow("big header, no data")
        << WithJpegSize(jpeg.left(jpeg.size() / 2), 9000, 9000) << "Main.jpg" << false;

    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(MakePatternPicture(40, 30));
    QByteArray giganticBmp = bmp;
    const qint32 nHuge = 100000;
    // In a BMP, offsets 18 and 22 hold the width and the height; both are set to 100000 here.
    memcpy(giganticBmp.data() + 18, &nHuge, 4);
    memcpy(giganticBmp.data() + 22, &nHuge, 4);
    // Qt's BMP reader refuses such a header itself: not loaded, no message needed.
    QTest::newRow("gigantic bmp header") << giganticBmp << "Main.bmp" << false;
    // The first third of a valid BMP.
    QTest::newRow("truncated bmp") << bmp.left(bmp.size() / 3) << "Main.bmp" << false;
}

void TestPage::badFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(bool, tooLarge);
    QTemporaryDir dir;
    // Uses a fresh folder for each row, so the row's file is the only one there.
    const QString strPath = dir.filePath(fileName);
    QVERIFY(WriteAll(strPath, bytes));
    PagePair pair;
    QVERIFY(!pair.Load(strPath));
    QCOMPARE(pair.pImage->IsReady(), 0);
    QCOMPARE(pair.pImage->IsLoaded(), 0);
    QVERIFY(!pair.pImage->Picture());
    // A failed load leaves no picture, no display and an empty extent, whatever went wrong.
    QCOMPARE(pair.pImage->Display(), nullptr);
    QCOMPARE(pair.pView->m_sizeExtent, QSize(0, 0));
    QCOMPARE(CPrompt::Log(), tooLarge ? QStringList{kTooLarge} : QStringList());
    // An unloaded picture refuses to save and leaves the file as it was.
    QVERIFY(!pair.pImage->SavePicture());
    QCOMPARE(ReadAll(strPath), bytes);
}

void TestPage::jpegWithoutEndMarker_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("page"); // the page: 0 refused, 1 whole, 2 cut short (what it held)
    const QImage picture = MakePatternPicture(160, 120);
    const QByteArray baseline = JpegBytes(picture);
    const QByteArray progressive = JpegBytes(picture, true);
    const QByteArray grey = JpegBytes(picture.convertToFormat(QImage::Format_Grayscale8));
    const int ok = CPictureCodec::JPEG_COMPLETE, inScan = CPictureCodec::JPEG_ENDS_IN_SCAN,
              cut = CPictureCodec::JPEG_CUT;
    // Each row gives the bytes on disk, the complete stream they came from, what JpegStreamEnd
    // must report and how the page should turn out.
    const int refused = 0, whole = 1, cutShort = 2;
    // The writer ends each stream with the two-byte end marker, so chopped(2) below removes
    // exactly that marker and chopped(3) removes one scan byte more.
    QTest::newRow("whole") << baseline << baseline << ok << whole;
    QTest::newRow("bytes after the end")
        << baseline + QByteArray(100, 'x') << baseline << ok << whole;
    // Written without the end-of-image marker, as many browsers and tools do.
    QTest::newRow("no end marker") << baseline.chopped(2) << baseline << inScan << whole;
    QTest::newRow("no end marker, progressive")
        << progressive.chopped(2) << progressive << inScan << whole;
    QTest::newRow("no end marker, grey") << grey.chopped(2) << grey << inScan << whole;
    // Scan data cut short: the page shows what the file held.
    QTest::newRow("cut in the scan")
        << baseline.left(baseline.size() * 3 / 5) << baseline << inScan << cutShort;
    QTest::newRow("cut in the last byte of the scan")
        << baseline.chopped(3) << baseline << inScan << cutShort;
    QTest::newRow("cut in a progressive scan")
        << progressive.left(progressive.size() * 3 / 5) << progressive << inScan << cutShort;
    // Cut just before the tables and header of its last scan: what is there ends cleanly.
    const QByteArray sos("\xFF\xDA", 2), dht("\xFF\xC4", 2);
    // nLastDht is the last table before the last scan header. When that table comes after the scan
    // header before it, it belongs to the last scan and the cut falls at the table; otherwise the
    // cut falls at the last scan header. Either way, every earlier scan stays whole.
    const int nLastSos = progressive.lastIndexOf(sos);
    const int nLastDht = progressive.lastIndexOf(dht, nLastSos);
    const int nBetween =
        nLastDht > progressive.lastIndexOf(sos, nLastSos - 1) ? nLastDht : nLastSos;
    QTest::newRow("progressive cut between scans")
        << progressive.left(nBetween) << progressive << inScan << cutShort;
    // An arithmetic decoder reads zeros past the end without a word: not to be trusted.
    QByteArray arithmetic = baseline.chopped(2);
    // Turns the baseline frame marker FF C0 into FF C9, which declares arithmetic coding.
    arithmetic[arithmetic.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = char(0xC9);
    QTest::newRow("no end marker, arithmetic") << arithmetic << baseline << cut << cutShort;
    // Cut before any scan data or inside a segment: nothing to show.
    const int nSos = baseline.indexOf(QByteArray("\xFF\xDA", 2));
    QTest::newRow("headers only") << baseline.left(nSos) << baseline << cut << refused;
    // Keeps the scan header marker and three more bytes.
    QTest::newRow("cut in the scan header")
        << baseline.left(nSos + 5) << baseline << cut << refused;
    // Cuts ten bytes into the first Huffman table segment.
    QTest::newRow("cut in a table")
        << baseline.left(baseline.indexOf(QByteArray("\xFF\xC4", 2)) + 10) << baseline << cut
        << refused;
    // Keeps the two start-of-image bytes and one more.
    QTest::newRow("start marker only") << baseline.left(3) << baseline << cut << refused;
}

// Makes two checks per row: the stream classification on the raw bytes, then a full load through
// PagePair, which must never raise a prompt.
void TestPage::jpegWithoutEndMarker() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, whole);
    QFETCH(int, end);
    QFETCH(int, page);
    QCOMPARE(int(CPictureCodec::JpegStreamEnd(reinterpret_cast<const uchar*>(bytes.constData()),
                                              bytes.size())),
             end);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("Main.jpg");
    QVERIFY(WriteAll(strPath, bytes));
    PagePair pair;
    QCOMPARE(pair.Load(strPath), page != 0);
    QCOMPARE(pair.pImage->IsReady(), page != 0 ? 1 : 0);
    // IsCutShort tells a cut-short page from a whole one, even though both load.
    QCOMPARE(pair.pImage->IsCutShort(), page == 2);
    QVERIFY(CPrompt::Log().isEmpty());
    if (page == 0)
        return;
    // Any page that loads has the full frame size, whether or not it was cut short.
    QCOMPARE(pair.pView->m_sizeExtent, QSize(160, 120));
    // A cut-short page is checked only for its size, since how much of it decodes depends on where
    // the cut falls.
    if (page == 2)
        return;
    // The same pixels as the file with its end marker.
    const QImage expected = QImage::fromData(whole, "jpeg").convertToFormat(QImage::Format_RGB32);
    // Both sides are converted to RGB32, so a grey JPEG is compared by its pixel values, not by
    // its image format.
    QCOMPARE(pair.pImage->Picture()->convertToFormat(QImage::Format_RGB32), expected);
}

void TestPage::codecFormats_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("magick");
    // Qt's readers, then the formats only ImageMagick reads.
    QTest::newRow("png") << 4 << "PNG";
    QTest::newRow("tiff") << 6 << "TIFF";
    QTest::newRow("tga") << 7 << "TGA";
    QTest::newRow("pnm") << 14 << "PPM";
    QTest::newRow("pcx") << 8 << "PCX";
    QTest::newRow("sun raster") << 15 << "SUN";
    QTest::newRow("jpeg 2000") << 11 << "JP2";
}

// Each format must load through CPictureCodec, report the same size through ReadSize, give
// lossless pixels back unchanged and refuse a file that is not of the format.
void TestPage::codecFormats() {
    QFETCH(int, format);
    QFETCH(QString, magick);
    const QImage picture = MakePatternPicture(37, 23);
    // The file is written by ImageMagick, so the test does not lean on the reader's own writer.
    const QString strPath = m_dir.filePath("codec." + magick.toLower());
    {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        // Format_RGB32 pixels lie in memory as B, G, R, A on a little-endian machine, the order
        // the "BGRA" map names; matte(false) writes no alpha channel.
        Magick::Image image(size_t(rgb.width()), size_t(rgb.height()), "BGRA", Magick::CharPixel,
                            rgb.constBits());
        image.matte(false);
        image.magick(magick.toStdString());
        // JPEG 2000 is written at quality 100 and later checked only for its size.
        if (magick == "JP2")
            image.quality(100);
        image.write(QFile::encodeName(strPath).toStdString());
    }
    QImage loaded;
    QCOMPARE(CPictureCodec::Load(strPath, format, loaded), CPictureCodec::LOAD_OK);
    QCOMPARE(loaded.size(), picture.size());
    QSize size;
    // ReadSize must give the same size that Load produced.
    QVERIFY(CPictureCodec::ReadSize(strPath, format, size));
    QCOMPARE(size, picture.size());
    if (magick != "JP2") { // lossless formats give the pixels back
        // Compared pixel by pixel: a PNG's gamma note travels along as a colour space, which
        // QImage's comparison counts as a difference.
        const QImage rgb = loaded.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            QVERIFY2(memcmp(rgb.constScanLine(y), picture.constScanLine(y),
                            size_t(picture.width()) * 4) == 0,
                     qPrintable(QString("row %1: %2 vs %3")
                                    .arg(y)
                                    .arg(rgb.pixel(0, y), 8, 16)
                                    .arg(picture.pixel(0, y), 8, 16)));
    }
    // A file that is not of the format is refused, not guessed at.
    const QString strText = m_dir.filePath("not-a-picture.bin");
    QVERIFY(WriteAll(strText, QByteArray(300, '\x11')));
    // loaded still held a picture from the first Load; after a failed Load it is null, so Load
    // clears its output on failure.
    QCOMPARE(CPictureCodec::Load(strText, format, loaded), CPictureCodec::LOAD_FAILED);
    QVERIFY(loaded.isNull());
}

// Zoom stays between 1 and 1000 %: a step in from 100 gives 110, and a step past either end or any
// set value outside the range is clamped.
void TestPage::zoomLimits_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("expected");
    QTest::newRow("in from 995") << 995 << "in" << 1000;
    QTest::newRow("in at 1000") << 1000 << "in" << 1000;
    QTest::newRow("in from 100") << 100 << "in" << 110;
    QTest::newRow("out from 5") << 5 << "out" << 1;
    QTest::newRow("out at 1") << 1 << "out" << 1;
    // Zero and negative set values give 1, not 0.
    QTest::newRow("set 0") << 100 << "set0" << 1;
    QTest::newRow("set -20") << 100 << "set-20" << 1;
    QTest::newRow("set 5000") << 100 << "set5000" << 1000;
    QTest::newRow("set 250") << 100 << "set250" << 250;
}

void TestPage::zoomLimits() {
    QFETCH(int, start);
    QFETCH(QString, op);
    QFETCH(int, expected);
    const QString strPath = m_dir.filePath("zoom.bmp");
    QVERIFY(WritePicture(MakePatternPicture(200, 100), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    pair.pView->SetZoom(start);
    // The spy starts after the starting zoom is set, so it counts only the operation's signal:
    // exactly one, even when the zoom was already at its limit.
    QSignalSpy zoomSpy(pair.pView.get(), &CAllView::zoomTextChanged);
    if (op == "in")
        pair.pView->ZoomIn();
    else if (op == "out")
        pair.pView->ZoomOut();
    else
        pair.pView->SetZoom(op.mid(3).toInt());
    // The view's state and the picture's own zoom must agree.
    QCOMPARE(pair.pView->CurrentState().nZoom, expected);
    QCOMPARE(pair.pImage->Zoom(), expected);
    QCOMPARE(zoomSpy.count(), 1);
    QCOMPARE(zoomSpy.at(0).at(0).toInt(), expected);
}

// The columns give the picture size, an optional cut-out with the zoom it was made at, the zooms
// applied in turn and the extent expected after each.
void TestPage::zoomSequenceExtents_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("cut");   // a cut-out state's rcCut (empty: the whole picture)
    QTest::addColumn<int>("cutZoom"); // its nCutZoom
    QTest::addColumn<QList<int>>("zooms");
    QTest::addColumn<QList<QSize>>("extents"); // after each zoom
    // Every extent is the cut rectangle rescaled from its own zoom, whatever came before.
    QTest::newRow("a visit to 1 %")
        << QSize(1280, 20000) << QRect() << 100 << QList<int>{1, 300, 100, 1000}
        << QList<QSize>{{12, 200}, {3840, 60000}, {1280, 20000}, {12800, 200000}};
    QTest::newRow("35, 33, 1000, back to 100")
        << QSize(1280, 2000) << QRect() << 100 << QList<int>{35, 33, 1000, 100}
        << QList<QSize>{{448, 700}, {422, 660}, {12800, 20000}, {1280, 2000}};
    QTest::newRow("climbing in odd steps")
        << QSize(1280, 20000) << QRect() << 100 << QList<int>{7, 13, 29, 61, 997}
        << QList<QSize>{{89, 1400}, {166, 2600}, {371, 5800}, {780, 12200}, {12761, 199400}};
    QTest::newRow("down and up by tens")
        << QSize(333, 777) << QRect() << 100 << QList<int>{90, 80, 70, 80, 90, 100, 110}
        << QList<QSize>{{299, 699}, {266, 621}, {233, 543}, {266, 621},
                        {299, 699}, {333, 777}, {366, 854}};
    // A 333 x 777 cut-out made at 35 %: at 10 % the extent is 333 * 10 / 35 = 95 by 777 * 10 / 35
    // = 222, and at 36 % it is 342 x 799.
    QTest::newRow("a cut-out made at 35 %")
        << QSize(1280, 2400) << QRect(0, 0, 333, 777) << 35 << QList<int>{10, 1, 1000, 35, 36}
        << QList<QSize>{{95, 222}, {9, 22}, {9514, 22200}, {333, 777}, {342, 799}};
}

void TestPage::zoomSequenceExtents() {
    QFETCH(QSize, picture);
    QFETCH(QRect, cut);
    QFETCH(int, cutZoom);
    QFETCH(QList<int>, zooms);
    QFETCH(QList<QSize>, extents);
    const QString strPath = m_dir.filePath("rescale.bmp");
    QVERIFY(WritePicture(MakePatternPicture(picture.width(), picture.height()), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    CAllView& view = *pair.pView;
    CSBImage& image = *pair.pImage;
    if (!cut.isEmpty()) {
        VIEWSTATE state;
        state.nZoom = state.nCutZoom = cutZoom;
        state.rcView = state.rcCut = cut;
        // The source rectangle is the cut rescaled to 100 %, 951 x 2220 in the last row, offset
        // from the picture's corner.
        state.rcSource = QRect(10, 20, cut.width() * 100 / cutZoom, cut.height() * 100 / cutZoom);
        image.PushViewState(state);
        // UpdateExtent makes the view take up the pushed state before the first zoom.
        view.UpdateExtent();
    }
    // The zooms apply in turn to the same pair, and every step checks the extent and both scroll
    // ranges.
    for (int i = 0; i < zooms.size(); ++i) {
        view.SetZoom(zooms[i]);
        QCOMPARE(view.m_sizeExtent, extents[i]);
        // Each scroll range is the part of the extent beyond the viewport, or 0 where the extent
        // fits.
        QCOMPARE(view.verticalScrollBar()->maximum(),
                 qMax(0, extents[i].height() - view.viewport()->height()));
        QCOMPARE(view.horizontalScrollBar()->maximum(),
                 qMax(0, extents[i].width() - view.viewport()->width()));
    }
}

// The rows show the fit as a window side over a picture side, as a percentage: the width decides
// when the picture is relatively wider, otherwise the height. 2 x 2 gives 800 * 100 / 2 = 40000
// with no upper cap, while 1 x 100000 gives 0.8, which rises to 1.
void TestPage::fitZoom_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("startZoom");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("expected");
    QTest::newRow("200x100 into 1000x800") << QSize(200, 100) << 100 << QSize(1000, 800) << 500;
    QTest::newRow("zoom does not matter") << QSize(200, 100) << 30 << QSize(1000, 800) << 500;
    QTest::newRow("tall page") << QSize(1280, 20000) << 100 << QSize(1000, 800) << 4;
    QTest::newRow("wide strip") << QSize(4000, 100) << 100 << QSize(1000, 800) << 25;
    QTest::newRow("beyond 1000") << QSize(2, 2) << 100 << QSize(1000, 800) << 40000;
    QTest::newRow("below 1") << QSize(1, 100000) << 100 << QSize(1000, 800) << 1;
    // Same aspect ratio: not "less than", so the height decides.
    QTest::newRow("equal aspect") << QSize(500, 400) << 100 << QSize(1000, 800) << 200;
}

void TestPage::fitZoom() {
    QFETCH(QSize, picture);
    QFETCH(int, startZoom);
    QFETCH(QSize, window);
    QFETCH(int, expected);
    const QString strPath = m_dir.filePath("fit.bmp");
    QVERIFY(WritePicture(MakePatternPicture(picture.width(), picture.height()), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    // The starting zoom is set first to show that it plays no part in the result.
    pair.pView->SetZoom(startZoom);
    pair.pView->resize(window); // the fit uses the view window's outer size
    // FitZoom returns the zoom it sets, and both the view and the picture take that zoom.
    QCOMPARE(pair.pView->FitZoom(), expected);
    QCOMPARE(pair.pView->CurrentState().nZoom, expected);
    QCOMPARE(pair.pImage->Zoom(), expected);
}

// The picture sits unscaled at the client's top-left corner; everything right of column 99 or
// below row 49 is the grey field.
void TestPage::smallPictureOnGreyField() {
    const QString strPath = m_dir.filePath("small.bmp");
    const QImage picture = MakePatternPicture(100, 50);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(300, 200)));
    QImage client;
    // RenderClient paints the viewport's contents into client, at the viewport's size.
    pair.pView->RenderClient(client);
    QCOMPARE(client.size(), QSize(300, 200));
    const QRgb grey = qRgb(128, 128, 128);
    QCOMPARE(client.pixel(0, 0), picture.pixel(0, 0));
    QCOMPARE(client.pixel(99, 49), picture.pixel(99, 49));
    QCOMPARE(client.pixel(100, 0), grey);
    QCOMPARE(client.pixel(0, 50), grey);
    QCOMPARE(client.pixel(299, 199), grey);
    QCOMPARE(client.copy(0, 0, 100, 50), picture);
}

void TestPage::paintShowsVisibleSourcePart_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::newRow("100 %") << 100 << QPoint(30, 700);
    QTest::newRow("200 %") << 200 << QPoint(100, 150);
    QTest::newRow("400 %") << 400 << QPoint(1234, 5678);
    // Shrunk views average instead (tst_pageshrink).
}

// Scrolls through the bars, then renders: the origin the render used must equal the scroll
// position read before it.
void TestPage::paintShowsVisibleSourcePart() {
    QFETCH(int, zoom);
    QFETCH(QPoint, scroll);
    const QString strPath = m_dir.filePath("visible.bmp");
    // A 600 x 3000 picture in a 400 x 300 viewport, so every zoom row can scroll both ways.
    const QImage picture = MakePatternPicture(600, 3000);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CAllView& view = *pair.pView;
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(scroll.x());
    view.verticalScrollBar()->setValue(scroll.y());
    const QPoint ptOrigin = view.ScrollPosition();
    QImage client;
    view.RenderClient(client);
    QCOMPARE(view.m_ptOrigin, ptOrigin);
    // Every shown pixel comes from within one source pixel of the one under its centre,
    // (x + 0.5) * 100 / zoom (nearest neighbour over the truncated source rectangle).
    const QSize sizeShown = view.m_sizeExtent.boundedTo(client.size());
    // Sampling every 7th row and 5th column keeps the loop short.
    for (int y = 0; y < sizeShown.height(); y += 7) {
        for (int x = 0; x < sizeShown.width(); x += 5) {
            const QRgb c = client.pixel(x, y);
            // At 200 % scrolled to x 100, client x 0 samples (100 + 0.5) * 100 / 200 = 50.25,
            // which is source column 50.
            const int sx = int((ptOrigin.x() + x + 0.5) * 100 / zoom);
            const int sy = int((ptOrigin.y() + y + 0.5) * 100 / zoom);
            // Red and green hold the low bytes of the source coordinates.
            const int dx = qAbs(int(((qRed(c) - sx) & 0xFF) << 24) >> 24);
            const int dy = qAbs(int(((qGreen(c) - sy) & 0xFF) << 24) >> 24);
            if (dx > 1 || dy > 1)
                QFAIL(qPrintable(QString("client (%1, %2) shows (%3, %4), expected about "
                                         "(%5, %6)")
                                     .arg(x)
                                     .arg(y)
                                     .arg(qRed(c))
                                     .arg(qGreen(c))
                                     .arg(sx & 0xFF)
                                     .arg(sy & 0xFF)));
        }
    }
}

void TestPage::scrollCodes_data() {
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QPoint>("expected");
    // 1280 x 20000 in a 1000 x 800 viewport: pages 128 x 800 (a tenth of the width; the
    // visible height), lines 12 x 80 (a hundredth of the width; a tenth of the visible height);
    // limits 280 x 19200.
    QTest::newRow("line down") << QPoint(0, 0) << 0x01FFu << 0 << QPoint(0, 80);
    QTest::newRow("line up clamps") << QPoint(0, 50) << 0x00FFu << 0 << QPoint(0, 0);
    // 100 + 800 = 900 for a page down; 1000 - 800 = 200 for a page up; 10 + 12 = 22 for a line
    // right.
    QTest::newRow("page down") << QPoint(0, 100) << 0x03FFu << 0 << QPoint(0, 900);
    QTest::newRow("page up") << QPoint(0, 1000) << 0x02FFu << 0 << QPoint(0, 200);
    QTest::newRow("page right") << QPoint(0, 0) << 0xFF03u << 0 << QPoint(128, 0);
    QTest::newRow("line right") << QPoint(10, 0) << 0xFF01u << 0 << QPoint(22, 0);
    QTest::newRow("to end") << QPoint(5, 5) << 0x0707u << 0 << QPoint(280, 19200);
    QTest::newRow("to start") << QPoint(200, 900) << 0x0606u << 0 << QPoint(0, 0);
    // Position codes move to pos, and 99999 is clamped to the 19200 limit.
    QTest::newRow("thumb") << QPoint(0, 0) << 0x05FFu << 4321 << QPoint(0, 4321);
    QTest::newRow("thumb beyond") << QPoint(0, 0) << 0x04FFu << 99999 << QPoint(0, 19200);
    QTest::newRow("codes above 7") << QPoint(50, 60) << 0x0809u << 0 << QPoint(50, 60);
    // 19000 + 800 passes the limit and stops at 19200.
    QTest::newRow("page down at end") << QPoint(0, 19000) << 0x03FFu << 0 << QPoint(0, 19200);
}

void TestPage::scrollCodes() {
    QFETCH(QPoint, start);
    QFETCH(uint, code);
    QFETCH(int, pos);
    QFETCH(QPoint, expected);
    // The 1280 x 20000 JPEG is written once and reused by every row; m_dir lasts for the whole
    // test case.
    static QString s_strPath;
    if (s_strPath.isEmpty()) {
        s_strPath = m_dir.filePath("scroll.jpg");
        QVERIFY(WritePicture(MakePatternPicture(1280, 20000), s_strPath));
    }
    PagePair pair;
    QVERIFY(pair.Load(s_strPath));
    // The fixture's sizing must give exactly the viewport that the step sizes are worked out for.
    QCOMPARE(pair.pView->viewport()->size(), QSize(1000, 800));
    QCOMPARE(pair.pView->ScrollPageSize(), QSize(128, 800));
    QCOMPARE(pair.pView->ScrollLineSize(), QSize(12, 80));
    pair.pView->horizontalScrollBar()->setValue(start.x());
    pair.pView->verticalScrollBar()->setValue(start.y());
    // OnScroll returns true for every row, even one whose codes move nothing.
    QVERIFY(pair.pView->OnScroll(code, pos));
    QCOMPARE(pair.pView->ScrollPosition(), expected);
}

// The rows show a line step equal to the smaller of a hundredth of the extent and a tenth of the
// viewport, and a page step equal to the smaller of a tenth of the extent and the viewport.
void TestPage::scrollStepsFollowTheView_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("key");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("expected");
    const QSize sizeTall(1280, 20000), sizeView(1000, 800);
    // At 1000 % the page is 12800 x 200000: a hundredth of it would be 2000 pixels a line.
    QTest::newRow("1000 % down") << sizeTall << 1000 << sizeView << int(Qt::Key_Down)
                                 << QPoint(0, 5000) << QPoint(0, 5080);
    QTest::newRow("1000 % up") << sizeTall << 1000 << sizeView << int(Qt::Key_Up) << QPoint(0, 5000)
                               << QPoint(0, 4920);
    // Across, a hundredth of 12800 is 128, but a tenth of the 1000-pixel viewport is 100, so 300
    // becomes 400.
    QTest::newRow("1000 % right") << sizeTall << 1000 << sizeView << int(Qt::Key_Right)
                                  << QPoint(300, 0) << QPoint(400, 0);
    QTest::newRow("1000 % page down") << sizeTall << 1000 << sizeView << int(Qt::Key_PageDown)
                                      << QPoint(0, 5000) << QPoint(0, 5800);
    QTest::newRow("1000 % page up") << sizeTall << 1000 << sizeView << int(Qt::Key_PageUp)
                                    << QPoint(0, 5000) << QPoint(0, 4200);
    // Where a hundredth or a tenth of the extent is smaller, it stays the step.
    QTest::newRow("35 % down") << sizeTall << 35 << sizeView << int(Qt::Key_Down) << QPoint(0, 100)
                               << QPoint(0, 170);
    QTest::newRow("35 % page down")
        << sizeTall << 35 << sizeView << int(Qt::Key_PageDown) << QPoint(0, 100) << QPoint(0, 800);
    // In a 700 x 5000 picture a tenth of the height is 500, less than the 800-pixel viewport.
    QTest::newRow("short page down") << QSize(700, 5000) << 100 << sizeView << int(Qt::Key_PageDown)
                                     << QPoint(0, 100) << QPoint(0, 600);
    // A small window: a tenth of its own height.
    QTest::newRow("small window down") << sizeTall << 100 << QSize(300, 150) << int(Qt::Key_Down)
                                       << QPoint(0, 100) << QPoint(0, 115);
    // In a 150-row viewport a page is 150, since a tenth of 20000 is larger.
    QTest::newRow("small window page down")
        << sizeTall << 100 << QSize(300, 150) << int(Qt::Key_PageDown) << QPoint(0, 100)
        << QPoint(0, 250);
    // Home and End: top and bottom; the horizontal position stays.
    QTest::newRow("end") << sizeTall << 1000 << sizeView << int(Qt::Key_End) << QPoint(300, 5000)
                         << QPoint(300, 200000 - 800);
    QTest::newRow("home") << sizeTall << 1000 << sizeView << int(Qt::Key_Home) << QPoint(300, 5000)
                          << QPoint(300, 0);
    // At 100 % the bottom is 20000 - 800 = 19200.
    QTest::newRow("end at 100 %") << sizeTall << 100 << sizeView << int(Qt::Key_End) << QPoint(0, 0)
                                  << QPoint(0, 19200);
}

void TestPage::scrollStepsFollowTheView() {
    QFETCH(QSize, picture);
    QFETCH(int, zoom);
    QFETCH(QSize, viewport);
    QFETCH(int, key);
    QFETCH(QPoint, start);
    QFETCH(QPoint, expected);
    const QString strPath =
        m_dir.filePath(QString("steps%1x%2.jpg").arg(picture.width()).arg(picture.height()));
    // The file name carries the picture size, so rows with different pictures never share a file,
    // and each file is written only once.
    if (!QFile::exists(strPath))
        QVERIFY(WritePicture(MakePatternPicture(picture.width(), picture.height()), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, viewport));
    CAllView& view = *pair.pView;
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(start.x());
    view.verticalScrollBar()->setValue(start.y());
    // Checks that the start position took, so a clamp cannot hide a wrong step.
    QCOMPARE(view.ScrollPosition(), start);
    // The key goes to the view itself, not to its viewport.
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(view.ScrollPosition(), expected);
}

void TestPage::wheelAndKeys() {
    const QString strPath = m_dir.filePath("wheel.bmp");
    QVERIFY(WritePicture(MakePatternPicture(700, 5000), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    CAllView& view = *pair.pView;
    QWidget* pViewport = view.viewport();
    // Sends a vertical wheel turn straight to the viewport; negative deltas scroll down and
    // positive ones scroll up.
    const auto wheel = [pViewport](int nDelta) {
        QWheelEvent event(QPointF(10, 10), pViewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, nDelta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(pViewport, &event);
    };
    wheel(-120); // one notch down moves 120 pixels
    QCOMPARE(view.ScrollPosition(), QPoint(0, 120));
    // -360 is three notches: 120 + 360 = 480.
    wheel(-360);
    QCOMPARE(view.ScrollPosition(), QPoint(0, 480));
    // +1000 would pass the top, so the position stops at 0.
    wheel(1000);
    QCOMPARE(view.ScrollPosition(), QPoint(0, 0));

    // Scrolling keys must send no command; from here on the spy collects the commands the other
    // keys send.
    QSignalSpy commandSpy(&view, &CAllView::sendCommand);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.ScrollPosition(), QPoint(0, 50)); // a line is a hundredth of 5000
    QTest::keyClick(&view, Qt::Key_Right);          // the picture is narrower: no horizontal bar
    QCOMPARE(view.ScrollPosition(), QPoint(0, 50));
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.ScrollPosition(), QPoint(0, 0));
    QVERIFY(commandSpy.isEmpty());

    QTest::keyClick(&view, Qt::Key_Plus, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Minus);
    QTest::keyClick(&view, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(&view, Qt::Key_F5);
    QTest::keyClick(&view, Qt::Key_F6);
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Delete);
    pair.pImage->SetTool(TOOL_RANGE);
    QTest::keyClick(&view, Qt::Key_Delete);
    pair.pImage->SetAnnotate(0);
    QTest::keyClick(&view, Qt::Key_Delete); // nothing in cut-out mode
    QList<int> commands;
    for (const QList<QVariant>& args : commandSpy)
        commands << args.at(0).toInt();
    // Shifted plus and keypad plus send the same value; the two Delete clicks before cut-out mode
    // send different values as the tool changes, and the last sends none, so ten clicks give nine
    // values.
    QCOMPARE(commands, (QList<int>{32790, 32791, 32790, 32771, 32772, 32784, 32785, 32788, 32858}));
}

// A shape tracker keeps picture coordinates through a scroll, so a stroke drawn at row 300 shows
// at client row 250 after a move of 50 down.
void TestPage::scrollMovesShapeTrackers() {
    const QString strPath = m_dir.filePath("tracker.bmp");
    QVERIFY(WritePicture(MakePatternPicture(700, 5000), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    CStroke* pStroke = AddStroke(*pair.pImage, 100, 300, 200, 300);
    // Records the tracker's rectangle before scrolling, to show that the scroll leaves it alone.
    const QRect rcBefore = pStroke->Tracker().m_rect;
    // A line here is 50, a hundredth of the 5000-row picture.
    pair.pView->OnScroll(0x01FF, 0); // one line (50) down
    QCOMPARE(pair.pView->ScrollPosition(), QPoint(0, 50));
    QCOMPARE(pStroke->Tracker().m_rect, rcBefore); // kept on the picture, not on the window
    // The stroke still covers the same picture pixels: it is drawn 50 pixels higher.
    QImage client;
    pair.pView->RenderClient(client);
    // Column 150 lies on the stroke from x 100 to 200; its old client row no longer shows it.
    QCOMPARE(client.pixel(150, 250), qRgb(0, 0, 0));
    QVERIFY(client.pixel(150, 300) != qRgb(0, 0, 0));
}

void TestPage::statusPanesAndZoomText() {
    const QString strPath = m_dir.filePath("panes.bmp");
    QVERIFY(WritePicture(MakePatternPicture(320, 240), strPath));
    PagePair pair;
    // The spies start before Load, so the signals sent while loading are counted.
    QSignalSpy paneSpy(pair.pView.get(), &CAllView::showPaneValue);
    QSignalSpy zoomSpy(pair.pView.get(), &CAllView::zoomTextChanged);
    QVERIFY(pair.Load(strPath));
    // The pane value sent with 59145 is the extent, which follows the zoom: 320 x 240 at 100 %,
    // then 160 x 120 at 50 %.
    QVERIFY(paneSpy.contains(QList<QVariant>{59145, 320, 240}));
    QCOMPARE(zoomSpy.last().at(0).toInt(), 100);
    paneSpy.clear();
    pair.pView->SetZoom(50);
    QCOMPARE(paneSpy.last(), (QList<QVariant>{59145, 160, 120}));
    QCOMPARE(zoomSpy.last().at(0).toInt(), 50);
}

void TestPage::cursors_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("annotate");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("cursor");
    // A 300 x 200 picture; range selection (50, 50, 100 x 80) with handles outside (7 px);
    // a stroke whose frame is (200, 20)-(260, 60).
    QTest::newRow("no tool") << -1 << 1 << QPoint(10, 10) << "default";
    QTest::newRow("pen") << 1 << 1 << QPoint(10, 10) << "default";
    QTest::newRow("arrow tool") << 2 << 1 << QPoint(10, 10) << "draw";
    QTest::newRow("text box tool") << 3 << 1 << QPoint(299, 199) << "draw";
    // The picture's right and bottom edges (x 300, y 200) still count as on the picture; x 301
    // does not.
    QTest::newRow("edge counts") << 2 << 1 << QPoint(300, 200) << "draw";
    QTest::newRow("beside the picture") << 2 << 1 << QPoint(301, 100) << "default";
    QTest::newRow("cut-out mode") << -1 << 0 << QPoint(10, 10) << "draw";
    QTest::newRow("cut-out mode outside") << -1 << 0 << QPoint(350, 10) << "default";
    QTest::newRow("range inside") << 4 << 1 << QPoint(100, 90) << "move";
    // The selection spans 50..149 by 50..129; points 4 pixels outside each edge, at 46, 153 or
    // 133, fall on its handles.
    QTest::newRow("range top-left") << 4 << 1 << QPoint(46, 46) << "nwse";
    QTest::newRow("range bottom-right") << 4 << 1 << QPoint(153, 133) << "nwse";
    QTest::newRow("range top-right") << 4 << 1 << QPoint(153, 46) << "nesw";
    QTest::newRow("range bottom-left") << 4 << 1 << QPoint(46, 133) << "nesw";
    QTest::newRow("range top") << 4 << 1 << QPoint(100, 46) << "ns";
    QTest::newRow("range bottom") << 4 << 1 << QPoint(100, 133) << "ns";
    QTest::newRow("range left") << 4 << 1 << QPoint(46, 90) << "we";
    QTest::newRow("range right") << 4 << 1 << QPoint(153, 90) << "we";
    QTest::newRow("range elsewhere") << 4 << 1 << QPoint(250, 180) << "draw";
    QTest::newRow("select on stroke") << 0 << 1 << QPoint(230, 40) << "move";
    QTest::newRow("select elsewhere") << 0 << 1 << QPoint(100, 150) << "default";
}

void TestPage::cursors() {
    QFETCH(int, tool);
    QFETCH(int, annotate);
    QFETCH(QPoint, point);
    QFETCH(QString, cursor);
    const QString strPath = m_dir.filePath("cursor.bmp");
    QVERIFY(WritePicture(MakePatternPicture(300, 200), strPath));
    PagePair pair;
    // A 400 x 300 viewport, larger than the picture, so points just beside the picture are still
    // inside the view.
    QVERIFY(pair.Load(strPath, QSize(400, 300)));
    CSBImage& image = *pair.pImage;
    CAllView& view = *pair.pView;
    // Every row sets up the same selection and stroke; only the tool, the mode and the point
    // change.
    image.SetTool(tool);
    image.SetAnnotate(annotate);
    image.SetSelectionRect(QRect(50, 50, 100, 80));
    // The frame is then set by hand, so the select rows depend on (200, 20, 60, 40) and not on the
    // stroke's width.
    AddStroke(image, 210, 30, 250, 50); // width 2: frame (208, 28)-(252, 52)
    image.Strokes().back()->SetFrame(QRect(200, 20, 60, 40));
    const QMap<QString, QCursor> cursors{{"default", QCursor(Qt::ArrowCursor)},
                                         {"draw", view.m_curDraw},
                                         {"move", view.m_curMove},
                                         {"nwse", view.m_curSizeNWSE},
                                         {"nesw", view.m_curSizeNESW},
                                         {"ns", view.m_curSizeNS},
                                         {"we", view.m_curSizeWE}};
    const QCursor actual = view.CursorForPoint(point);
    QString strActual;
    // A cursor matches by shape; bitmap cursors all share one shape, so their pixmaps must match
    // as well. No match leaves the name empty, which fails the compare.
    for (auto it = cursors.cbegin(); it != cursors.cend(); ++it)
        if (it->shape() == actual.shape() &&
            (actual.shape() != Qt::BitmapCursor ||
             it->pixmap().cacheKey() == actual.pixmap().cacheKey()))
            strActual = it.key();
    QCOMPARE(strActual, cursor);
}

// The saved file follows the view state, not scrolling or a render done before saving.
void TestPage::saveWithoutShapesIsDisplayCutOut() {
    QTemporaryDir dir;
    const QString strPath = dir.filePath("Main.bmp");
    const QImage picture = MakePatternPicture(300, 400);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(200, 150)));
    pair.pView->verticalScrollBar()->setValue(90); // the scroll position must not matter
    // Renders into a throwaway image, so any state that painting leaves behind is present when
    // saving.
    pair.pView->RenderClient(*std::make_unique<QImage>());

    // Without a cut-out the file is the whole picture again.
    QVERIFY(pair.pImage->SavePicture());
    QCOMPARE(QImage(strPath).convertToFormat(QImage::Format_RGB32), picture);

    // With a cut-out it is the cut-out of the display picture, whatever the zoom.
    CAllView& view = *pair.pView;
    CSBImage& image = *pair.pImage;
    // A 120 x 250 cut-out from source (17, 23); after zooming to 300 % the file must still be that
    // part of the display picture, at its own size.
    VIEWSTATE state;
    state.rcSource = QRect(17, 23, 120, 250);
    state.rcView = state.rcCut = QRect(0, 0, 120, 250);
    image.PushViewState(state);
    view.UpdateExtent();
    view.SetZoom(300);
    QVERIFY(pair.pImage->SavePicture());
    QCOMPARE(QImage(strPath).convertToFormat(QImage::Format_RGB32),
             image.Display()->copy(17, 23, 120, 250));
    QVERIFY(CPrompt::Log().isEmpty());
}

void TestPage::saveDrawsOnlyVisibleShapes() {
    QTemporaryDir dir;
    const QString strPath = dir.filePath("Main.bmp");
    const QImage picture = MakePatternPicture(300, 200);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    CStroke* pStroke = AddStroke(*pair.pImage, 20, 50, 200, 50);
    pStroke->SetVisible(0); // deleted
    QVERIFY(pair.pImage->SavePicture());
    QCOMPARE(QImage(strPath).convertToFormat(QImage::Format_RGB32), picture);

    pStroke->SetVisible(1);
    QVERIFY(pair.pImage->SavePicture());
    const QImage saved = QImage(strPath).convertToFormat(QImage::Format_RGB32);
    // The stroke runs along row 50 from x 20 to 200; row 120 is untouched.
    QCOMPARE(saved.pixel(100, 50), qRgb(0, 0, 0));
    QCOMPARE(saved.pixel(100, 120), picture.pixel(100, 120));
    // The display itself never takes the shapes.
    QCOMPARE(*pair.pImage->Display(), picture);
}

// Saving follows the new path's extension: jpg, jpeg, gif and bmp in any case are written; pdf is
// refused with one prompt; png, no extension and a bare dot are refused without one.
void TestPage::saveFormats_data() {
    QTest::addColumn<QString>("saveName");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("message");
    QTest::newRow("jpg") << "Main.jpg" << true << QByteArray("jpeg") << false;
    QTest::newRow("jpeg") << "Out.jpeg" << true << QByteArray("jpeg") << false;
    QTest::newRow("gif") << "Out.gif" << true << QByteArray("gif") << false;
    QTest::newRow("BMP upper") << "Out.BMP" << true << QByteArray("bmp") << false;
    QTest::newRow("pdf") << "Out.pdf" << false << QByteArray() << true;
    QTest::newRow("png") << "Out.png" << false << QByteArray() << false;
    QTest::newRow("no dot") << "Out" << false << QByteArray() << false;
    QTest::newRow("empty extension") << "Out." << false << QByteArray() << false;
}

void TestPage::saveFormats() {
    QFETCH(QString, saveName);
    QFETCH(bool, saved);
    QFETCH(QByteArray, format);
    QFETCH(bool, message);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("Main.jpg");
    const QImage picture = MakePatternPicture(160, 120);
    QVERIFY(WritePicture(picture, strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    // Only the path changes; the picture loaded from Main.jpg is what gets written.
    pair.pImage->SetPath(dir.filePath(saveName));
    QCOMPARE(pair.pImage->SavePicture(), saved);
    QCOMPARE(CPrompt::Log().size(), message ? 1 : 0);
    if (!saved) {
        // A refused save leaves no file beside the original.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Main.jpg"});
        return;
    }
    QImageReader reader(pair.pImage->Path());
    QCOMPARE(reader.format(), format);
    const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back.size(), picture.size());
    // JPEG is lossy, so every channel only has to stay within 40 of the display picture.
    if (format == "jpeg") {
        // Highest quality: close to the display picture.
        int nMaxDiff = 0;
        for (int y = 0; y < back.height(); ++y)
            for (int x = 0; x < back.width(); ++x) {
                const QRgb a = back.pixel(x, y), b = pair.pImage->Display()->pixel(x, y);
                nMaxDiff = std::max({nMaxDiff, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                     qAbs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(nMaxDiff <= 40, qPrintable(QString::number(nMaxDiff)));
    }
}

// A save into a folder that cannot be written fails with one prompt and leaves the old file, the
// folder's listing and the unsaved shapes as they were.
void TestPage::saveIntoReadOnlyFolderKeepsOldFile() {
    QTemporaryDir dir;
    const QString strFolder = dir.filePath("scrap");
    QVERIFY(QDir().mkpath(strFolder));
    const QString strPath = strFolder + "/Main.jpg";
    QVERIFY(WritePicture(MakePatternPicture(200, 150), strPath));
    const QByteArray before = ReadAll(strPath);
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    AddStroke(*pair.pImage, 10, 10, 100, 100);

    // Read and execute for everyone and write for no one: files inside can be read, but none can
    // be created or replaced.
    QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                         QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // Root passes every permission check; an ordinary file-system identity does not.
    const bool bRoot = geteuid() == 0;
    // For root, the file-system id is switched to 65534 around the save only, so the permission
    // check applies; it goes back to 0 before any check can return early.
    if (bRoot)
        setfsuid(65534);
    const bool bSaved = pair.pImage->SavePicture();
    if (bRoot)
        setfsuid(0);
    // Write access comes back before the checks, so a failing check still leaves a folder that
    // QTemporaryDir can remove.
    QFile::setPermissions(strFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!bSaved);
    QCOMPARE(CPrompt::Log().size(), 1);
    QVERIFY(!CPrompt::Log().first().isEmpty());
    QCOMPARE(ReadAll(strPath), before);
    // Hidden files are included, so no temporary file may remain beside Main.jpg.
    QCOMPARE(QDir(strFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"Main.jpg"});
    // The failed save keeps the picture marked unsaved, with its one stroke.
    QVERIFY(!pair.pImage->IsAtSavedState());
    QCOMPARE(pair.pImage->Shapes().size(), size_t(1));
    QCOMPARE(pair.pImage->Strokes().size(), size_t(1));
}

// Undo hides the stroke and redo shows it again; ClearShapes then drops the shapes, the strokes,
// the history and both positions, after which undo and redo do nothing.
void TestPage::clearShapesEmptiesHistory() {
    const QString strPath = m_dir.filePath("history.bmp");
    QVERIFY(WritePicture(MakePatternPicture(100, 100), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath));
    CStroke* pStroke = AddStroke(*pair.pImage, 10, 10, 50, 50);
    QVERIFY(pair.pImage->UndoPosition());
    pair.pImage->Undo();
    QCOMPARE(pStroke->IsVisible(), 0);
    pair.pImage->Redo();
    QCOMPARE(pStroke->IsVisible(), 1);
    pair.pImage->ClearShapes();
    QVERIFY(!pair.pImage->UndoPosition() && !pair.pImage->RedoPosition());
    QVERIFY(pair.pImage->Shapes().empty() && pair.pImage->Strokes().empty() &&
            pair.pImage->History().empty());
    pair.pImage->Undo(); // nothing to do, nothing to crash on
    pair.pImage->Redo();
}

// Dropping the picture clears the view's pointer to it; the view then renders only the grey field,
// and zoom and scroll calls must still return.
void TestPage::viewOutlivesPicture() {
    const QString strPath = m_dir.filePath("outlive.bmp");
    QVERIFY(WritePicture(MakePatternPicture(50, 40), strPath));
    PagePair pair;
    QVERIFY(pair.Load(strPath, QSize(100, 80)));
    pair.pImage.reset(); // the document drops the picture; the view stays
    QCOMPARE(pair.pView->m_pImage, nullptr);
    QImage client;
    pair.pView->RenderClient(client);
    QCOMPARE(client.pixel(10, 10), qRgb(128, 128, 128));
    pair.pView->SetZoom(200);
    pair.pView->OnScroll(0x0101, 0);
}

// A picture too large to show is reported once the main window is on the screen, not over an
// empty one while the program starts.
void TestPage::tooLargeWaitsForTheWindow() {
    const QString strPath = m_dir.filePath("huge.jpg");
    QVERIFY(WriteAll(strPath, WithJpegSize(JpegBytes(MakePatternPicture(30, 20)), 65000, 65000)));
    QWidget window;
    // The view is a child of a window that is not yet shown.
    auto* pView = new CAllView(&window);
    CSBImage image;
    pView->SetImage(&image);
    image.SetPath(strPath);
    // The load fails at once, but the prompt waits, so the log is still empty here.
    QVERIFY(!image.LoadPicture());
    QVERIFY(CPrompt::Log().isEmpty());
    window.show();
    // QTRY_COMPARE lets the event loop run until the deferred prompt arrives.
    QTRY_COMPARE(CPrompt::Log(), QStringList{kTooLarge});
    // Unhooks the view from the picture before the image and the window go out of scope.
    pView->SetImage(nullptr);
}

QTEST_MAIN(TestPage)
#include "tst_page.moc"
