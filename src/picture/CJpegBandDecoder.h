#pragma once

#include "picture/CPictureCodec.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

// Decodes a JPEG from top to bottom into a picture buffer the caller owns, a band of rows at a
// time, so that the rows decoded so far can be shown while the rest is still coming. The header
// is read first (the size is known before any pixel); the decoding itself runs on one other
// thread and stops between two bands when asked to. RowsDone() publishes only rows that are
// written completely: a reader on another thread never sees a row being written.
class CJpegBandDecoder {
public:
    enum Result {
        DECODED, // every row is there and the stream ended as a JPEG must
        STOPPED, // Stop() was called; the rows below RowsDone() are whole, nothing else
        FAILED,  // the stream turned out corrupt or cut short (Error() says why)
    };

    explicit CJpegBandDecoder(QByteArray bytes);

    // Reads the header. LOAD_OK: Size() is the picture's. *pOther is set (with LOAD_FAILED) for
    // a picture this decoder does not take but another may (not a JPEG stream, four-component
    // colour): the caller decodes it whole instead.
    CPictureCodec::LoadResult ReadHeader(bool* pOther, QString* pError);
    QSize Size() const { return m_size; }

    // Decodes into pBits (32-bit B, G, R, X pixels, nStride bytes a row, Size() large), at most
    // nBandRows rows a band; after each band onBand(rows done) is called on the decoding thread.
    Result Decode(uchar* pBits, qsizetype nStride, int nBandRows,
                  const std::function<void(int)>& onBand);
    // Asks a decoding under way (or about to start) to stop at its next band; any thread.
    void Stop() { m_bStop.store(true, std::memory_order_relaxed); }
    // Rows from the top that are decoded completely; any thread.
    int RowsDone() const { return m_nRowsDone.load(std::memory_order_acquire); }
    // The decoder's reason after FAILED.
    const QString& Error() const { return m_strError; }

private:
    QByteArray m_bytes;
    QSize m_size;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nRowsDone{0};
    QString m_strError;
};
