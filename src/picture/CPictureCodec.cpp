#include "picture/CPictureCodec.h"

#include "picture/JpegErrorManager.h"
#include "picture/PictureFormat.h"
#include "store/RegularFile.h"
#include "store/ScrapStore.h"

#include <Magick++.h>
#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/mman.h>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Enough for the largest picture a display may hold (2^31 bits at 24 bits = 89.5 M pixels,
// 4 bytes each in memory); Qt's default limit of 256 MB is lower.
constexpr int kAllocationLimitMB = 400;

QByteArray QtFormatName(int nFormat) {
    switch (nFormat) {
    case PICTURE_BMP:
        return "bmp";
    case PICTURE_GIF:
        return "gif";
    case PICTURE_JPEG:
        return "jpeg";
    case PICTURE_PNG:
        return "png";
    case PICTURE_ICO:
        return "ico";
    case PICTURE_TIFF:
        return "tiff";
    case PICTURE_TGA:
        return "tga";
    case PICTURE_WBMP:
        return "wbmp";
    case PICTURE_PNM:
        return "ppm";
    case PICTURE_MNG:
        return "mng";
    default:
        return QByteArray();
    }
}

// ImageMagick's TIFF coder installs process-wide libtiff error handlers that point at its own
// per-read state, which is freed after the read: a later TIFF read by Qt's plugin (through the
// same libtiff) would report into freed memory. So TIFF goes to ImageMagick only when Qt has no
// TIFF reader at all.
bool QtReadsTiff() {
    static const bool s_bReads = QImageReader::supportedImageFormats().contains("tiff");
    return s_bReads;
}

const char* MagickFormatName(int nFormat) {
    if (nFormat == PICTURE_TIFF && QtReadsTiff())
        return nullptr;
    switch (nFormat) {
    case PICTURE_PCX:
        return "PCX";
    case PICTURE_WMF:
        return "WMF";
    case PICTURE_JP2:
        return "JP2";
    case PICTURE_JPC:
        return "J2K";
    case PICTURE_PGX:
        return "PGX";
    case PICTURE_RAS:
        return "SUN";
    case PICTURE_GIF:
        return "GIF";
    case PICTURE_PNG:
        return "PNG";
    case PICTURE_TIFF:
        return "TIFF";
    case PICTURE_TGA:
        return "TGA";
    case PICTURE_PNM:
        return "PNM";
    case PICTURE_MNG:
        return "MNG";
    default:
        return nullptr;
    }
}

// Pictures below this size are not worth a mapping of their own.
constexpr qsizetype kHugeBufferMin = qsizetype(8) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

struct MappedBuffer {
    void* pData;
    size_t nLength;
};

void ReleaseMapped(void* pInfo) {
    auto* pBuffer = static_cast<MappedBuffer*>(pInfo);
    munmap(pBuffer->pData, pBuffer->nLength);
    delete pBuffer;
}

void InitMagick() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { Magick::InitializeMagick(nullptr); });
}

void SetError(QString* pError, const QString& strText) {
    if (pError)
        *pError = strText;
}

