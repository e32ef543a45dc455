#include "CPictureButton.h"

#include "controls/ThemeColours.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>

CPictureButton::CPictureButton(const QString& strBase, const QString& strToolTip, QWidget* pParent)
    : QAbstractButton(pParent) {
    m_normal.load(strBase + QStringLiteral("_normal.png"));
    m_pressed.load(strBase + QStringLiteral("_pressed.png"));
    m_hover.load(strBase + QStringLiteral("_hover.png"));
    m_disabled.load(strBase + QStringLiteral("_disabled.png"));
    const QPixmap mask(strBase + QStringLiteral("_mask.png"));
    setToolTip(strToolTip);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    if (!mask.isNull()) {
        resize(mask.size());
        setMask(QBitmap(mask.createMaskFromColor(Qt::white)));
    } else {
        resize(m_normal.size());
    }
}

QSize CPictureButton::sizeHint() const {
    return size();
}

void CPictureButton::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    const QPixmap* pPicture = &m_normal;
    int nState = 0;
    if (!isEnabled()) {
        pPicture = &m_disabled;
        nState = 3;
    } else if (isDown()) {
        pPicture = &m_pressed;
        nState = 1;
    } else if (m_bHover) {
        pPicture = &m_hover;
        nState = 2;
    }
    if (!IsDarkPalette(palette())) {
        painter.drawPixmap(0, 0, *pPicture);
        return;
    }
    if (m_dark[nState].isNull()) {
        QPalette pal = palette();
        if (nState == 3)
            pal.setColor(QPalette::ButtonText, pal.color(QPalette::Disabled, QPalette::ButtonText));
        m_dark[nState] = DarkButtonPicture(*pPicture, pal, nState == 1 || nState == 2);
    }
    painter.drawPixmap(0, 0, m_dark[nState]);
}

void CPictureButton::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::PaletteChange)
        for (QPixmap& pix : m_dark)
            pix = QPixmap();
    QAbstractButton::changeEvent(pEvent);
}

void CPictureButton::enterEvent(QEnterEvent* pEvent) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(pEvent);
}

void CPictureButton::leaveEvent(QEvent* pEvent) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(pEvent);
}
