#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// The one place that decodes and encodes picture files. Qt's readers and writers come first;
// ImageMagick covers the formats Qt lacks (PCX, metafiles, JPEG 2000, PGX, Sun raster) and
// writes GIF. Format numbers are the program's own (PICTURE_* in PictureFormat.h).
class CPictureCodec {
public:
    enum LoadResult {
        LOAD_OK,
        LOAD_FAILED,    // missing, empty, not a picture, corrupt or truncated
        LOAD_TOO_LARGE, // its header claims more than a display picture may hold
    };

    // Decodes the file as the given format. The dimensions are read from the header first, so
    // a picture too large to display is refused before any pixel memory is taken.
    static LoadResult Load(const QString& strPath, int nFormat, QImage& image,
                           QString* pError = nullptr);
    // Decodes the file for a picture that is to be shrunk into box with its proportions kept:
    // a JPEG is decoded at the smallest eighth of its size that still covers what the box
    // takes from it, other formats whole. fullSize is the picture's own size either way.
    static LoadResult LoadReduced(const QString& strPath, int nFormat, const QSize& box,
                                  QImage& image, QSize& fullSize, QString* pError = nullptr);
    // The widest and tallest picture the GIF encoder takes (its configured limits, at most the
    // format's 65535); a larger one is refused with a reason.
    static QSize GifMaxSize();

    // Writes the picture as BMP, GIF, JPEG or PNG through a temporary file that replaces strPath
    // only when everything was written. JPEG at nQuality (values above 100 count as 100).
    static bool Save(const QImage& image, const QString& strPath, int nFormat, int nQuality,
                     QString* pError);
    // Paints over rows of the picture as the encoder takes them: band holds the picture's rows
    // from nFirstRow on (rows past the picture's end are not written).
    using BandPainter = std::function<void(QImage& band, int nFirstRow)>;
    // Save with paintOver drawn over the picture. A 32-bit JPEG is painted band by band into a
    // buffer of a few rows as the encoder asks for them, never into a copy of the picture;
    // other formats are painted over a copy of the whole picture.
    static bool Save(const QImage& image, const QString& strPath, int nFormat, int nQuality,
                     QString* pError, const BandPainter& paintOver);
    // A picture buffer for large pages: anonymous memory that asks the kernel for huge pages,
    // which turns tens of thousands of page faults on first touch into a few dozen. Small
    // pictures get an ordinary QImage. Null when the memory is not there.
    static QImage AllocatePicture(int nWidth, int nHeight, QImage::Format format);
    // A deep copy of the picture in such a buffer.
    static QImage CopyPicture(const QImage& source);
    // The whole of a regular file (a pipe or device is refused, never opened blocking); false
    // with a reason when it cannot be read whole or is empty.
    static bool ReadFileBytes(const QString& strPath, QByteArray& bytes, QString* pError);
    // Header dimensions without decoding; false when unknown.
    static bool ReadSize(const QString& strPath, int nFormat, QSize& size);
    // A 24-bit picture of this size exceeds 2^31 bits (or a dimension is not positive).
    static bool IsTooLarge(qint64 nWidth, qint64 nHeight);
    // How a JPEG stream ends. Qt's reader decodes a cut-off file "successfully" with grey
    // rows, so the end is looked at before decoding.
    enum JpegEnd {
        JPEG_COMPLETE,     // up to the end-of-image marker
        JPEG_ENDS_IN_SCAN, // every segment whole, the file ends in the last scan's data
        JPEG_CUT,          // cut inside a segment, before any scan, or not a JPEG at all
    };
    static JpegEnd JpegStreamEnd(const uchar* pData, qint64 nSize);
    // Decodes a JPEG whose file ends in its scan data (many tools leave out the end-of-image
    // marker). It loads only when the scan data is all there: a scan that runs out of data,
    // or a progressive picture whose coefficients are not all delivered, is refused.
    static LoadResult DecodeJpegWithoutEnd(const uchar* pData, qint64 nSize, QImage& image,
                                           QString* pError = nullptr);
    // Whether an uncompressed BMP holds all the rows its header announces (Qt's reader leaves
    // the missing rows of a cut-off file as they happen to be in memory). Compressed BMPs and
    // other formats pass.
    static bool IsCompleteBmp(const uchar* pData, qint64 nSize);
};
