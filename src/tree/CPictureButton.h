#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A push button drawn from pictures: normal, pressed, hover and disabled, shaped by a mask
// whose white pixels lie outside the button. The button takes the mask's size. Pictures drawn
// at twice the resolution (<name>@2x.png) are used where the screen has twice the pixels.
class CPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    CPictureButton(const QString& strBase, const QString& strToolTip, QWidget* pParent = nullptr);

    QSize sizeHint() const override;

    // The picture a state (0 normal, 1 pressed, 2 hover, 3 disabled) shows at a device pixel
    // ratio: the 2x one from 1.5 up where there is one.
    const QPixmap& Picture(int nState, qreal dRatio) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    // [0] 1x, [1] 2x (null where missing), each for the four states.
    QPixmap m_pictures[2][4];
    // The pictures redrawn for a dark palette, made when first needed.
    QPixmap m_dark[2][4];
    bool m_bHover = false;
};
