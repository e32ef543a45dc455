#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;
class QRadioButton;
class QPushButton;

// A modeless find dialog: search text, match case, direction; find next and cancel. There is
// no whole-word option. Its owner hears of the next search by findNext and of its end by
// destroyed (it deletes itself when closed).
class CFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit CFindDialog(QWidget* pParent = nullptr);

    QString GetFindString() const;
    bool MatchCase() const;
    bool SearchDown() const;
    // Initial state, set before the dialog is shown.
    void SetFindString(const QString& strText);
    void SetMatchCase(bool bOn);
    void SetSearchDown(bool bDown);
    // Shows the dialog (again) as the window that has the keyboard, its text selected to be
    // typed over.
    void Open();
    // Presses 次を検索 (also Enter in the text box).
    void FindNext();
    // The すべて検索 button, for the search through every scrap (hidden until asked for).
    void ShowFindAll(bool bShow);
    QPushButton* FindAllButton() const { return m_pFindAll; }
    void FindAll();

signals:
    void findNext(const QString& strText, bool bMatchCase, bool bSearchDown);
    void findAll(const QString& strText, bool bMatchCase);
    // The user typed in the search text (a search still under way is for the old one).
    void findStringEdited();

private:
    QLineEdit* m_pEdit;
    QCheckBox* m_pMatchCase;
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QPushButton* m_pFindNext;
    QPushButton* m_pFindAll;
};
