#pragma once

#include <QColor>
#include <QString>

// Writes a picture of one colour; the format follows the name's ending (GIF names get PNG
// data, which the GIF filter does not look at).
bool WritePicture(const QString& strPath, int nWidth, int nHeight, const QColor& colour);
bool WriteBytes(const QString& strPath, const QByteArray& bytes);
QByteArray ReadAll(const QString& strPath);
