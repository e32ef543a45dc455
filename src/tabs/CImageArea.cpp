/*
 * Paints the current picture on a filled ground inside a 2-pixel margin. SetPicture stores the
 * picture and drops the stretched copy, and PictureRect places the picture. paintEvent then draws
 * it at its own size, or as a stretched copy that is kept until the size changes.
 */
#include "tabs/CImageArea.h"

#include <QPainter>
#include <algorithm>

CImageArea::CImageArea(QWidget* pParent) : QFrame(pParent) {
    setObjectName(QStringLiteral("65535"));
    setAccessibleName(QStringLiteral("写真"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
}

void CImageArea::SetPicture(bool bHasPicture, const QImage& picture) {
    m_bHasPicture = bHasPicture;
    m_picture = bHasPicture ? picture : QImage();
    // A new picture must not be drawn with the old one's stretched copy.
    m_scaled = QImage();
    update();
}

QRect CImageArea::PictureRect(const QSize& pictureSize, const QSize& clientSize) {
    const int nInnerW = clientSize.width() - 4;
    const int nInnerH = clientSize.height() - 4;
    const int w = pictureSize.width();
    const int h = pictureSize.height();
    if (w <= 0 || h <= 0)
        return QRect();
    int x, y, dw, dh;
    // Example: 800x600 in a 404x304 client leaves 400x300 inside, so s = 0.5, giving QRect(2, 2,
    // 400, 300); a 100x50 picture keeps its size and lands at (152, 127).
    if (w > nInnerW || h > nInnerH) {
        float s = std::min(float(nInnerW) / float(w), float(nInnerH) / float(h));
        if (s > 1.0f)
            s = 1.0f;
        dw = int(double(w) * double(s));
        dh = int(double(h) * double(s));
        x = (nInnerW - dw) / 2;
        y = (nInnerH - dh) / 2;
    } else {
        dw = w;
        dh = h;
        x = (nInnerW - w) / 2;
        y = (nInnerH - h) / 2;
    }
    return QRect(x + 2, y + 2, dw, dh);
}

void CImageArea::paintEvent(QPaintEvent* pEvent) {
    QFrame::paintEvent(pEvent);
    if (!m_bHasPicture)
        return;
    const QRect rcInner(2, 2, width() - 4, height() - 4);
    if (rcInner.isEmpty())
        return;
    QPainter dc(this);
    dc.setClipRect(rcInner);
    dc.fillRect(rcInner, QColor(238, 242, 251));
    const QRect rcPicture = PictureRect(m_picture.size(), size());
    if (rcPicture.isEmpty())
        return;
    // An unchanged size means no stretch is needed, so the picture is drawn as it is and m_scaled
    // is left alone.
    if (rcPicture.size() == m_picture.size()) {
        dc.drawImage(rcPicture.topLeft(), m_picture);
        return;
    }
    // A plain stretch, as the picture is shown everywhere else: no smoothing.
    if (m_scaled.size() != rcPicture.size())
        m_scaled =
            m_picture.scaled(rcPicture.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    dc.drawImage(rcPicture.topLeft(), m_scaled);
}
