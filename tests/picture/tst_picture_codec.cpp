// The picture codec against hostile files and a disk that will not take the picture.
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "TestFiles.h"

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace {

void Put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void Put32(QByteArray& b, quint32 v) {
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}

struct TiffTag {
    quint16 nTag;
    quint16 nType; // 3 SHORT, 4 LONG
    quint32 nValue;
};

// A 1 x 1 grey picture of the given level, uncompressed, with any extra tags.
QList<TiffTag> GreyTags(quint32 nDataOffset, QList<TiffTag> extra = {}) {
    QList<TiffTag> tags{{256, 3, 1},           {257, 3, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                        {273, 4, nDataOffset}, {277, 3, 1}, {278, 3, 1}, {279, 4, 1}};
    tags += extra;
    return tags;
}

QByteArray ClassicTiff(uchar level, QList<TiffTag> extra) {
    const int nTags = 9 + int(extra.size());
    const quint32 nData = 8 + 2 + 12 * nTags + 4;
    QByteArray b("II*\0", 4);
    Put32(b, 8);
    Put16(b, quint16(nTags));
    for (const TiffTag& t : GreyTags(nData, extra)) {
        Put16(b, t.nTag);
        Put16(b, t.nType);
        Put32(b, 1);
        if (t.nType == 3) {
            Put16(b, quint16(t.nValue));
            Put16(b, 0);
        } else {
            Put32(b, t.nValue);
        }
    }
    Put32(b, 0);
    b.append(char(level));
    return b;
}

QByteArray BmpHeader(qint32 nWidth, qint32 nHeight, quint16 nBits) {
    QByteArray b("BM", 2);
    Put32(b, 0);  // file size: not trusted
    Put32(b, 0);  // reserved
    Put32(b, 54); // pixel data offset
    Put32(b, 40);
    Put32(b, quint32(nWidth));
    Put32(b, quint32(nHeight));
    Put16(b, 1);
    Put16(b, nBits);
    Put32(b, 0); // BI_RGB
    return b;
}

} // namespace

class TestPictureCodec : public QObject {
    Q_OBJECT
private slots:
    void tiffReadsAfterAnotherLibraryHadOne();
    void bmpCompletenessWithExtremeSizes_data();
    void bmpCompletenessWithExtremeSizes();
    void fileShrinkingWhileDecodedIsNotLoaded();
    void jpegIsWrittenAsBefore_data();
    void jpegIsWrittenAsBefore();
    void saveThatCannotBeWrittenSaysWhy_data();
    void saveThatCannotBeWrittenSaysWhy();
    void gifTooLargeIsRefused_data();
    void gifTooLargeIsRefused();
};

void TestPictureCodec::tiffReadsAfterAnotherLibraryHadOne() {
    QTemporaryDir tmp;
    const QString junk = tmp.path() + "/junk.tif";
    const QString tagged = tmp.path() + "/tagged.tif";
    // Not a TIFF at all: Qt's reader turns it down at the header.
    WriteBytes(junk, "not a picture, only a name that says so\n");
    // An unknown private tag: libtiff warns about it while Qt's reader decodes the picture.
    WriteBytes(tagged, ClassicTiff(0x80, {{65000, 3, 7}}));
    QImage image;
    QCOMPARE(CPictureCodec::Load(junk, PICTURE_TIFF, image), CPictureCodec::LOAD_FAILED);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(CPictureCodec::Load(tagged, PICTURE_TIFF, image), CPictureCodec::LOAD_OK);
        QCOMPARE(image.size(), QSize(1, 1));
        QCOMPARE(qGray(image.pixel(0, 0)), 0x80);
    }
}

