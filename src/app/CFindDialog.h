#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QRadioButton;
class QPushButton;

// A modeless find dialog: search text, match case, direction; find next and cancel.
class CFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFindDialog(QWidget* pParent = nullptr);

    QString GetFindString() const;
    bool MatchCase() const;
    bool SearchDown() const;
    // Presses 次を検索 (also Enter in the text box).
    void FindNext();

signals:
    void findNext(const QString& strText, bool bMatchCase, bool bSearchDown);

private:
    QLineEdit* m_pEdit;
    QCheckBox* m_pMatchCase;
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QPushButton* m_pFindNext;
};
