/*
 * Colour helpers for light and dark palettes: a darkness test, a band colour, and two pixel passes
 * over button pictures. DarkButtonPicture maps greyish pixels onto a ramp from the button text
 * colour to the button colour. HaloPicture surrounds opaque shapes with a translucent outline in
 * the button text colour.
 */
#include "ThemeColours.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

bool IsDarkPalette(const QPalette& palette) {
    // A palette counts as dark when its window background is less light than its window text.
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

QColor BandColour(const QPalette& palette) {
    // Light palettes always get a fixed mid grey.
    return IsDarkPalette(palette) ? palette.color(QPalette::Dark) : QColor(128, 128, 128);
}

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
    // Linear mix per channel: t = 0 gives a and t = 1 gives b. The result is fully opaque.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

QPixmap DarkButtonPicture(const QPixmap& picture, const QPalette& palette, bool bAccent) {
    if (picture.isNull())
        return picture;
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor plate = palette.color(QPalette::Button);
    if (bAccent)
        plate = Mix(plate, palette.color(QPalette::Highlight), 0.4);
    const QColor ink = palette.color(QPalette::ButtonText);
    // A table from lightness to colour: light pixels become the plate, dark ones the ink.
    QRgb ramp[256];
    for (int l = 0; l < 256; ++l)
        ramp[l] = Mix(ink, plate, l / 255.0).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = pLine[x];
            // Grey by its spread of channels: dark blue-grey ink has a high saturation but
            // little colour.
            const int nMax = qMax(qRed(rgb), qMax(qGreen(rgb), qBlue(rgb)));
            const int nMin = qMin(qRed(rgb), qMin(qGreen(rgb), qBlue(rgb)));
            // Transparent pixels and coloured ones keep their colour; for example, (200,40,40) has
            // a spread of 160 and stays red.
            if (qAlpha(rgb) == 0 || nMax - nMin > 60)
                continue;
            // The index is HSL lightness, (max + min) / 2. For example, (90,100,110) gives 100,
            // about 39% of the way from ink to plate. The pixel's alpha is kept.
            pLine[x] = (ramp[(nMax + nMin) / 2] & 0x00FFFFFF) | (rgb & 0xFF000000);
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap HaloPicture(const QPixmap& picture, const QPalette& palette) {
    if (picture.isNull())
        return picture;
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage halo(source.size(), QImage::Format_ARGB32);
    halo.setDevicePixelRatio(source.devicePixelRatio()); // a 2x picture stays one
    halo.fill(Qt::transparent);
    QColor colour = palette.color(QPalette::ButtonText);
    colour.setAlpha(150);
    // Every transparent pixel next to an opaque one becomes part of the halo.
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // Pixels with any alpha get no halo, because the source is drawn over them afterwards.
            if (qAlpha(source.pixel(x, y)) > 0)
                continue;
            bool bNear = false;
            for (int dy = -1; dy <= 1 && !bNear; ++dy)
                for (int dx = -1; dx <= 1 && !bNear; ++dx)
                    bNear =
                        source.valid(x + dx, y + dy) && qAlpha(source.pixel(x + dx, y + dy)) > 128;
            if (bNear)
                halo.setPixelColor(x, y, colour);
        }
    }
    QPainter painter(&halo);
    // The source goes over the halo, so only the ring of formerly transparent pixels shows the
    // outline.
    painter.drawImage(0, 0, source);
    painter.end();
    return QPixmap::fromImage(halo);
}
