// Pictures: the first byte picks the format the rest is read as, as the images tab and the
// whole-page view would ask; a file never crashes the decoder, whatever it says about itself.
#include "FuzzSupport.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application<QGuiApplication>();
    if (size < 1)
        return 0;
    static const int kFormats[] = {PICTURE_BMP,  PICTURE_GIF,  PICTURE_JPEG, PICTURE_PNG,
                                   PICTURE_ICO,  PICTURE_TIFF, PICTURE_TGA,  PICTURE_PCX,
                                   PICTURE_WBMP, PICTURE_JP2,  PICTURE_JPC,  PICTURE_PGX,
                                   PICTURE_PNM,  PICTURE_RAS,  PICTURE_MNG};
    const int nFormat = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const uchar* pBody = data + 1;
    const qint64 nBody = qint64(size - 1);
    CPictureCodec::IsCompleteBmp(pBody, nBody);
    if (CPictureCodec::JpegStreamEnd(pBody, nBody) == CPictureCodec::JPEG_ENDS_IN_SCAN) {
        QImage image;
        CPictureCodec::DecodeJpegWithoutEnd(pBody, nBody, image);
    }
    const QString strPath = fuzz::WriteInput(QStringLiteral("picture"), pBody, size_t(nBody));
    QSize size2;
    CPictureCodec::ReadSize(strPath, nFormat, size2);
    QImage image;
    if (CPictureCodec::Load(strPath, nFormat, image) == CPictureCodec::LOAD_OK &&
        (image.isNull() || CPictureCodec::IsTooLarge(image.width(), image.height())))
        __builtin_trap(); // a loaded picture is a picture the display may hold
    return 0;
}
