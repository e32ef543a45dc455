#pragma once

#include <QPixmap>
#include <QString>

// Pictures drawn at twice the resolution for high-density screens lie beside the plain ones,
// "name@2x.png" beside "name.png". They are shown from 1.5 device pixels per pixel on.

// The 2x picture beside strPath, its device pixel ratio set to 2; null when there is none.
QPixmap LoadPicture2x(const QString& strPath);

// The picture to draw on a screen of dRatio device pixels per pixel: the 2x one from 1.5 on,
// where there is one, the plain one otherwise.
const QPixmap& PictureForRatio(const QPixmap& pix1x, const QPixmap& pix2x, qreal dRatio);
