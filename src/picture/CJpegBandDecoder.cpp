#include "picture/CJpegBandDecoder.h"

#include "picture/JpegErrorManager.h"
#include "store/RegularFile.h"

#include <QtGlobal>
#include <csetjmp>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Read at a time: the first screen of a tall page needs a few of these, not the whole file.
constexpr qint64 kChunk = qint64(256) << 10;

// Serves the file's bytes to the decoder from the room the decoder object keeps, reading the
// next part of the file when the decoder gets past what is read. At the end of the file it gives
// an end-of-image marker, as libjpeg's own sources do (a scan that runs into it is cut short).
struct FileSource {
    jpeg_source_mgr pub;
    QFile* pFile;
    uchar* pRoom;
    qint64 nRoom;
    qint64* pRead; // bytes in the room
    bool* pEnd;    // the file gave no more
    qint64 nPos;   // next byte to serve
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr pInfo) {
    auto* pSource = reinterpret_cast<FileSource*>(pInfo->src);
    if (pSource->nPos >= *pSource->pRead && !*pSource->pEnd) {
        const qint64 nWant = qMin(kChunk, pSource->nRoom - *pSource->pRead);
        const qint64 n = nWant > 0
                             ? pSource->pFile->read(
                                   reinterpret_cast<char*>(pSource->pRoom) + *pSource->pRead, nWant)
                             : 0;
        if (n > 0)
            *pSource->pRead += n;
        else
            *pSource->pEnd = true;
    }
    if (pSource->nPos < *pSource->pRead) {
        pSource->pub.next_input_byte = pSource->pRoom + pSource->nPos;
        pSource->pub.bytes_in_buffer = size_t(*pSource->pRead - pSource->nPos);
        pSource->nPos = *pSource->pRead;
        return TRUE;
    }
    WARNMS(pInfo, JWRN_JPEG_EOF);
    pSource->pub.next_input_byte = kEndOfImage;
    pSource->pub.bytes_in_buffer = 2;
    return TRUE;
}

void SourceSkip(j_decompress_ptr pInfo, long nBytes) {
    auto* pSource = reinterpret_cast<FileSource*>(pInfo->src);
    while (nBytes > long(pSource->pub.bytes_in_buffer)) {
        nBytes -= long(pSource->pub.bytes_in_buffer);
        SourceFill(pInfo);
    }
    if (nBytes > 0) {
        pSource->pub.next_input_byte += nBytes;
        pSource->pub.bytes_in_buffer -= size_t(nBytes);
    }
}

void SourceTerm(j_decompress_ptr) {}

void UseFileSource(j_decompress_ptr pInfo, FileSource* pSource) {
    pSource->pub.init_source = SourceInit;
    pSource->pub.fill_input_buffer = SourceFill;
    pSource->pub.skip_input_data = SourceSkip;
    pSource->pub.resync_to_restart = jpeg_resync_to_restart;
    pSource->pub.term_source = SourceTerm;
    pSource->pub.next_input_byte = nullptr;
    pSource->pub.bytes_in_buffer = 0;
    pInfo->src = &pSource->pub;
}

// What one decoding needs, kept by the caller so that nothing with a destructor lives in the
// frame the decoder jumps back to.
struct BandJob {
    FileSource* pSource;
    uchar* pBits;
    qsizetype nStride;
    int nBandRows;
    QSize size;
    uchar* pScratch; // rows of four-component pixels before they are converted (CMYK)
    qint64 nFileSize;
    const std::atomic<bool>* pStop;
    std::atomic<int>* pRowsDone;
    std::atomic<int>* pPermille;
    int* pRowsWritten; // rows written whole so far, published or not
    const std::function<void(int)>* pOnBand;
    const std::function<void()>* pOnProgress;
};

