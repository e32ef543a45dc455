/*
 * Builds the find dialog from child widgets it owns and turns its buttons into signals that carry
 * the search text, the case flag and, for find next, the direction. The buttons stay disabled
 * while the text is empty, and FindNext and FindAll also return early on empty text. Because of
 * WA_DeleteOnClose, closing the dialog (Cancel included) deletes it, and the owner learns of this
 * through destroyed.
 */
#include "CFindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CFindDialog::CFindDialog(QWidget* pParent)
    : QDialog(pParent), m_pEdit(new QLineEdit(this)),
      m_pMatchCase(new QCheckBox(QStringLiteral("大文字と小文字を区別する(&C)"), this)),
      m_pUp(new QRadioButton(QStringLiteral("上へ(&U)"), this)),
      m_pDown(new QRadioButton(QStringLiteral("下へ(&D)"), this)),
      m_pFindNext(new QPushButton(QStringLiteral("次を検索(&F)"), this)),
      m_pFindAll(new QPushButton(QStringLiteral("すべて検索(&A)"), this)) {
    setWindowTitle(QStringLiteral("検索"));
    setModal(false);
    // Closing the window deletes the object, so an owner must not use its pointer after destroyed
    // has been emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FindDialog"));
    m_pEdit->setObjectName(QStringLiteral("FindWhat"));
    auto* pLabel = new QLabel(QStringLiteral("検索する文字列(&N):"), this);
    pLabel->setBuddy(m_pEdit);
    auto* pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* pDirection = new QGroupBox(QStringLiteral("方向"), this);
    auto* pDirLayout = new QHBoxLayout(pDirection);
    pDirLayout->addWidget(m_pUp);
    pDirLayout->addWidget(m_pDown);
    // Down is the starting direction. Both radio buttons are children of the group box, so
    // checking one unchecks the other.
    m_pDown->setChecked(true);

    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(pLabel, 0, 0);
    // The text box spans columns 1 and 2, and every button sits in column 3.
    pLayout->addWidget(m_pEdit, 0, 1, 1, 2);
    pLayout->addWidget(m_pFindNext, 0, 3);
    pLayout->addWidget(m_pMatchCase, 1, 0, 1, 2);
    pLayout->addWidget(pDirection, 1, 2);
    pLayout->addWidget(pCancel, 1, 3, Qt::AlignTop);
    pLayout->addWidget(m_pFindAll, 2, 3, Qt::AlignTop);
    m_pFindAll->setObjectName(QStringLiteral("FindAll"));
    // すべて検索 starts hidden and disabled. ShowFindAll makes it visible, and from then on the
    // textChanged handler keeps its enabled state.
    m_pFindAll->setEnabled(false);
    m_pFindAll->hide();

    // As the default button, 次を検索 is pressed by Enter in the text box.
    m_pFindNext->setDefault(true);
    m_pFindNext->setEnabled(false);
    // textEdited fires only for typing by the user, not for SetFindString, so findStringEdited
    // means the user changed the text.
    connect(m_pEdit, &QLineEdit::textEdited, this, &CFindDialog::findStringEdited);
    // textChanged fires for typing and for SetFindString alike, so the buttons follow the text in
    // both cases.
    connect(m_pEdit, &QLineEdit::textChanged, this, [this](const QString& strText) {
        m_pFindNext->setEnabled(!strText.isEmpty());
        m_pFindAll->setEnabled(!strText.isEmpty());
    });
    connect(m_pFindAll, &QPushButton::clicked, this, &CFindDialog::FindAll);
    connect(m_pFindNext, &QPushButton::clicked, this, &CFindDialog::FindNext);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::close);
}

QString CFindDialog::GetFindString() const {
    return m_pEdit->text();
}
bool CFindDialog::MatchCase() const {
    return m_pMatchCase->isChecked();
}
bool CFindDialog::SearchDown() const {
    return m_pDown->isChecked();
}

void CFindDialog::SetFindString(const QString& strText) {
    m_pEdit->setText(strText);
    // The whole text is selected so that the next keystroke replaces it.
    m_pEdit->selectAll();
}
void CFindDialog::SetMatchCase(bool bOn) {
    m_pMatchCase->setChecked(bOn);
}
void CFindDialog::SetSearchDown(bool bDown) {
    (bDown ? m_pDown : m_pUp)->setChecked(true);
}

void CFindDialog::Open() {
    show();
    raise();
    // A modeless window shown from a menu or a key is not given the keyboard by itself.
    activateWindow();
    // Focus goes to the text box once the window is active.
    m_pEdit->setFocus(Qt::ActiveWindowFocusReason);
    m_pEdit->selectAll();
}

void CFindDialog::FindNext() {
    // FindNext is public, so it checks for empty text itself rather than relying on the disabled
    // button.
    if (m_pEdit->text().isEmpty())
        return;
    emit findNext(m_pEdit->text(), MatchCase(), SearchDown());
}

void CFindDialog::ShowFindAll(bool bShow) {
    m_pFindAll->setVisible(bShow);
}

void CFindDialog::FindAll() {
    if (m_pEdit->text().isEmpty())
        return;
    // Find all carries no direction, only the text and the case flag.
    emit findAll(m_pEdit->text(), MatchCase());
}