void TestPictureCodec::bmpCompletenessWithExtremeSizes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::newRow("36 bytes, widest and tallest")
        << BmpHeader(0x7FFFFFFF, qint32(0x80000000u), 32) << false;
    QTest::newRow("36 bytes, widest, tallest upwards")
        << BmpHeader(0x7FFFFFFF, 0x7FFFFFFF, 32) << false;
    QTest::newRow("36 bytes, widest one row") << BmpHeader(0x7FFFFFFF, 1, 1) << false;
    QTest::newRow("offset past the end")
        << BmpHeader(1, 0, 24).replace(10, 4, QByteArray("\xFF\xFF\xFF\x7F", 4)) << false;
    QByteArray whole = BmpHeader(2, -2, 24);
    whole.append(QByteArray(54 - whole.size() + 2 * 8, '\0'));
    QTest::newRow("whole 2 x 2, top down") << whole << true;
    QTest::newRow("one byte short") << whole.left(whole.size() - 1) << false;
}

void TestPictureCodec::bmpCompletenessWithExtremeSizes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QCOMPARE(CPictureCodec::IsCompleteBmp(reinterpret_cast<const uchar*>(bytes.constData()),
                                          bytes.size()),
             complete);
}

void TestPictureCodec::fileShrinkingWhileDecodedIsNotLoaded() {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/shrinking.bmp";
    QImage picture(1500, 1500, QImage::Format_RGB888);
    picture.fill(Qt::darkCyan);
    QByteArray whole;
    {
        QBuffer buffer(&whole);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "BMP"));
    }
    WriteBytes(path, whole);

    // One thread decodes the file again and again. Each time it starts a load, this one cuts
    // the file's last megabyte off in place and writes it again, over and over, until the next
    // load starts; the file is whole whenever a load starts. Every load ends in a result, never
    // in a fault.
    constexpr int kLoads = 40;
    std::atomic<int> nStarted{0};
    std::atomic<int> nLoaded{0};
    std::atomic<int> nRefused{0};
    std::atomic<int> nOther{0};
    std::thread loader([&] {
        for (int i = 0; i < kLoads; ++i) {
            QImage image;
            ++nStarted;
            switch (CPictureCodec::Load(path, PICTURE_BMP, image)) {
            case CPictureCodec::LOAD_OK:
                ++(image.size() == picture.size() ? nLoaded : nOther);
                break;
            case CPictureCodec::LOAD_FAILED:
                ++nRefused;
                break;
            default:
                ++nOther;
            }
        }
        ++nStarted;
    });
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qsizetype nKeep = whole.size() - (1 << 20);
    for (int nSeen = 0; nSeen <= kLoads;) {
        while (nStarted.load() == nSeen) {
        }
        nSeen = nStarted.load();
        while (nStarted.load() == nSeen && nSeen <= kLoads) {
            file.resize(nKeep);
            file.seek(nKeep);
            file.write(whole.mid(nKeep));
            file.flush();
        }
    }
    loader.join();
    QCOMPARE(nLoaded + nRefused, kLoads);
    QCOMPARE(nOther.load(), 0);
}

namespace {

// Colour gradients with noise and sharp edges: chroma sampling and quantisation both show.
QImage TestPicture(QImage::Format format) {
    QImage picture(157, 93, QImage::Format_RGB32); // odd sizes: partial blocks at the edges
    quint32 nSeed = 99;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            nSeed = nSeed * 1664525u + 1013904223u;
            const int n = int(nSeed >> 28);
            picture.setPixel(x, y,
                             (x / 8 + y / 8) % 2 ? qRgb(x + n, 255 - y - n, (x * y) % 256)
                                                 : qRgb(250, 10, 40));
        }
    if (format == QImage::Format_Indexed8)
        return picture.convertToFormat(format, Qt::ThresholdDither);
    if (format == QImage::Format_Grayscale8)
        return picture.convertToFormat(format).convertToFormat(QImage::Format_Indexed8);
    return picture.convertToFormat(format);
}

} // namespace