// Called by the decoder while it reads a picture that has to be read whole before its first row
// (progressive, or one scan a component): how far it is by the bytes taken, and a way out when
// asked to stop.
struct ProgressHook {
    jpeg_progress_mgr pub;
    const BandJob* pJob;
    JpegErrorManager* pManager;
    bool bRowsComing; // past the reading: the rows tell the progress themselves
};

// The share of the work that reading a picture whole before its rows takes (per mille).
constexpr int kInputShare = 700;

void OnDecoderProgress(j_common_ptr pCommon) {
    auto* pHook = reinterpret_cast<ProgressHook*>(pCommon->progress);
    const BandJob* pJob = pHook->pJob;
    if (pJob->pStop->load(std::memory_order_relaxed)) {
        pHook->pManager->bStopped = true;
        longjmp(pHook->pManager->jump, 1);
    }
    if (pHook->bRowsComing || pJob->nFileSize <= 0)
        return;
    auto* pInfo = reinterpret_cast<j_decompress_ptr>(pCommon);
    const qint64 nTaken = pJob->pSource->nPos - qint64(pInfo->src->bytes_in_buffer);
    const int nPermille =
        int(qBound<qint64>(0, nTaken * kInputShare / pJob->nFileSize, qint64(kInputShare)));
    if (nPermille > pJob->pPermille->load(std::memory_order_relaxed)) {
        pJob->pPermille->store(nPermille, std::memory_order_relaxed);
        (*pJob->pOnProgress)();
    }
}

// Four-component rows as libjpeg gives them (Adobe's inverted CMYK, as nearly every CMYK JPEG
// is stored) to 32-bit pixels, as Qt's own reader converts them.
void CmykRowToRgb32(const uchar* pIn, uchar* pOut, int nWidth) {
    auto* pPixel = reinterpret_cast<QRgb*>(pOut);
    for (int x = 0; x < nWidth; ++x, pIn += 4) {
        const int k = pIn[3];
        pPixel[x] = qRgb(k * pIn[0] / 255, k * pIn[1] / 255, k * pIn[2] / 255);
    }
}

enum { BAND_DECODED, BAND_FAILED, BAND_STOPPED, BAND_OTHER, BAND_TOO_LARGE, BAND_CUT };

bool IsFourComponents(const jpeg_decompress_struct& info) {
    return info.num_components == 4 &&
           (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK);
}

// Header only: the size, and whether this decoder takes the picture.
int ReadJpegHeader(FileSource* pSource, QSize* pSize, bool* pFour, JpegErrorManager* pManager) {
    jpeg_decompress_struct info;
    info.err = UseJpegErrorManager(*pManager, true);
    jpeg_create_decompress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    UseFileSource(&info, pSource);
    jpeg_read_header(&info, TRUE);
    const int nComponents = info.num_components;
    *pFour = IsFourComponents(info);
    *pSize = QSize(int(qMin<JDIMENSION>(info.image_width, INT_MAX)),
                   int(qMin<JDIMENSION>(info.image_height, INT_MAX)));
    jpeg_destroy_decompress(&info);
    if (CPictureCodec::IsTooLarge(pSize->width(), pSize->height()))
        return BAND_TOO_LARGE;
    return (nComponents == 1 || nComponents == 3 || *pFour) ? BAND_DECODED : BAND_OTHER;
}

