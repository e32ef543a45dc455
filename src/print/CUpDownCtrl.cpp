/*
 * Keeps an integer within a range and shows it in a buddy line edit. The two arrow buttons and the
 * Up and Down keys in the buddy all step it through Step. Step takes the position from the buddy's
 * text, emits deltaPos so the owner may change the step, clamps the sum and writes it back through
 * SetPos.
 */
#include "print/CUpDownCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

CUpDownCtrl::CUpDownCtrl(QWidget* pParent) : QWidget(pParent) {
    m_pUp = new QToolButton(this);
    m_pUp->setArrowType(Qt::UpArrow);
    // The arrows repeat while held and take no focus, so typing stays in the buddy.
    m_pUp->setAutoRepeat(true);
    m_pUp->setFocusPolicy(Qt::NoFocus);
    m_pUp->setAccessibleName(QStringLiteral("増やす"));
    m_pDown = new QToolButton(this);
    m_pDown->setArrowType(Qt::DownArrow);
    m_pDown->setAutoRepeat(true);
    m_pDown->setFocusPolicy(Qt::NoFocus);
    m_pDown->setAccessibleName(QStringLiteral("減らす"));
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(true); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(false); });
}

void CUpDownCtrl::SetBuddy(QLineEdit* pBuddy) {
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = pBuddy;
    if (m_pBuddy)
        m_pBuddy->installEventFilter(this);
}

// Bounds may come in either order: (400, 20) gives 20..400. The position is pulled into the range,
// but the buddy's text is not rewritten.
void CUpDownCtrl::SetRange(int nLower, int nUpper) {
    m_nLower = qMin(nLower, nUpper);
    m_nUpper = qMax(nLower, nUpper);
    m_nPos = qBound(m_nLower, m_nPos, m_nUpper);
}

void CUpDownCtrl::SetPos(int nPos) {
    m_nPos = qBound(m_nLower, nPos, m_nUpper);
    if (m_pBuddy)
        m_pBuddy->setText(QString::number(m_nPos));
}

void CUpDownCtrl::Step(bool bUp) {
    if (!isEnabled())
        return;
    // The buddy's text is the position; text that is no number leaves the last one.
    if (m_pBuddy) {
        bool bOk = false;
        const int nText = m_pBuddy->text().toInt(&bOk);
        if (bOk)
            m_nPos = nText;
    }
    int nDelta = bUp ? 1 : -1;
    emit deltaPos(m_nPos, nDelta);
    // The sum is taken in 64 bits so a large delta from the owner cannot overflow int before the
    // clamp.
    const qint64 nNew = qint64(m_nPos) + nDelta;
    SetPos(int(qBound(qint64(m_nLower), nNew, qint64(m_nUpper))));
}

bool CUpDownCtrl::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pBuddy && pEvent->type() == QEvent::KeyPress && isEnabled()) {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        // Up and Down are consumed so the line edit does not handle them too; other events pass
        // on.
        if (nKey == Qt::Key_Up || nKey == Qt::Key_Down) {
            Step(nKey == Qt::Key_Up);
            return true;
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

void CUpDownCtrl::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // A height of 13 gives the up arrow 6 pixels and the down arrow 7.
    const int h = height() / 2;
    m_pUp->setGeometry(0, 0, width(), h);
    m_pDown->setGeometry(0, h, width(), height() - h);
}
