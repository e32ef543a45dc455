// Reduced-size decoding for thumbnails: a JPEG's decoder can leave out most of the work when
// only an eighth of the picture is wanted.
#include "picture/CPictureCodec.h"

#include "picture/JpegErrorManager.h"
#include "picture/PictureFormat.h"
#include "store/RegularFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Kept by the caller so that nothing with a destructor lives in the frame the decoder jumps to.
struct ReducedJpegTarget {
    QImage image;
    QSize fullSize;
};

// 0 decoded, 1 failed, 2 left to the whole-picture decoder (colour spaces it handles itself).
int DecodeReducedJpeg(const uchar* pData, unsigned long nSize, const QSize& box,
                      ReducedJpegTarget* pTarget, JpegErrorManager* pError) {
    jpeg_decompress_struct info;
    // The stream was seen whole up to its end marker; warnings pass.
    info.err = UseJpegErrorManager(*pError, false);
    jpeg_create_decompress(&info);
    if (setjmp(pError->jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_mem_src(&info, pData, nSize);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    pTarget->fullSize = QSize(int(info.image_width), int(info.image_height));
    // The eighths needed for the picture shrunk into the box; a smaller one is decoded whole.
    const double dScale =
        std::min(double(box.width()) / info.image_width, double(box.height()) / info.image_height);
    info.scale_num = unsigned(std::clamp(int(std::ceil(dScale * 8)), 1, 8));
    info.scale_denom = 8;
    info.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_calc_output_dimensions(&info);
    // Only what is decoded must fit in memory: a picture too large to be shown whole still
    // has its thumbnail.
    if (CPictureCodec::IsTooLarge(info.output_width, info.output_height)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_start_decompress(&info);
    pTarget->image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (pTarget->image.isNull()) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    uchar* pBits = pTarget->image.bits();
    const qsizetype nStride = pTarget->image.bytesPerLine();
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = pBits + qsizetype(info.output_scanline) * nStride;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

} // namespace

CPictureCodec::LoadResult CPictureCodec::LoadReduced(const QString& strPath, int nFormat,
                                                     const QSize& box, QImage& image,
                                                     QSize& fullSize, QString* pError) {
    image = QImage();
    fullSize = QSize();
    if (nFormat == PICTURE_JPEG && !box.isEmpty()) {
        // Read, not mapped: a file cut short by another program while it is being decoded
        // must not bring the program down.
        QFile file;
        const qint64 nFileSize = OpenRegularFile(file, strPath) ? file.size() : 0;
        const QByteArray bytes =
            nFileSize > 0 && nFileSize <= qint64(INT_MAX) ? file.readAll() : QByteArray();
        const qint64 nSize = bytes.size();
        const auto* pData = nSize > 0 ? reinterpret_cast<const uchar*>(bytes.constData()) : nullptr;
        // Only a stream that is whole up to its end marker; the others go to Load, which tells
        // a cut file from one that merely lacks the marker.
        if (pData && nSize >= 2 && pData[0] == 0xFF && pData[1] == 0xD8 &&
            JpegStreamEnd(pData, nSize) == JPEG_COMPLETE) {
            ReducedJpegTarget target;
            JpegErrorManager error;
            const int nResult =
                DecodeReducedJpeg(pData, (unsigned long)(nSize), box, &target, &error);
            if (nResult == 0) {
                image = std::move(target.image);
                fullSize = target.fullSize;
                return LOAD_OK;
            }
            if (nResult == 1) {
                if (pError)
                    *pError = QStringLiteral("Corrupt JPEG data");
                return IsTooLarge(target.fullSize.width(), target.fullSize.height()) &&
                               target.fullSize.isValid()
                           ? LOAD_TOO_LARGE
                           : LOAD_FAILED;
            }
        }
    }
    const LoadResult result = Load(strPath, nFormat, image, pError);
    if (result == LOAD_OK)
        fullSize = image.size();
    return result;
}
