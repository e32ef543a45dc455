/*
 * Builds a button from a set of pictures at 1x and 2x, one for each of the normal, pressed, hover
 * and disabled states, found by adding state suffixes to a base resource name. The mask, when
 * there is one, gives the button its shape and size. paintEvent picks a state from the button's
 * flags and draws its picture. Under a dark palette it draws a recoloured copy instead, made on
 * first use and cached for each resolution and state, and every cached copy is thrown away when
 * the palette changes.
 */
#include "CPictureButton.h"

#include "controls/Pictures2x.h"
#include "controls/ThemeColours.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>

namespace {
// The order of these suffixes is the state index used by Picture and paintEvent.
const char* const kStates[4] = {"_normal", "_pressed", "_hover", "_disabled"};
} // namespace

CPictureButton::CPictureButton(const QString& strBase, const QString& strToolTip, QWidget* pParent)
    : QAbstractButton(pParent) {
    for (int nState = 0; nState < 4; ++nState) {
        const QString strName = strBase + QLatin1String(kStates[nState]);
        m_pictures[0][nState].load(strName + QStringLiteral(".png"));
        m_pictures[1][nState] = LoadPicture2x(strName + QStringLiteral(".png"));
    }
    const QPixmap mask(strBase + QStringLiteral("_mask.png"));
    setToolTip(strToolTip);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    if (!mask.isNull()) {
        resize(mask.size());
        // White pixels of the mask become transparent and fall outside the button's shape, both
        // when painting and for the mouse.
        setMask(QBitmap(mask.createMaskFromColor(Qt::white)));
    } else {
        // With no mask, the button takes the size of the normal 1x picture. If that picture did
        // not load either, its size is zero.
        resize(m_pictures[0][0].size());
    }
}

QSize CPictureButton::sizeHint() const {
    return size();
}

const QPixmap& CPictureButton::Picture(int nState, qreal dRatio) const {
    return PictureForRatio(m_pictures[0][nState], m_pictures[1][nState], dRatio);
}

void CPictureButton::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    int nState = 0;
    // Disabled wins over pressed, and pressed wins over hover.
    if (!isEnabled())
        nState = 3;
    else if (isDown())
        nState = 1;
    else if (m_bHover)
        nState = 2;
    const qreal dRatio = devicePixelRatioF();
    const QPixmap& picture = Picture(nState, dRatio);
    // Drawn at the button's size whatever the picture's ratio.
    const QRect rcButton(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    if (!IsDarkPalette(palette())) {
        painter.drawPixmap(rcButton, picture);
        return;
    }
    // Comparing addresses shows which resolution PictureForRatio chose, so that the cached dark
    // copy matches that same picture.
    QPixmap& dark = m_dark[&picture == &m_pictures[1][nState] ? 1 : 0][nState];
    if (dark.isNull()) {
        QPalette pal = palette();
        // The disabled state is recoloured with the palette's disabled button-text colour.
        if (nState == 3)
            pal.setColor(QPalette::ButtonText, pal.color(QPalette::Disabled, QPalette::ButtonText));
        dark = DarkButtonPicture(picture, pal, nState == 1 || nState == 2);
    }
    painter.drawPixmap(rcButton, dark);
}

void CPictureButton::changeEvent(QEvent* pEvent) {
    // After a palette change the next paint rebuilds each dark copy from the new palette.
    if (pEvent->type() == QEvent::PaletteChange)
        for (auto& pictures : m_dark)
            for (QPixmap& pix : pictures)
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
