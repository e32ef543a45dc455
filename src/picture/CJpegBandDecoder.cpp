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
    const std::atomic<bool>* pStop;
    std::atomic<int>* pRowsDone;
    const std::function<void(int)>* pOnBand;
};

enum { BAND_DECODED, BAND_FAILED, BAND_STOPPED, BAND_OTHER, BAND_TOO_LARGE };

// Header only: the size, and whether this decoder takes the picture.
int ReadJpegHeader(FileSource* pSource, QSize* pSize, JpegErrorManager* pManager) {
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
    UseFileSource(&info, pJob->pSource);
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
    // A progressive picture has been read whole by now (jpeg_start_decompress buffers it).
    if (!JpegScansComplete(info)) {
        std::strcpy(pManager->szMessage, "Premature end of JPEG file");
        jpeg_destroy_decompress(&info);
        return BAND_FAILED;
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
    const int nResult = ReadJpegHeader(&source, &size, &manager);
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
        return fail(QString::fromLocal8Bit(manager.szMessage));
    }
}

CJpegBandDecoder::Result CJpegBandDecoder::Decode(uchar* pBits, qsizetype nStride, int nBandRows,
                                                  const std::function<void(int)>& onBand) {
    if (!pBits || m_size.isEmpty() || !m_file.isOpen())
        return FAILED;
    FileSource source{{},
                      &m_file,
                      reinterpret_cast<uchar*>(m_bytes.data()),
                      qint64(m_bytes.size()),
                      &m_nRead,
                      &m_bEnd,
                      0};
    BandJob job{&source, pBits,    nStride,      qMax(1, nBandRows),
                m_size,  &m_bStop, &m_nRowsDone, &onBand};
    JpegErrorManager manager;
    const int nResult = DecodeJpegBands(&job, &manager);
    if (nResult == BAND_STOPPED)
        return STOPPED;
    if (nResult == BAND_DECODED && m_bEnd) {
        // The file ended before its end-of-image marker: whole only if every scan and segment
        // is (a decoder reading past the end of an arithmetic-coded scan says nothing).
        const auto* pData = reinterpret_cast<const uchar*>(m_bytes.constData());
        if (CPictureCodec::JpegStreamEnd(pData, m_nRead) == CPictureCodec::JPEG_CUT) {
            m_strError = QStringLiteral("Premature end of JPEG file");
            return FAILED;
        }
    }
    m_file.close();
    if (nResult == BAND_DECODED)
        return DECODED;
    m_strError = QString::fromLocal8Bit(manager.szMessage);
    return FAILED;
}