int DecodeJpegBands(const BandJob* pJob, JpegErrorManager* pManager, ProgressHook* pHook) {
    jpeg_decompress_struct info;
    // A scan that runs out of data stops the decode instead of leaving grey rows.
    info.err = UseJpegErrorManager(*pManager, true);
    jpeg_create_decompress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_decompress(&info);
        if (pManager->bStopped)
            return BAND_STOPPED;
        // The file ended inside the rows: those before the cut are whole and stay.
        if (pManager->bInputEnded && *pJob->pRowsWritten > 0) {
            pJob->pRowsDone->store(*pJob->pRowsWritten, std::memory_order_release);
            return BAND_CUT;
        }
        return BAND_FAILED;
    }
    if (pJob->pStop->load(std::memory_order_relaxed)) {
        jpeg_destroy_decompress(&info);
        return BAND_STOPPED;
    }
    UseFileSource(&info, pJob->pSource);
    pHook->pub.progress_monitor = OnDecoderProgress;
    pHook->pJob = pJob;
    pHook->pManager = pManager;
    info.progress = &pHook->pub;
    jpeg_read_header(&info, TRUE);
    const bool bFour = IsFourComponents(info);
    if (bFour != (pJob->pScratch != nullptr)) {
        std::strcpy(pManager->szMessage, "JPEG header changed");
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    // QImage's RGB32 is B, G, R, 0xFF in memory on little-endian machines. Four components
    // come as they are and are converted a few rows at a time.
    if (bFour)
        info.out_color_space = JCS_CMYK;
    else
        info.out_color_space =
            QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // A progressive picture is read whole before its first row: a scan cut by the end of the
    // file leaves it short of detail, not of rows, so it goes on.
    const bool bProgressive = info.progressive_mode;
    pManager->bKeepScanCutAtEnd = bProgressive;
    jpeg_start_decompress(&info);
    pHook->bRowsComing = true;
    if (int(info.output_width) != pJob->size.width() ||
        int(info.output_height) != pJob->size.height()) {
        std::strcpy(pManager->szMessage, "JPEG header changed");
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    // A progressive picture has been read whole by now (jpeg_start_decompress buffers it): a
    // file cut in or between its scans is whole but short of detail.
    const bool bCut = bProgressive && (pManager->bScanCut || !JpegScansComplete(info));
    const int nInputShare = bProgressive ? kInputShare : 0;
    constexpr int kRowsAtOnce = 16;
    JSAMPROW apRows[kRowsAtOnce];
    const int nWidth = pJob->size.width();
    while (info.output_scanline < info.output_height) {
        if (pJob->pStop->load(std::memory_order_relaxed)) {
            jpeg_destroy_decompress(&info);
            return BAND_STOPPED;
        }
        const JDIMENSION nBandEnd = qMin<JDIMENSION>(
            info.output_height, info.output_scanline + JDIMENSION(pJob->nBandRows));
        while (info.output_scanline < nBandEnd) {
            const JDIMENSION nFirst = info.output_scanline;
            const int nRows = int(qMin<JDIMENSION>(kRowsAtOnce, nBandEnd - nFirst));
            for (int i = 0; i < nRows; ++i)
                apRows[i] = bFour ? pJob->pScratch + qsizetype(i) * nWidth * 4
                                  : pJob->pBits + qsizetype(nFirst + JDIMENSION(i)) * pJob->nStride;
            const int nRead = int(jpeg_read_scanlines(&info, apRows, JDIMENSION(nRows)));
            if (bFour)
                for (int i = 0; i < nRead; ++i)
                    CmykRowToRgb32(apRows[i],
                                   pJob->pBits + qsizetype(nFirst + JDIMENSION(i)) * pJob->nStride,
                                   nWidth);
            *pJob->pRowsWritten = int(info.output_scanline);
        }
        // Published only now that the band is written through.
        pJob->pRowsDone->store(int(info.output_scanline), std::memory_order_release);
        pJob->pPermille->store(nInputShare + int(qint64(info.output_scanline) *
                                                 (1000 - nInputShare) / info.output_height),
                               std::memory_order_relaxed);
        (*pJob->pOnBand)(int(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return bCut ? BAND_CUT : BAND_DECODED;
}

} // namespace

CJpegBandDecoder::CJpegBandDecoder(QString strPath) : m_strPath(std::move(strPath)) {}

CPictureCodec::LoadResult CJpegBandDecoder::ReadHeader(bool* pOther, QString* pError) {
    *pOther = false;
    const auto fail = [pError](const QString& strWhy) {
        if (pError)
            *pError = strWhy;
        return CPictureCodec::LOAD_FAILED;
    };
    if (!OpenRegularFile(m_file, m_strPath))
        return fail(QStringLiteral("Not a regular file"));
    const qint64 nSize = m_file.size();
    if (nSize <= 0 || nSize > qint64(INT_MAX))
        return fail(QStringLiteral("Not a picture"));
    m_bytes = QByteArray(qsizetype(nSize), Qt::Uninitialized);
    m_nRead = 0;
    m_bEnd = false;
    FileSource source{{},      &m_file, reinterpret_cast<uchar*>(m_bytes.data()), nSize, &m_nRead,
                      &m_bEnd, 0};
    const qint64 nFirst = m_file.read(m_bytes.data(), qMin(kChunk, nSize));
    if (nFirst > 0)
        m_nRead = nFirst;
    if (m_nRead < 2 || uchar(m_bytes[0]) != 0xFF || uchar(m_bytes[1]) != 0xD8) {
        *pOther = true; // not a JPEG stream, whatever the file is called
        return CPictureCodec::LOAD_FAILED;
    }
    JpegErrorManager manager;
    QSize size;
    bool bFour = false;
    const int nResult = ReadJpegHeader(&source, &size, &bFour, &manager);
    switch (nResult) {
    case BAND_DECODED:
        m_size = size;
        m_bFourComponents = bFour;
        return CPictureCodec::LOAD_OK;
    case BAND_TOO_LARGE:
        return CPictureCodec::LOAD_TOO_LARGE;
    case BAND_OTHER:
        *pOther = true;
        return CPictureCodec::LOAD_FAILED;
    default:
        return fail(QString::fromLocal8Bit(manager.szMessage));
    }
}

CJpegBandDecoder::Result CJpegBandDecoder::Decode(uchar* pBits, qsizetype nStride, int nBandRows,
                                                  const std::function<void(int)>& onBand,
                                                  const std::function<void()>& onProgress) {
    if (!pBits || m_size.isEmpty() || !m_file.isOpen())
        return FAILED;
    FileSource source{{},
                      &m_file,
                      reinterpret_cast<uchar*>(m_bytes.data()),
                      qint64(m_bytes.size()),
                      &m_nRead,
                      &m_bEnd,
                      0};
    // Room for the rows of one call of the decoder, when they need converting.
    QByteArray scratch;
    if (m_bFourComponents) {
        scratch = QByteArray(qsizetype(m_size.width()) * 4 * 16, Qt::Uninitialized);
        if (scratch.isNull())
            return FAILED;
    }
    const std::function<void()> noProgress = [] {};
    int nRowsWritten = 0;
    BandJob job{&source,
                pBits,
                nStride,
                qMax(1, nBandRows),
                m_size,
                m_bFourComponents ? reinterpret_cast<uchar*>(scratch.data()) : nullptr,
                qint64(m_bytes.size()),
                &m_bStop,
                &m_nRowsDone,
                &m_nPermille,
                &nRowsWritten,
                &onBand,
                onProgress ? &onProgress : &noProgress};
    JpegErrorManager manager;
    ProgressHook hook{};
    int nResult = DecodeJpegBands(&job, &manager, &hook);
    if (nResult == BAND_STOPPED)
        return STOPPED;
    if (nResult == BAND_DECODED && m_bEnd) {
        // The file ended before its end-of-image marker: whole only if every scan and segment
        // is (a decoder reading past the end of an arithmetic-coded scan says nothing).
        const auto* pData = reinterpret_cast<const uchar*>(m_bytes.constData());
        if (CPictureCodec::JpegStreamEnd(pData, m_nRead) == CPictureCodec::JPEG_CUT)
            nResult = BAND_CUT;
    }
    m_file.close();
    if (nResult == BAND_DECODED)
        return DECODED;
    if (nResult == BAND_CUT) {
        m_strError = QStringLiteral("Premature end of JPEG file");
        return CUT_SHORT;
    }
    m_strError = QString::fromLocal8Bit(manager.szMessage);
    return FAILED;
}