// Reads a picture of a format Qt lacks. The bytes are handed over as a blob with an explicit
// format, so nothing in the file name can change what ImageMagick does.
CPictureCodec::LoadResult LoadWithMagick(const QByteArray& bytes, const char* pszFormat,
                                         QImage& image, QString* pError) {
    InitMagick();
    try {
        Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image probe;
        probe.quiet(true);
        probe.magick(pszFormat);
        probe.ping(blob);
        if (CPictureCodec::IsTooLarge(qint64(probe.columns()), qint64(probe.rows())))
            return CPictureCodec::LOAD_TOO_LARGE;

        Magick::Image picture;
        picture.quiet(true);
        picture.magick(pszFormat);
        picture.read(blob);
        const int nWidth = int(picture.columns());
        const int nHeight = int(picture.rows());
        if (CPictureCodec::IsTooLarge(nWidth, nHeight))
            return CPictureCodec::LOAD_TOO_LARGE;
        QImage result(nWidth, nHeight,
                      picture.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull()) {
            SetError(pError, QStringLiteral("Out of memory"));
            return CPictureCodec::LOAD_FAILED;
        }
        // ARGB32 rows are B, G, R, A bytes on little-endian machines and have no padding.
        picture.write(0, 0, size_t(nWidth), size_t(nHeight), "BGRA", Magick::CharPixel,
                      result.bits());
        if (result.format() == QImage::Format_RGB32) {
            // Some coders leave the alpha byte of opaque pictures undefined; RGB32 wants 0xFF.
            for (int y = 0; y < nHeight; ++y) {
                auto* pLine = reinterpret_cast<QRgb*>(result.scanLine(y));
                for (int x = 0; x < nWidth; ++x)
                    pLine[x] |= 0xFF000000u;
            }
        }
        image = std::move(result);
        return CPictureCodec::LOAD_OK;
    } catch (const Magick::Exception& e) {
        SetError(pError, QString::fromLocal8Bit(e.what()));
        return CPictureCodec::LOAD_FAILED;
    }
}

