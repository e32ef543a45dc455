#pragma once

#include <QFrame>

class CTreeComboBox;

// The pop-up window that holds a box's drop-down tree. A press outside closes it; a press on
// the box that opened it only closes it, so the box does not drop down again at once.
class CComboPopup : public QFrame {
    Q_OBJECT
public:
    explicit CComboPopup(CTreeComboBox* pOwner);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    CTreeComboBox* m_pOwner;
};
