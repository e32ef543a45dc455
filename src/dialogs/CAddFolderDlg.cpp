/*
 * Runs the dialog that takes a scrap's name and the folder it goes into. The constructor places
 * fixed-size controls in dialog units, and the first show fills the destination box from the
 * scrapbook root and copies m_strName into the edit. The add button stays disabled while the name
 * is empty. The new-folder button runs CCreateFolderDlg, selects the parent it returns in this
 * dialog's drop-down tree and creates the folder there. Accepting checks the cleaned name, creates
 * the scrap folder under the chosen destination and leaves its path in m_strPath for the caller.
 */
#include "CAddFolderDlg.h"

#include "CComboTree.h"
#include "CCreateFolderDlg.h"
#include "CDialogUnits.h"
#include "CTreeComboBox.h"
#include "DialogTexts.h"
#include "controls/CPrompt.h"
#include "store/ScrapStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

CAddFolderDlg::CAddFolderDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("スクラップブックへの追加"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setFont(CDialogUnits::DialogFont());
    const QString strTitle = QStringLiteral("スクラップブックへの追加");
    const QString strIntro = QStringLiteral("Webページをスクラップブックに追加します。\n"
                                            "名前と追加先を指定してくたさい。");
    const QString strNameLabel = QStringLiteral("名前(&N):");
    const QString strDestLabel = QStringLiteral("追加先(&R):");
    // Each FitText call can only widen the horizontal unit, so all of them must run before the
    // first Map or MapSize; otherwise controls placed earlier would keep the narrower unit.
    CDialogUnits du(font());
    du.FitText(strTitle, 173);
    du.FitText(strIntro, 173);
    du.FitText(strNameLabel, 25);
    du.FitText(strDestLabel, 34);
    // For example, with a horizontal base of 6 and a vertical base of 16 pixels, 243 by 99 units
    // become 364 by 198 pixels.
    setFixedSize(du.MapSize(243, 99));

    auto* pTitle = new QLabel(strTitle, this);
    pTitle->setGeometry(du.Map(54, 7, 173, 8));
    auto* pIntro = new QLabel(strIntro, this);
    pIntro->setGeometry(du.Map(54, 17, 173, 17));
    pIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* pNameLabel = new QLabel(strNameLabel, this);
    pNameLabel->setGeometry(du.Map(16, 43, 25, 8));
    auto* pDestLabel = new QLabel(strDestLabel, this);
    pDestLabel->setGeometry(du.Map(16, 61, 34, 8));

    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(IDC_NAME));
    m_pName->setGeometry(du.Map(54, 39, 173, 14));
    m_pBox = new CTreeComboBox(this);
    m_pBox->setObjectName(QString::number(IDC_DESTINATION));
    m_pBox->setGeometry(du.Map(55, 57, 116, 14));
    m_pBox->SetImageList(&m_images);
    m_pNewFolder = new QPushButton(QStringLiteral("新しいフォルダ(&E)"), this);
    m_pNewFolder->setObjectName(QString::number(IDC_NEW_FOLDER));
    m_pNewFolder->setGeometry(du.Map(173, 57, 54, 14));
    m_pOK = new QPushButton(QStringLiteral("追加(&A)"), this);
    m_pOK->setObjectName(QStringLiteral("1"));
    m_pOK->setGeometry(du.Map(123, 78, 50, 14));
    m_pOK->setDefault(true); // Enter adds, as the dialog's OK
    m_pCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pCancel->setGeometry(du.Map(177, 78, 50, 14));

    // The buddies let the labels' & mnemonics move focus to the edit and to the box.
    pNameLabel->setBuddy(m_pName);
    pDestLabel->setBuddy(m_pBox);

    // Keeps m_strName and the add button's enabled state in step with every edit.
    connect(m_pName, &QLineEdit::textChanged, this, &CAddFolderDlg::OnChangeName);
    connect(m_pNewFolder, &QPushButton::clicked, this, &CAddFolderDlg::OnNewFolder);
    connect(m_pOK, &QPushButton::clicked, this, &CAddFolderDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CAddFolderDlg::reject);
}

CAddFolderDlg::~CAddFolderDlg() = default;

// OnInitDialog runs only at the first show, so the caller can set m_strName between construction
// and exec, and later shows keep what the user changed.
void CAddFolderDlg::showEvent(QShowEvent* pEvent) {
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CAddFolderDlg::OnInitDialog() {
    m_pName->setText(m_strName);
    // m_strRoot is set here because CCreateFolderDlg reads it from this dialog when it opens.
    m_strRoot = GetScrapbookRoot();
    m_pBox->InitBox(m_strRoot);
    m_pOK->setEnabled(!m_strName.isEmpty());
    m_emblem = CTreeImageList::Emblem();
    // Selecting the proposed name lets typing replace it at once.
    m_pName->setFocus();
    m_pName->selectAll();
}

void CAddFolderDlg::OnChangeName() {
    m_strName = m_pName->text();
    m_pOK->setEnabled(!m_strName.isEmpty());
}

// The child dialog starts on this box's chosen folder. Once accepted, its parent path is selected
// here; ChoosePath leaves the selection as it was when that path lies outside the root.
void CAddFolderDlg::OnNewFolder() {
    CCreateFolderDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    CComboTree* pTree = m_pBox->GetDropDown();
    pTree->ChoosePath(dlg.m_strPath);
    const QString strName = CleanScrapName(dlg.m_strName);
    if (!IsUsableFolderName(strName)) {
        // Shows the chosen parent in the box before the error, so the box matches the tree's
        // selection.
        m_pBox->ShowChosen();
        CPrompt::Error(this, DialogTexts::UnusableName());
        return;
    }
    // Taken before the creation attempt, so the error text can name the path the folder would have
    // had under this parent.
    const QString strParent = pTree->GetChosenPath();
    if (!pTree->CreateUniqueFolder(strName))
        CPrompt::Error(this, DialogTexts::CannotCreate(MakeUniqueFolderPath(strParent, strName)));
    // Shows the new folder on success, or the parent when creation failed.
    m_pBox->ShowChosen();
}

// Both Enter and the add button go through these checks; every early return keeps the dialog open,
// and m_strName keeps the cleaned name even when it is refused.
void CAddFolderDlg::accept() {
    m_strName = CleanScrapName(m_pName->text());
    // A name that cleans to nothing, "." or ".." would be the destination or its parent.
    if (!IsUsableFolderName(m_strName)) {
        CPrompt::Error(this, DialogTexts::UnusableName());
        m_pName->setFocus();
        return;
    }
    CComboTree* pTree = m_pBox->GetDropDown();
    const QString strParent = pTree->GetChosenPath();
    if (!pTree->CreateUniqueFolder(m_strName)) {
        // The capture is moved into this folder next: it has to exist.
        CPrompt::Error(this, DialogTexts::CannotCreate(MakeUniqueFolderPath(strParent, m_strName)));
        return;
    }
    // Read after creation: CreateUniqueFolder selects the new item, so this is the new scrap
    // folder's own path, not its parent's.
    m_strPath = pTree->GetChosenPath();
    QDialog::accept();
}

// The emblem is drawn over the dialog background at fixed pixel coordinates, not dialog units, and
// is skipped while still null.
void CAddFolderDlg::paintEvent(QPaintEvent* pEvent) {
    QDialog::paintEvent(pEvent);
    if (m_emblem.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(32, 14, m_emblem);
}