// GIF: reduced to at most 256 colours without error diffusion.
bool EncodeGif(const QImage& image, QByteArray& out, QString* pError) {
    InitMagick();
    try {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        // RGB32 keeps rows of exactly width * 4 bytes, as the constructor below expects.
        Magick::Image picture(size_t(rgb.width()), size_t(rgb.height()), "BGRA", Magick::CharPixel,
                              rgb.constBits());
        picture.matte(false);
        picture.quantizeDither(false);
        picture.quantizeColors(256);
        picture.quantize();
        picture.magick("GIF");
        Magick::Blob blob;
        picture.write(&blob);
        out = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        return true;
    } catch (const Magick::Exception& e) {
        SetError(pError, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace

QSize CPictureCodec::GifMaxSize() {
    InitMagick();
    const auto limit = [](MagickCore::ResourceType type) {
        const MagickCore::MagickSizeType nLimit = MagickCore::GetMagickResourceLimit(type);
        return int(qMin<MagickCore::MagickSizeType>(nLimit, 65535));
    };
    return QSize(limit(MagickCore::WidthResource), limit(MagickCore::HeightResource));
}

QImage CPictureCodec::AllocatePicture(int nWidth, int nHeight, QImage::Format format) {
    if (nWidth <= 0 || nHeight <= 0 || format == QImage::Format_Invalid)
        return QImage();
    const int nDepth = QImage::toPixelFormat(format).bitsPerPixel();
    // The row length QImage itself would use: 32-bit aligned.
    const qint64 nBytesPerLine = ((qint64(nWidth) * nDepth + 31) >> 5) << 2;
    const qint64 nBytes = nBytesPerLine * nHeight;
    if (nBytes < kHugeBufferMin || nBytesPerLine > INT_MAX)
        return QImage(nWidth, nHeight, format);
    const size_t nLength = (size_t(nBytes) + kHugePage - 1) & ~(kHugePage - 1);
    void* pData =
        mmap(nullptr, nLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pData == MAP_FAILED)
        return QImage();
    madvise(pData, nLength, MADV_HUGEPAGE);
    auto* pInfo = new MappedBuffer{pData, nLength};
    QImage image(static_cast<uchar*>(pData), nWidth, nHeight, qsizetype(nBytesPerLine), format,
                 ReleaseMapped, pInfo);
    if (image.isNull())
        ReleaseMapped(pInfo);
    return image;
}

QImage CPictureCodec::CopyPicture(const QImage& source) {
    QImage copy = AllocatePicture(source.width(), source.height(), source.format());
    if (copy.isNull() || copy.bytesPerLine() != source.bytesPerLine())
        return source.copy();
    std::memcpy(copy.bits(), source.constBits(), size_t(source.sizeInBytes()));
    copy.setColorTable(source.colorTable());
    copy.setDotsPerMeterX(source.dotsPerMeterX());
    copy.setDotsPerMeterY(source.dotsPerMeterY());
    return copy;
}

bool CPictureCodec::IsTooLarge(qint64 nWidth, qint64 nHeight) {
    if (nWidth <= 0 || nHeight <= 0)
        return true;
    // Also guards the product against overflow: both factors are below 2^31.
    return nWidth * nHeight > (qint64(1) << 31) / 24;
}

CPictureCodec::JpegEnd CPictureCodec::JpegStreamEnd(const uchar* p, qint64 n) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return JPEG_CUT;
    // Components of the frame and those that a scan has carried: a sequential picture whose
    // file stops before the scan of a component is not whole, however the last scan ends.
    bool bFrame = false, bProgressive = false, bArithmetic = false;
    bool abInFrame[256] = {}, abScanned[256] = {};
    const auto allScanned = [&abInFrame, &abScanned] {
        for (int i = 0; i < 256; ++i)
            if (abInFrame[i] && !abScanned[i])
                return false;
        return true;
    };
    qint64 pos = 2;
    for (;;) {
        // The next marker; stray bytes between segments are skipped as the decoder does.
        while (pos < n && p[pos] != 0xFF)
            ++pos;
        while (pos < n && p[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return JPEG_CUT;
        const uchar marker = p[pos++];
        if (marker == 0xD9)
            return JPEG_COMPLETE;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (pos + 2 > n)
            return JPEG_CUT;
        const qint64 nLength = (qint64(p[pos]) << 8) | p[pos + 1];
        if (nLength < 2 || pos + nLength > n)
            return JPEG_CUT;
        const uchar* pSegment = p + pos + 2;
        const qint64 nSegment = nLength - 2;
        pos += nLength;
        const bool bSof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (bSof && nSegment >= 6) {
            bFrame = true;
            bProgressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            bArithmetic = marker >= 0xC9;
            const int nComponents = pSegment[5];
            for (int i = 0; i < nComponents && 6 + 3 * i < nSegment; ++i)
                abInFrame[pSegment[6 + 3 * i]] = true;
        }
        if (marker != 0xDA)
            continue;
        if (nSegment >= 1) {
            const int nComponents = pSegment[0];
            for (int i = 0; i < nComponents && 1 + 2 * i < nSegment; ++i)
                abScanned[pSegment[1 + 2 * i]] = true;
        }
        // Entropy-coded data: 0xFF is followed by a stuffed zero or a restart marker inside it;
        // anything else is the next marker.
        for (;;) {
            const void* pFF = std::memchr(p + pos, 0xFF, size_t(n - pos));
            const qint64 q = pFF ? static_cast<const uchar*>(pFF) - p : n;
            if (q + 1 >= n) {
                // The file ends in this scan's data (a lone 0xFF at the end is fill). An
                // arithmetic decoder reads zeros past the end without a word, so whether such a
                // scan is whole cannot be told: refused.
                if (!bFrame || bArithmetic)
                    return JPEG_CUT;
                return (bProgressive || allScanned()) ? JPEG_ENDS_IN_SCAN : JPEG_CUT;
            }
            const uchar next = p[q + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos = q + 2;
            } else if (next == 0xFF) {
                pos = q + 1;
            } else {
                pos = q;
                break;
            }
        }
    }
}

namespace {

// The decoded picture, kept by the caller so that nothing with a destructor lives in the
// frame the decoder jumps back to.
struct JpegTarget {
    QImage image;
};

// 0 decoded, 1 decoder error or data cut short, 2 too large or no memory.
int DecodeJpegData(const uchar* pData, unsigned long nSize, JpegTarget* pTarget,
                   JpegErrorManager* pManager) {
    jpeg_decompress_struct info;
    // A scan that runs out of data stops the decode instead of leaving grey rows.
    info.err = UseJpegErrorManager(*pManager, true);
    jpeg_create_decompress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_mem_src(&info, pData, nSize);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) {
        std::strcpy(pManager->szMessage, "Unsupported JPEG color space");
        jpeg_destroy_decompress(&info);
        return 1;
    }
    if (CPictureCodec::IsTooLarge(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    pTarget->image = CPictureCodec::AllocatePicture(int(info.image_width), int(info.image_height),
                                                    QImage::Format_RGB32);
    if (pTarget->image.isNull()) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    // QImage's RGB32 is B, G, R, 0xFF in memory on little-endian machines.
    info.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    uchar* pBits = pTarget->image.bits();
    const qsizetype nStride = pTarget->image.bytesPerLine();
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = pBits + qsizetype(info.output_scanline) * nStride;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    if (!JpegScansComplete(info)) {
        std::strcpy(pManager->szMessage, "Premature end of JPEG file");
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// The encoded file grows in a byte array that the caller owns, so no destructor runs in the
// frame the encoder may jump out of.
struct JpegByteArrayDest {
    jpeg_destination_mgr pub;
    QByteArray* pOut;
};

void JpegDestInit(j_compress_ptr pInfo) {
    auto* pDest = reinterpret_cast<JpegByteArrayDest*>(pInfo->dest);
    pDest->pub.next_output_byte = reinterpret_cast<JOCTET*>(pDest->pOut->data());
    pDest->pub.free_in_buffer = size_t(pDest->pOut->size());
}

boolean JpegDestGrow(j_compress_ptr pInfo) {
    auto* pDest = reinterpret_cast<JpegByteArrayDest*>(pInfo->dest);
    // The whole buffer is full when the encoder asks for more.
    const qsizetype nUsed = pDest->pOut->size();
    if (nUsed > std::numeric_limits<qsizetype>::max() / 2 - 1)
        ERREXIT(pInfo, JERR_OUT_OF_MEMORY);
    pDest->pOut->resize(nUsed * 2);
    pDest->pub.next_output_byte = reinterpret_cast<JOCTET*>(pDest->pOut->data()) + nUsed;
    pDest->pub.free_in_buffer = size_t(nUsed);
    return TRUE;
}

void JpegDestTerm(j_compress_ptr pInfo) {
    auto* pDest = reinterpret_cast<JpegByteArrayDest*>(pInfo->dest);
    pDest->pOut->resize(pDest->pOut->size() - qsizetype(pDest->pub.free_in_buffer));
}

// What the encoder needs from the picture, prepared by the caller: rows of 32-bit pixels (or
// of grey bytes), the resolution, the comments and the colour profile.
struct JpegSource {
    const uchar* pBits;
    qsizetype nStride;
    int nWidth;
    int nHeight;
    bool bGray;
    int nQuality;
    UINT8 nDensityUnit;
    UINT16 nDensityX;
    UINT16 nDensityY;
    const QList<QByteArray>* pComments;
    const QByteArray* pIcc;
    // With a painter: rows are copied into the band a band at a time and painted over there.
    QImage* pBand;
    const CPictureCodec::BandPainter* pOver;
};

// 0 written, 1 encoder error (message in the manager).
int EncodeJpegData(const JpegSource* pSource, QByteArray* pOut, JpegErrorManager* pManager) {
    jpeg_compress_struct info;
    info.err = UseJpegErrorManager(*pManager, false);
    jpeg_create_compress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    JpegByteArrayDest dest;
    dest.pub.init_destination = JpegDestInit;
    dest.pub.empty_output_buffer = JpegDestGrow;
    dest.pub.term_destination = JpegDestTerm;
    dest.pOut = pOut;
    info.dest = &dest.pub;
    info.image_width = JDIMENSION(pSource->nWidth);
    info.image_height = JDIMENSION(pSource->nHeight);
    if (pSource->bGray) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
    } else {
        // The 32-bit pixels as they lie in memory; the fourth byte (alpha) is not read.
        info.input_components = 4;
        info.in_color_space =
            QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    }
    // The library's defaults: 4:2:0 chroma, baseline Huffman tables, no optimisation.
    jpeg_set_defaults(&info);
    info.density_unit = pSource->nDensityUnit;
    info.X_density = pSource->nDensityX;
    info.Y_density = pSource->nDensityY;
    jpeg_set_quality(&info, pSource->nQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (const QByteArray& comment : *pSource->pComments)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                          unsigned(comment.size()));
    if (!pSource->pIcc->isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(pSource->pIcc->constData()),
                               unsigned(pSource->pIcc->size()));
    constexpr int kRowsAtOnce = 16;
    JSAMPROW apRows[kRowsAtOnce];
    if (pSource->pBand) {
        QImage& band = *pSource->pBand;
        const size_t nRowBytes = size_t(pSource->nWidth) * 4;
        for (int nFirst = 0; nFirst < pSource->nHeight; nFirst += band.height()) {
            const int nBand = qMin(band.height(), pSource->nHeight - nFirst);
            for (int i = 0; i < nBand; ++i)
                std::memcpy(band.scanLine(i),
                            pSource->pBits + qsizetype(nFirst + i) * pSource->nStride, nRowBytes);
            (*pSource->pOver)(band, nFirst);
            for (int nDone = 0; nDone < nBand; nDone += kRowsAtOnce) {
                const int nRows = qMin(kRowsAtOnce, nBand - nDone);
                for (int i = 0; i < nRows; ++i)
                    apRows[i] = band.scanLine(nDone + i);
                jpeg_write_scanlines(&info, apRows, JDIMENSION(nRows));
            }
        }
    }
    while (info.next_scanline < info.image_height) {
        const int nRows =
            int(qMin<JDIMENSION>(kRowsAtOnce, info.image_height - info.next_scanline));
        for (int i = 0; i < nRows; ++i)
            // The encoder only reads its rows.
            apRows[i] = const_cast<JSAMPROW>(pSource->pBits +
                                             qsizetype(info.next_scanline + i) * pSource->nStride);
        jpeg_write_scanlines(&info, apRows, JDIMENSION(nRows));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

// Writes the picture as a baseline JPEG straight from its pixels: 32-bit pictures are read in
// place, without a converted copy.
bool EncodeJpeg(const QImage& image, int nQuality, QByteArray& out, QString* pError,
                const CPictureCodec::BandPainter* pOver = nullptr) {
    QImage source = image;
    bool bGray = false;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    case QImage::Format_Grayscale8:
        bGray = true;
        break;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale16:
        bGray = image.format() == QImage::Format_Grayscale16 || image.allGray();
        source = image.convertToFormat(bGray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        break;
    default:
        source = image.convertToFormat(QImage::Format_RGB32);
        break;
    }
    if (source.isNull()) {
        SetError(pError, QStringLiteral("Out of memory"));
        return false;
    }
    JpegSource src{};
    src.pBits = source.constBits(); // never bits(): a picture shared with the page stays shared
    src.nStride = source.bytesPerLine();
    src.nWidth = source.width();
    src.nHeight = source.height();
    src.bGray = bGray;
    src.nQuality = qBound(0, nQuality, 100);
    // The resolution in whichever unit holds it more exactly (96 dpi stays 96 dpi).
    const double dInchX = image.dotsPerMeterX() * 0.0254, dInchY = image.dotsPerMeterY() * 0.0254;
    const double dCmX = image.dotsPerMeterX() / 100.0, dCmY = image.dotsPerMeterY() / 100.0;
    const double dDiffInch = qAbs(dInchX - qRound(dInchX)) + qAbs(dInchY - qRound(dInchY));
    const double dDiffCm = (qAbs(dCmX - qRound(dCmX)) + qAbs(dCmY - qRound(dCmY))) * 2.54;
    const auto density = [](qint64 n) { return UINT16(qBound(qint64(0), n, qint64(65535))); };
    if (dDiffInch < dDiffCm) {
        src.nDensityUnit = 1;
        src.nDensityX = density(qRound64(dInchX));
        src.nDensityY = density(qRound64(dInchY));
    } else {
        src.nDensityUnit = 2;
        src.nDensityX = density((qint64(image.dotsPerMeterX()) + 50) / 100);
        src.nDensityY = density((qint64(image.dotsPerMeterY()) + 50) / 100);
    }
    // The picture's texts travel as comments and its colour profile as ICC segments.
    QList<QByteArray> comments;
    const QStringList keys = image.textKeys();
    for (const QString& strKey : keys) {
        QByteArray comment = strKey.toUtf8();
        if (!comment.isEmpty())
            comment += ": ";
        comment += image.text(strKey).toUtf8();
        comments.append(comment.left(65530));
    }
    const QByteArray icc =
        image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    src.pComments = &comments;
    src.pIcc = &icc;
    // Bands of 128 rows: a few hundred kilobytes that stay in the cache while they are painted
    // and encoded, and few enough bands that the shapes crossing each cost little to find.
    QImage band;
    if (pOver && *pOver) {
        if (bGray || source.depth() != 32) {
            SetError(pError, QStringLiteral("Unsupported image format"));
            return false;
        }
        band = QImage(src.nWidth, qMin(src.nHeight, 128), source.format());
        if (band.isNull()) {
            SetError(pError, QStringLiteral("Out of memory"));
            return false;
        }
        band.setDotsPerMeterX(image.dotsPerMeterX());
        band.setDotsPerMeterY(image.dotsPerMeterY());
        src.pBand = &band;
        src.pOver = pOver;
    }

    // A first guess at the size: a page that is mostly text comes out near a byte a pixel at
    // the highest quality.
    out = QByteArray(qMax<qsizetype>(qsizetype(65536), qsizetype(src.nWidth) * src.nHeight / 2),
                     Qt::Uninitialized);
    JpegErrorManager manager;
    if (EncodeJpegData(&src, &out, &manager) != 0) {
        out.clear();
        SetError(pError, QString::fromLocal8Bit(manager.szMessage));
        return false;
    }
    return true;
}

} // namespace

CPictureCodec::LoadResult CPictureCodec::DecodeJpegWithoutEnd(const uchar* pData, qint64 nSize,
                                                              QImage& image, QString* pError) {
    image = QImage();
    if (nSize <= 0)
        return LOAD_FAILED;
    JpegTarget target;
    JpegErrorManager manager;
    const int nResult = DecodeJpegData(pData, (unsigned long)(nSize), &target, &manager);
    if (nResult == 2)
        return LOAD_TOO_LARGE;
    if (nResult != 0) {
        SetError(pError, QString::fromLocal8Bit(manager.szMessage));
        return LOAD_FAILED;
    }
    image = std::move(target.image);
    return LOAD_OK;
}

bool CPictureCodec::IsCompleteBmp(const uchar* p, qint64 n) {
    const auto u16 = [p](qint64 i) { return quint32(p[i]) | (quint32(p[i + 1]) << 8); };
    const auto u32 = [&u16](qint64 i) { return u16(i) | (u16(i + 2) << 16); };
    if (n < 26 || p[0] != 'B' || p[1] != 'M')
        return true; // not a BMP file header: the reader decides
    const qint64 nOffBits = u32(10);
    const quint32 nInfoSize = u32(14);
    qint64 nWidth, nHeight;
    quint32 nBitCount, nCompression = 0;
    if (nInfoSize == 12) {
        nWidth = u16(18);
        nHeight = u16(20);
        nBitCount = u16(24);
    } else if (nInfoSize >= 40 && n >= 34) {
        nWidth = qint32(u32(18));
        nHeight = qint32(u32(22));
        nBitCount = u16(28);
        nCompression = u32(30);
    } else {
        return true;
    }
    if (nCompression != 0 && nCompression != 3)
        return true; // run-length data has no fixed size
    if (nWidth <= 0 || nBitCount == 0 || nBitCount > 32)
        return true;
    // At most 2^31 * 32 bits a row: no overflow here. The rows are counted by division, as their
    // total may not fit 64 bits.
    const qint64 nRowBytes = ((nWidth * nBitCount + 31) / 32) * 4;
    if (nOffBits > n)
        return false;
    return (n - nOffBits) / nRowBytes >= qAbs(nHeight);
}

bool CPictureCodec::ReadSize(const QString& strPath, int nFormat, QSize& size) {
    const QByteArray format = QtFormatName(nFormat);
    if (!format.isEmpty()) {
        QFile file;
        if (!OpenRegularFile(file, strPath))
            return false;
        QImageReader reader(&file, format);
        size = reader.size();
        if (size.isValid())
            return true;
    }
    const char* pszMagick = MagickFormatName(nFormat);
    if (!pszMagick)
        return false;
    QFile file;
    if (!OpenRegularFile(file, strPath))
        return false;
    const QByteArray bytes = file.readAll();
    InitMagick();
    try {
        Magick::Image probe;
        probe.quiet(true);
        probe.magick(pszMagick);
        probe.ping(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        size = QSize(int(probe.columns()), int(probe.rows()));
        return size.isValid();
    } catch (const Magick::Exception&) {
        return false;
    }
}

bool CPictureCodec::ReadFileBytes(const QString& strPath, QByteArray& bytes, QString* pError) {
    bytes.clear();
    QFile file;
    if (!OpenRegularFile(file, strPath)) {
        SetError(pError, QStringLiteral("Not a regular file"));
        return false;
    }
    const qint64 nSize = file.size();
    if (nSize <= 0 || nSize > qint64(INT_MAX)) {
        SetError(pError, QStringLiteral("Not a picture"));
        return false;
    }
    // Read, not mapped: a file cut short by another program while it is decoded would make a
    // mapping fault (SIGBUS). A file that shrank meanwhile is simply not whole.
    bytes = QByteArray(qsizetype(nSize), Qt::Uninitialized);
    qint64 nRead = 0;
    while (nRead < nSize) {
        const qint64 n = file.read(bytes.data() + nRead, nSize - nRead);
        if (n <= 0)
            break;
        nRead += n;
    }
    if (nRead != nSize) {
        SetError(pError, nRead < 0 ? file.errorString() : QStringLiteral("Premature end of file"));
        bytes.clear();
        return false;
    }
    return true;
}

CPictureCodec::LoadResult CPictureCodec::Load(const QString& strPath, int nFormat, QImage& image,
                                              QString* pError) {
    image = QImage();
    QByteArray bytes;
    if (!ReadFileBytes(strPath, bytes, pError))
        return LOAD_FAILED;
    const qint64 nSize = bytes.size();
    const auto* pData = reinterpret_cast<const uchar*>(bytes.constData());

    const QByteArray format = QtFormatName(nFormat);
    if (!format.isEmpty() && QImageReader::supportedImageFormats().contains(format)) {
        // A cut-off JPEG decodes without an error (the missing rows turn grey); refuse it. A
        // file that merely lacks its end marker goes to a decoder that tells the two apart.
        if (nSize >= 2 && pData[0] == 0xFF && pData[1] == 0xD8) {
            const JpegEnd end = JpegStreamEnd(pData, nSize);
            if (end == JPEG_CUT) {
                SetError(pError, QStringLiteral("Premature end of JPEG file"));
                return LOAD_FAILED;
            }
            if (end == JPEG_ENDS_IN_SCAN)
                return DecodeJpegWithoutEnd(pData, nSize, image, pError);
        }
        if (nFormat == PICTURE_BMP && !IsCompleteBmp(pData, nSize)) {
            SetError(pError, QStringLiteral("Premature end of BMP file"));
            return LOAD_FAILED;
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAllocationLimit(kAllocationLimitMB);
        const QSize size = reader.size();
        if (size.isValid() && IsTooLarge(size.width(), size.height()))
            return LOAD_TOO_LARGE;
        if (reader.canRead()) {
            // Decoding into a buffer of the header's size and format: Qt's readers fill a
            // picture that already fits instead of allocating their own.
            QImage result;
            if (size.isValid()) {
                result = AllocatePicture(size.width(), size.height(), reader.imageFormat());
                if (result.isNull() && reader.imageFormat() != QImage::Format_Invalid)
                    return LOAD_TOO_LARGE; // no memory for a picture of this size
            }
            if (!reader.read(&result) || result.isNull()) {
                SetError(pError, reader.errorString());
                return LOAD_FAILED;
            }
            if (IsTooLarge(result.width(), result.height()))
                return LOAD_TOO_LARGE;
            image = std::move(result);
            return LOAD_OK;
        }
        // The formats Qt reads itself stop here; the fallback is for the ones it lacks.
        if (nFormat == PICTURE_BMP || nFormat == PICTURE_JPEG) {
            SetError(pError, reader.errorString());
            return LOAD_FAILED;
        }
    }
    const char* pszMagick = MagickFormatName(nFormat);
    if (!pszMagick) {
        SetError(pError, QStringLiteral("Unsupported image format"));
        return LOAD_FAILED;
    }
    return LoadWithMagick(bytes, pszMagick, image, pError);
}

bool CPictureCodec::Save(const QImage& image, const QString& strPath, int nFormat, int nQuality,
                         QString* pError) {
    if (image.isNull()) {
        SetError(pError, QStringLiteral("Image is empty"));
        return false;
    }
    if (nFormat != PICTURE_BMP && nFormat != PICTURE_JPEG && nFormat != PICTURE_GIF &&
        nFormat != PICTURE_PNG) {
        SetError(pError, QStringLiteral("Unsupported image format"));
        return false;
    }
    // Encoded in memory first, so a write that fails (a full disk) reports the system's reason
    // rather than the encoder's "Unknown error", and the file is replaced only when whole.
    QByteArray bytes;
    if (nFormat == PICTURE_GIF) {
        // Past its limits the GIF encoder aborts the whole program instead of failing.
        const QSize sizeMax = GifMaxSize();
        if (image.width() > sizeMax.width() || image.height() > sizeMax.height()) {
            SetError(pError, QStringLiteral("GIF形式で保存できるのは幅%1ピクセル、高さ%2ピクセル"
                                            "までの画像です。")
                                 .arg(sizeMax.width())
                                 .arg(sizeMax.height()));
            return false;
        }
        if (!EncodeGif(image, bytes, pError))
            return false;
    } else if (nFormat == PICTURE_JPEG) {
        if (!EncodeJpeg(image, nQuality, bytes, pError))
            return false;
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, nFormat == PICTURE_PNG ? "png" : "bmp");
        if (!writer.write(image)) {
            SetError(pError, writer.errorString());
            return false;
        }
    }
    return WriteFileAtomically(strPath, bytes, pError);
}

bool CPictureCodec::Save(const QImage& image, const QString& strPath, int nFormat, int nQuality,
                         QString* pError, const BandPainter& paintOver) {
    if (!paintOver || image.isNull())
        return Save(image, strPath, nFormat, nQuality, pError);
    const bool bFourBytes = image.format() == QImage::Format_RGB32 ||
                            image.format() == QImage::Format_ARGB32 ||
                            image.format() == QImage::Format_ARGB32_Premultiplied;
    if (nFormat != PICTURE_JPEG || !bFourBytes) {
        QImage copy = CopyPicture(image);
        if (copy.isNull()) {
            SetError(pError, QStringLiteral("Out of memory"));
            return false;
        }
        paintOver(copy, 0);
        return Save(copy, strPath, nFormat, nQuality, pError);
    }
    QByteArray bytes;
    if (!EncodeJpeg(image, nQuality, bytes, pError, &paintOver))
        return false;
    return WriteFileAtomically(strPath, bytes, pError);
}
