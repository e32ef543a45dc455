#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrow buttons that steps an integer written in a buddy edit box: each step starts
// from the buddy's text, keeps the result within the range and writes it back. The arrow keys
// in the buddy step as well. Before a step is taken, its owner may change it (deltaPos).
class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownCtrl(QWidget* pParent = nullptr);

    void SetBuddy(QLineEdit* pBuddy);
    void SetRange(int nLower, int nUpper);
    void SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    // One step up (bUp) or down, as a click on an arrow does.
    void Step(bool bUp);
    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

signals:
    // A step is about to be taken; the receiver may change nDelta.
    void deltaPos(int nPos, int& nDelta);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QLineEdit* m_pBuddy = nullptr;
    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
