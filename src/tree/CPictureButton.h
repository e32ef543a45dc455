#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A push button drawn from pictures: normal, pressed, hover and disabled, shaped by a mask
// whose white pixels lie outside the button. The button takes the mask's size.
class CPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    CPictureButton(const QString& strBase, const QString& strToolTip, QWidget* pParent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    QPixmap m_normal, m_pressed, m_hover, m_disabled;
    // The four pictures redrawn for a dark palette, made when first needed.
    QPixmap m_dark[4];
    bool m_bHover = false;
};
