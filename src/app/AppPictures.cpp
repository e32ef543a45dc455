/*
 * Cuts the main tool bar's images out of the resource strips: LoadStrip picks the normal or hot
 * strip for a scale, ToolbarImage copies one square from it, and ToolbarIcon pairs the normal and
 * hot squares at 1x and 2x.
 */
#include "AppPictures.h"

#include "controls/ThemeColours.h"

#include <QBitmap>
#include <QPalette>

namespace {
QPixmap LoadStrip(bool bHot, int nScale) {
    QString strPath =
        bHot ? QStringLiteral(":/app/toolbar_hot") : QStringLiteral(":/app/toolbar_normal");
    if (nScale != 1)
        strPath += QStringLiteral("@%1x").arg(nScale);
    QPixmap pix(strPath + QStringLiteral(".png"));
    // A strip saved without alpha keeps magenta as its transparent colour.
    if (!pix.isNull() && !pix.hasAlphaChannel())
        pix.setMask(pix.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pix;
}
} // namespace

QPixmap ToolbarImage(int nImage, bool bHot, int nScale) {
    if (nImage < 0 || nImage >= TOOLBAR_IMAGE_COUNT || nScale < 1)
        return QPixmap();
    const QPixmap pixStrip = LoadStrip(bHot, nScale);
    const int nSize = TOOLBAR_IMAGE_SIZE * nScale;
    // The strip must hold every square side by side, e.g. 40 × 31 = 1240 pixels at scale 2; a
    // narrower strip gives an empty pixmap rather than a clipped copy.
    if (pixStrip.isNull() || pixStrip.width() < nSize * TOOLBAR_IMAGE_COUNT)
        return QPixmap();
    QPixmap pix = pixStrip.copy(nImage * nSize, 0, nSize, nSize);
    pix.setDevicePixelRatio(nScale);
    return pix;
}

QIcon ToolbarIcon(int nImage, bool bHalo, const QPalette* pPalette) {
    QIcon icon;
    for (int nScale : {1, 2}) {
        QPixmap pixNormal = ToolbarImage(nImage, false, nScale);
        // A scale without its strip is skipped, so the icon may hold only the 1x pair, or nothing
        // at all for an index out of range.
        if (pixNormal.isNull())
            continue;
        QPixmap pixHot = ToolbarImage(nImage, true, nScale);
        if (bHalo && pPalette) {
            pixNormal = HaloPicture(pixNormal, *pPalette);
            pixHot = HaloPicture(pixHot, *pPalette);
        }
        icon.addPixmap(pixNormal, QIcon::Normal);
        icon.addPixmap(pixHot, QIcon::Active);
    }
    return icon;
}
