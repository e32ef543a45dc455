#include "picture/CJpegBandDecoder.h"

#include "picture/JpegErrorManager.h"

#include <QtGlobal>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace {

// What one decoding needs, kept by the caller so that nothing with a destructor lives in the
// frame the decoder jumps back to.
struct BandJob {
    const uchar* pData;
    unsigned long nSize;
    uchar* pBits;
    qsizetype nStride;
    int nBandRows;
    QSize size;
    const std::atomic<bool>* pStop;
    std::atomic<int>* pRowsDone;
    const std::function<void(int)>* pOnBand;
};

enum { BAND_DECODED, BAND_FAILED, BAND_STOPPED, BAND_OTHER, BAND_TOO_LARGE };

// Header only: the size, and whether this decoder takes the picture.
int ReadJpegHeader(const uchar* pData, unsigned long nSize, QSize* pSize,
                   JpegErrorManager* pManager) {
    jpeg_decompress_struct info;
    info.err = UseJpegErrorManager(*pManager, true);
    jpeg_create_decompress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    jpeg_mem_src(&info, pData, nSize);
    jpeg_read_header(&info, TRUE);
    const int nComponents = info.num_components;
    *pSize = QSize(int(qMin<JDIMENSION>(info.image_width, INT_MAX)),
                   int(qMin<JDIMENSION>(info.image_height, INT_MAX)));
    jpeg_destroy_decompress(&info);
    if (CPictureCodec::IsTooLarge(pSize->width(), pSize->height()))
        return BAND_TOO_LARGE;
    return (nComponents == 1 || nComponents == 3) ? BAND_DECODED : BAND_OTHER;
}

int DecodeJpegBands(const BandJob* pJob, JpegErrorManager* pManager) {
    jpeg_decompress_struct info;
    // A scan that runs out of data stops the decode instead of leaving grey rows.
    info.err = UseJpegErrorManager(*pManager, true);
    jpeg_create_decompress(&info);
    if (setjmp(pManager->jump)) {
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    if (pJob->pStop->load(std::memory_order_relaxed)) {
        jpeg_destroy_decompress(&info);
        return BAND_STOPPED;
    }
    jpeg_mem_src(&info, pJob->pData, pJob->nSize);
    jpeg_read_header(&info, TRUE);
    // QImage's RGB32 is B, G, R, 0xFF in memory on little-endian machines.
    info.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    if (int(info.output_width) != pJob->size.width() ||
        int(info.output_height) != pJob->size.height()) {
        std::strcpy(pManager->szMessage, "JPEG header changed");
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
    }
    if (info.progressive_mode) {
        // A progressive picture has been read whole by now: every bit of every coefficient must
        // have come (a file cut between two scans ends cleanly, but short of detail).
        for (int c = 0; c < info.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.coef_bits[c][k] != 0) {
                    std::strcpy(pManager->szMessage, "Premature end of JPEG file");
                    jpeg_destroy_decompress(&info);
                    return BAND_FAILED;
                }
    }
    constexpr int kRowsAtOnce = 16;
    JSAMPROW apRows[kRowsAtOnce];
    while (info.output_scanline < info.output_height) {
        if (pJob->pStop->load(std::memory_order_relaxed)) {
            jpeg_destroy_decompress(&info);
            return BAND_STOPPED;
        }
        const JDIMENSION nBandEnd = qMin<JDIMENSION>(
            info.output_height, info.output_scanline + JDIMENSION(pJob->nBandRows));
        while (info.output_scanline < nBandEnd) {
            const int nRows = int(qMin<JDIMENSION>(kRowsAtOnce, nBandEnd - info.output_scanline));
            for (int i = 0; i < nRows; ++i)
                apRows[i] =
                    pJob->pBits + qsizetype(info.output_scanline + JDIMENSION(i)) * pJob->nStride;
            jpeg_read_scanlines(&info, apRows, JDIMENSION(nRows));
        }
        // Published only now that the band is written through.
        pJob->pRowsDone->store(int(info.output_scanline), std::memory_order_release);
        (*pJob->pOnBand)(int(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return BAND_DECODED;
}

} // namespace

CJpegBandDecoder::CJpegBandDecoder(QByteArray bytes) : m_bytes(std::move(bytes)) {}

CPictureCodec::LoadResult CJpegBandDecoder::ReadHeader(bool* pOther, QString* pError) {
    *pOther = false;
    const auto* pData = reinterpret_cast<const uchar*>(m_bytes.constData());
    const qint64 nSize = m_bytes.size();
    if (nSize < 2 || pData[0] != 0xFF || pData[1] != 0xD8) {
        *pOther = true; // not a JPEG stream, whatever the file is called
        return CPictureCodec::LOAD_FAILED;
    }
    // The decoder cannot tell a stream cut inside its segments (or an arithmetic-coded one
    // without its end) from a whole one: those are refused before anything is shown.
    if (CPictureCodec::JpegStreamEnd(pData, nSize) == CPictureCodec::JPEG_CUT) {
        if (pError)
            *pError = QStringLiteral("Premature end of JPEG file");
        return CPictureCodec::LOAD_FAILED;
    }
    JpegErrorManager manager;
    QSize size;
    const int nResult = ReadJpegHeader(pData, (unsigned long)(nSize), &size, &manager);
    switch (nResult) {
    case BAND_DECODED:
        m_size = size;
        return CPictureCodec::LOAD_OK;
    case BAND_TOO_LARGE:
        return CPictureCodec::LOAD_TOO_LARGE;
    case BAND_OTHER:
        *pOther = true;
        return CPictureCodec::LOAD_FAILED;
    default:
        if (pError)
            *pError = QString::fromLocal8Bit(manager.szMessage);
        return CPictureCodec::LOAD_FAILED;
    }
}

CJpegBandDecoder::Result CJpegBandDecoder::Decode(uchar* pBits, qsizetype nStride, int nBandRows,
                                                  const std::function<void(int)>& onBand) {
    if (!pBits || m_size.isEmpty())
        return FAILED;
    BandJob job{reinterpret_cast<const uchar*>(m_bytes.constData()),
                (unsigned long)(m_bytes.size()),
                pBits,
                nStride,
                qMax(1, nBandRows),
                m_size,
                &m_bStop,
                &m_nRowsDone,
                &onBand};
    JpegErrorManager manager;
    const int nResult = DecodeJpegBands(&job, &manager);
    if (nResult == BAND_DECODED)
        return DECODED;
    if (nResult == BAND_STOPPED)
        return STOPPED;
    m_strError = QString::fromLocal8Bit(manager.szMessage);
    return FAILED;
}
