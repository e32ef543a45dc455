/*
 * Frames a box's drop-down tree in a one-pixel plain border as a Qt::Popup window and tells the
 * owning box whenever it hides.
 */
#include "CComboPopup.h"

#include "CTreeComboBox.h"

#include <QMouseEvent>

CComboPopup::CComboPopup(CTreeComboBox* pOwner)
    : QFrame(pOwner, Qt::Popup | Qt::FramelessWindowHint), m_pOwner(pOwner) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

// A press outside the popup but on its box sets WA_NoMouseReplay, so Qt does not replay that
// closing press to the box and reopen it.
void CComboPopup::mousePressEvent(QMouseEvent* pEvent) {
    const QPoint ptGlobal = pEvent->globalPosition().toPoint();
    if (!rect().contains(pEvent->position().toPoint()) &&
        QRect(m_pOwner->mapToGlobal(QPoint(0, 0)), m_pOwner->size()).contains(ptGlobal))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(pEvent);
}

void CComboPopup::hideEvent(QHideEvent* pEvent) {
    QFrame::hideEvent(pEvent);
    m_pOwner->OnDropDownHidden();
}
