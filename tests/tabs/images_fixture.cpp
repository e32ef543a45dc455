/*
 * File helpers for the image tab tests. WritePicture saves a one-colour RGB32 picture in the
 * format the name's ending picks, except that names ending in gif get PNG data. WriteBytes
 * succeeds only if every byte is written, and ReadAll gives an empty array for an unreadable file.
 */
#include "images_fixture.h"

#include <QFile>
#include <QImage>

bool WritePicture(const QString& strPath, int nWidth, int nHeight, const QColor& colour) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(colour);
    const bool bGif = strPath.endsWith(QLatin1String("gif"), Qt::CaseInsensitive);
    return image.save(strPath, bGif ? "PNG" : nullptr, 95);
}

bool WriteBytes(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& strPath) {
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
