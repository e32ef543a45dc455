/*
 * Loads the @2x picture that lies beside a plain one and picks between the two by the screen's
 * device pixel ratio.
 */
#include "Pictures2x.h"

#include <QFile>

QPixmap LoadPicture2x(const QString& strPath) {
    QString strPath2x = strPath;
    const qsizetype nDot = strPath2x.lastIndexOf(QLatin1Char('.'));
    strPath2x.insert(nDot < 0 ? strPath2x.size() : nDot, QStringLiteral("@2x"));
    QPixmap pix;
    if (QFile::exists(strPath2x) && pix.load(strPath2x))
        pix.setDevicePixelRatio(2);
    return pix;
}

const QPixmap& PictureForRatio(const QPixmap& pix1x, const QPixmap& pix2x, qreal dRatio) {
    // A ratio of 1.25 keeps the plain picture; a ratio of 2 uses the 2x one if it loaded.
    return dRatio >= 1.5 && !pix2x.isNull() ? pix2x : pix1x;
}
