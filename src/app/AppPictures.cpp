#include "AppPictures.h"

#include "controls/ThemeColours.h"

#include <QBitmap>
#include <QPalette>

namespace {
QPixmap LoadStrip(bool bHot) {
    QPixmap pix(bHot ? QStringLiteral(":/app/toolbar_hot.png")
                     : QStringLiteral(":/app/toolbar_normal.png"));
    // A strip saved without alpha keeps magenta as its transparent colour.
    if (!pix.isNull() && !pix.hasAlphaChannel())
        pix.setMask(pix.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pix;
}
} // namespace

QPixmap ToolbarImage(int nImage, bool bHot) {
    if (nImage < 0 || nImage >= TOOLBAR_IMAGE_COUNT)
        return QPixmap();
    const QPixmap pixStrip = LoadStrip(bHot);
    if (pixStrip.isNull())
        return QPixmap();
    return pixStrip.copy(nImage * TOOLBAR_IMAGE_SIZE, 0, TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE);
}

QIcon ToolbarIcon(int nImage, bool bHalo, const QPalette* pPalette) {
    QIcon icon;
    QPixmap pixNormal = ToolbarImage(nImage, false);
    if (pixNormal.isNull())
        return icon;
    QPixmap pixHot = ToolbarImage(nImage, true);
    if (bHalo && pPalette) {
        pixNormal = HaloPicture(pixNormal, *pPalette);
        pixHot = HaloPicture(pixHot, *pPalette);
    }
    icon.addPixmap(pixNormal, QIcon::Normal);
    icon.addPixmap(pixHot, QIcon::Active);
    return icon;
}
