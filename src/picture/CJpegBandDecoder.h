#pragma once

#include "picture/CPictureCodec.h"

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

// Decodes a JPEG file from top to bottom into a picture buffer the caller owns, a band of rows
// at a time, so that the rows decoded so far can be shown while the rest is still coming. The
// file is read as the decoder gets to it: the header (and with it the size) needs only its first
// part, the first rows only a little more. The decoding itself runs on one other thread and stops
// between two bands when asked to. RowsDone() publishes only rows that are written completely: a
// reader on another thread never sees a row being written.
class CJpegBandDecoder {
public:
    enum Result {
        DECODED, // every row is there and the file ended as a JPEG must
        STOPPED, // Stop() was called; the rows below RowsDone() are whole, nothing else
        FAILED,  // the file turned out corrupt (Error() says why)
        // The file ended early: the rows below RowsDone() are what it held (of a progressive
        // picture every row, short of detail); the others were not written.
        CUT_SHORT,
    };

    explicit CJpegBandDecoder(QString strPath);

    // Opens the file (regular files only) and reads its header. LOAD_OK: Size() is the
    // picture's. *pOther is set (with LOAD_FAILED) for a picture this decoder does not take but
    // another may (not a JPEG stream): the caller decodes it whole.
    CPictureCodec::LoadResult ReadHeader(bool* pOther, QString* pError);
    QSize Size() const { return m_size; }

    // Decodes into pBits (32-bit B, G, R, X pixels, nStride bytes a row, Size() large), at most
    // nBandRows rows a band; after each band onBand(rows done) is called on the decoding thread.
    // A picture read whole before its first row (progressive) calls onProgress as it is read.
    Result Decode(uchar* pBits, qsizetype nStride, int nBandRows,
                  const std::function<void(int)>& onBand,
                  const std::function<void()>& onProgress = {});
    // Asks a decoding under way (or about to start) to stop at its next band; any thread.
    void Stop() { m_bStop.store(true, std::memory_order_relaxed); }
    // Rows from the top that are decoded completely; any thread.
    int RowsDone() const { return m_nRowsDone.load(std::memory_order_acquire); }
    // How far the decoding is, per mille (reading a progressive picture counts); any thread.
    int Permille() const { return m_nPermille.load(std::memory_order_relaxed); }
    // The decoder's reason after FAILED.
    const QString& Error() const { return m_strError; }

private:
    QString m_strPath;
    QFile m_file;
    QByteArray m_bytes;  // room for the whole file, filled as it is read
    qint64 m_nRead = 0;  // bytes of it read so far
    bool m_bEnd = false; // the file has nothing more
    QSize m_size;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nRowsDone{0};
    std::atomic<int> m_nPermille{0};
    bool m_bFourComponents = false; // CMYK (or YCCK), converted as it comes
    QString m_strError;
};
