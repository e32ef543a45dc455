/*
 * Runs the dialog that asks for a folder name and the folder to create it under, sharing its
 * parent CAddFolderDlg's image list, root and current destination. The constructor lays the
 * controls out in dialog units, and the first show fills the box and selects the add dialog's
 * chosen folder. Accepting only checks the name and stores the chosen parent in m_strPath; the
 * caller creates the folder.
 */
#include "CCreateFolderDlg.h"

#include "CAddFolderDlg.h"
#include "CComboTree.h"
#include "CDialogUnits.h"
#include "CTreeComboBox.h"
#include "DialogTexts.h"
#include "controls/CPrompt.h"
#include "store/ScrapStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// pParent is dereferenced in OnInitDialog, so it must be a live add dialog.
CCreateFolderDlg::CCreateFolderDlg(CAddFolderDlg* pParent) : QDialog(pParent), m_pAddDlg(pParent) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("フォルダの作成"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setFont(CDialogUnits::DialogFont());
    const QString strNameLabel = QStringLiteral("フォルダ名(&N):");
    const QString strDestLabel = QStringLiteral("作成先(&R):");
    CDialogUnits du(font());
    du.FitText(strNameLabel, 39);
    du.FitText(strDestLabel, 41);
    setFixedSize(du.MapSize(205, 65));

    auto* pNameLabel = new QLabel(strNameLabel, this);
    pNameLabel->setGeometry(du.Map(7, 10, 39, 8));
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(IDC_NAME));
    m_pName->setGeometry(du.Map(48, 7, 150, 14));
    auto* pDestLabel = new QLabel(strDestLabel, this);
    pDestLabel->setGeometry(du.Map(7, 28, 41, 10));
    m_pBox = new CTreeComboBox(this);
    m_pBox->setObjectName(QString::number(IDC_DESTINATION));
    m_pBox->setGeometry(du.Map(48, 25, 150, 14));
    m_pOK = new QPushButton(QStringLiteral("作成(&A)"), this);
    m_pOK->setObjectName(QStringLiteral("1"));
    m_pOK->setGeometry(du.Map(90, 44, 50, 14));
    m_pOK->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pCancel->setGeometry(du.Map(148, 44, 50, 14));

    pNameLabel->setBuddy(m_pName);
    pDestLabel->setBuddy(m_pBox);

    connect(m_pName, &QLineEdit::textChanged, this, &CCreateFolderDlg::OnChangeName);
    connect(m_pOK, &QPushButton::clicked, this, &CCreateFolderDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CCreateFolderDlg::reject);
}

CCreateFolderDlg::~CCreateFolderDlg() = default;

// Initialises once, at the first show, after the caller has set m_strName.
void CCreateFolderDlg::showEvent(QShowEvent* pEvent) {
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

// Runs after the add dialog's own OnInitDialog, so m_strRoot is already set when this box is built
// from it.
void CCreateFolderDlg::OnInitDialog() {
    m_pName->setText(m_strName);
    // The add dialog's pictures, root and current destination.
    m_pBox->SetImageList(m_pAddDlg->GetImageList());
    m_pBox->InitBox(m_pAddDlg->m_strRoot);
    // ChoosePath selects that folder here, and ShowChosen copies it into the box; without
    // ShowChosen the box would go on showing the root that InitBox chose.
    m_pBox->GetDropDown()->ChoosePath(
        m_pAddDlg->GetDestinationBox()->GetDropDown()->GetChosenPath());
    m_pBox->ShowChosen();
    m_pOK->setEnabled(!m_strName.isEmpty());
    m_pName->setFocus();
}

void CCreateFolderDlg::OnChangeName() {
    m_strName = m_pName->text();
    m_pOK->setEnabled(!m_strName.isEmpty());
}

// m_strName keeps the raw text; the cleaned form is only tested here, and the add dialog cleans it
// again.
void CCreateFolderDlg::accept() {
    m_strName = m_pName->text();
    // The add dialog cleans the name; one that cleans to nothing usable is refused here, where
    // it can still be corrected.
    if (!IsUsableFolderName(CleanScrapName(m_strName))) {
        CPrompt::Error(this, DialogTexts::UnusableName());
        m_pName->setFocus();
        return;
    }
    // The chosen parent, or the root when nothing is selected.
    m_strPath = m_pBox->GetDropDown()->GetChosenPath();
    QDialog::accept();
}
