#pragma once

#include <QFrame>
#include <QImage>

// The photo area of the images tab: the thumbnail list's current picture, centred on a pale
// blue ground inside a 2-pixel margin, shrunk to fit when it is larger and never enlarged.
class CImageArea : public QFrame {
    Q_OBJECT
public:
    explicit CImageArea(QWidget* pParent = nullptr);

    // bHasPicture false: no item is current and nothing is painted over the background. A
    // current picture that did not decode is a null picture: the ground alone is painted, with
    // a notice when bTooLarge (it is too large to be shown).
    void SetPicture(bool bHasPicture, const QImage& picture, bool bTooLarge = false);
    bool HasPicture() const { return m_bHasPicture; }

    // Where a picture of pictureSize is drawn in a client area of clientSize (in client
    // coordinates, the margin included).
    static QRect PictureRect(const QSize& pictureSize, const QSize& clientSize);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    bool m_bHasPicture = false;
    bool m_bTooLarge = false;
    QImage m_picture;
    // The picture at the size last painted, so that a repaint does not stretch it again.
    QImage m_scaled;
};