// The JPEG encoder reads the pixels directly; the files come out as the general image writer
// made them before: same quality, chroma sampling, colour conversion and resolution.
void TestPictureCodec::jpegIsWrittenAsBefore_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("quality");
    QTest::newRow("32-bit, highest quality") << TestPicture(QImage::Format_RGB32) << 255;
    QTest::newRow("32-bit, quality 75") << TestPicture(QImage::Format_RGB32) << 75;
    QTest::newRow("premultiplied") << TestPicture(QImage::Format_ARGB32_Premultiplied) << 100;
    QTest::newRow("24-bit") << TestPicture(QImage::Format_RGB888) << 100;
    QTest::newRow("palette of colours") << TestPicture(QImage::Format_Indexed8) << 100;
    QTest::newRow("palette of greys") << TestPicture(QImage::Format_Grayscale8) << 100;
    QImage dpi = TestPicture(QImage::Format_RGB32);
    dpi.setDotsPerMeterX(5906); // 150 dpi
    dpi.setDotsPerMeterY(11811);
    QTest::newRow("resolution in inches") << dpi << 90;
    dpi.setDotsPerMeterX(5000); // 50 per cm
    dpi.setDotsPerMeterY(3000);
    QTest::newRow("resolution in centimetres") << dpi << 90;
}

void TestPictureCodec::jpegIsWrittenAsBefore() {
    QFETCH(QImage, picture);
    QFETCH(int, quality);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/Main.jpg";
    QString error;
    QVERIFY2(CPictureCodec::Save(picture, path, PICTURE_JPEG, quality, &error), qPrintable(error));
    QByteArray reference;
    {
        QBuffer buffer(&reference);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(qMin(quality, 100));
        QVERIFY(writer.write(picture));
    }
    QCOMPARE(ReadBytes(path), reference);
}

void TestPictureCodec::saveThatCannotBeWrittenSaysWhy_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("jpeg") << int(PICTURE_JPEG);
    QTest::newRow("bmp") << int(PICTURE_BMP);
    QTest::newRow("gif") << int(PICTURE_GIF);
    QTest::newRow("png") << int(PICTURE_PNG);
}

void TestPictureCodec::saveThatCannotBeWrittenSaysWhy() {
    QFETCH(int, format);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/Main.jpg";
    WriteBytes(path, "old picture");
    // Noise: no format squeezes it below the limit.
    QImage picture(800, 800, QImage::Format_RGB32);
    quint32 nSeed = 12345;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            nSeed = nSeed * 1664525u + 1013904223u;
            picture.setPixel(x, y, nSeed >> 8);
        }
    // A file-size limit stops the write as a full disk does.
    struct rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 2048;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool bSaved = CPictureCodec::Save(picture, path, format, 100, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!bSaved);
    QCOMPARE(error, QStringLiteral("ファイルが大きすぎます。"));
    QCOMPARE(ReadBytes(path), QByteArray("old picture"));
}

void TestPictureCodec::gifTooLargeIsRefused_data() {
    const QSize sizeMax = CPictureCodec::GifMaxSize();
    QVERIFY(sizeMax.width() > 1000 && sizeMax.height() > 1000);
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("written");
    QTest::newRow("tallest") << QSize(8, sizeMax.height()) << true;
    QTest::newRow("taller") << QSize(8, sizeMax.height() + 1) << false;
    QTest::newRow("wider") << QSize(sizeMax.width() + 1, 8) << false;
    QTest::newRow("tall capture") << QSize(1280, 20000) << false;
}

// The GIF encoder aborts the program past its limits: such a picture is refused with a reason
// before it gets there, and the file is left alone.
void TestPictureCodec::gifTooLargeIsRefused() {
    QFETCH(QSize, size);
    QFETCH(bool, written);
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/page.gif";
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    QString error;
    QCOMPARE(CPictureCodec::Save(picture, path, PICTURE_GIF, 100, &error), written);
    QCOMPARE(QFile::exists(path), written);
    if (!written)
        QVERIFY(error.contains(QString::number(CPictureCodec::GifMaxSize().height())));
}

QTEST_MAIN(TestPictureCodec)
#include "tst_picture_codec.moc"
