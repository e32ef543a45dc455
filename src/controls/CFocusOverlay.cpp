/*
 * A transparent child laid over pArea that draws a highlight frame while the watched widget has
 * the focus. It filters events of both widgets: focus changes on the focus widget and resizes of
 * the area call Follow, which fits the overlay to the area and shows or hides it.
 */
#include "CFocusOverlay.h"

#include <QEvent>
#include <QPainter>

CFocusOverlay::CFocusOverlay(QWidget* pFocusWidget, QWidget* pArea)
    : QWidget(pArea), m_pFocusWidget(pFocusWidget) {
    setObjectName(QStringLiteral("FocusOverlay"));
    // Mouse input passes through to the area underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    pFocusWidget->installEventFilter(this);
    pArea->installEventFilter(this);
    Follow();
}

void CFocusOverlay::Follow() {
    QWidget* pArea = parentWidget();
    if (!pArea || !m_pFocusWidget)
        return;
    setGeometry(pArea->rect());
    const bool bShow = m_pFocusWidget->hasFocus();
    if (bShow) {
        // Raising keeps the overlay above siblings added to the area after it.
        raise();
        show();
        update();
    } else {
        hide();
    }
}

bool CFocusOverlay::eventFilter(QObject* pWatched, QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (pWatched == m_pFocusWidget)
            Follow();
        break;
    case QEvent::Resize:
        if (pWatched == parentWidget())
            Follow();
        break;
    default:
        break;
    }
    // No event is consumed, so the watched widgets still receive every event.
    return QWidget::eventFilter(pWatched, pEvent);
}

void CFocusOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
    const QRect rc = rect();
    const int w = FRAME_WIDTH;
    painter.fillRect(QRect(rc.left(), rc.top(), rc.width(), w), colour);
    // rect().bottom() is height − 1, so this band covers the last w rows; a height of 100 gives
    // rows 98 and 99.
    painter.fillRect(QRect(rc.left(), rc.bottom() - w + 1, rc.width(), w), colour);
    painter.fillRect(QRect(rc.left(), rc.top(), w, rc.height()), colour);
    painter.fillRect(QRect(rc.right() - w + 1, rc.top(), w, rc.height()), colour);
}
