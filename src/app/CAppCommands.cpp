/*
 * Serves the three commands the application itself owns: the version dialog, the printer set-up
 * and the capture of a web page. OnUpdate claims just these ids and always enables them, so the
 * router then calls OnCommand, which hands each to its handler; any other id returns false from
 * both and is left to the rest of the chain.
 */
#include "CAppCommands.h"

#include "CMainFrame.h"
#include "CMovrelApp.h"
#include "CommandLine.h"
#include "controls/CommandIds.h"
#include "dialogs/CDialogUnits.h"
#include "dialogs/CWebCaptureDlg.h"
#include "doc/CMovrelDoc.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

bool CAppCommands::OnUpdate(int nID, CCmdUI& cmdUI) {
    if (nID == ID_APP_ABOUT || nID == ID_FILE_PRINT_SETUP || nID == ID_FILE_CAPTURE_PAGE) {
        cmdUI.Enable(true);
        return true;
    }
    return false;
}

bool CAppCommands::OnCommand(int nID) {
    if (nID == ID_APP_ABOUT) {
        ShowAbout();
        return true;
    }
    if (nID == ID_FILE_PRINT_SETUP) {
        OnFilePrintSetup();
        return true;
    }
    if (nID == ID_FILE_CAPTURE_PAGE) {
        OnFileCapturePage();
        return true;
    }
    return false;
}

void CAppCommands::OnFilePrintSetup() {
    // Without a main frame or an open document the remembered orientation keeps its last value; an
    // Orientation of 0 counts as portrait.
    if (auto* pFrame = qobject_cast<CMainFrame*>(m_pOwner)) {
        if (const CMovrelDoc* pDoc = pFrame->GetDocument())
            CMovrelApp::m_bPortrait = pDoc->m_printSettings.Orientation == 0;
    }
    // A fresh printer each time: only the printer chosen is carried to the next printing.
    QPrinter printer(QPrinter::HighResolution);
    CMovrelApp::ShowPrinterDialog(printer, true, m_pOwner);
}

void CAppCommands::OnFileCapturePage() {
    const QString strFolder = CWebCaptureDlg::Run(m_pOwner);
    // An empty folder from the dialog ends the command with nothing imported.
    if (strFolder.isEmpty())
        return;
    // The same import as a capture handed over on the command line: name, destination, move.
    QString strPath = LongPathName(strFolder);
    if (strPath.isEmpty())
        return;
    // The frame is handed the path only after the import succeeds; a failed import stops here.
    if (!CMovrelApp::RunImport(strPath))
        return;
    if (auto* pFrame = qobject_cast<CMainFrame*>(m_pOwner))
        pFrame->OnHandOver(strPath);
}

void CAppCommands::ShowAbout() {
    QDialog dialog(m_pOwner);
    dialog.setObjectName(QStringLiteral("100"));
    dialog.setWindowTitle(QStringLiteral("モヴレルのバージョン情報"));
    dialog.setFont(CDialogUnits::DialogFont());
    auto* pIcon = new QLabel(&dialog);
    // Without an application window icon the style's information icon is shown instead.
    const QIcon icon = qApp->windowIcon().isNull()
                           ? qApp->style()->standardIcon(QStyle::SP_MessageBoxInformation)
                           : qApp->windowIcon();
    pIcon->setPixmap(icon.pixmap(32, 32));
    auto* pText =
        new QLabel(QStringLiteral("モヴレル バージョン ") + QLatin1String(MOVREL_VERSION), &dialog);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    pButtons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pIcon);
    // The text takes the spare width (stretch 1), and the button keeps to the top of the row.
    pRow->addWidget(pText, 1);
    pRow->addWidget(pButtons, 0, Qt::AlignTop);
    auto* pLayout = new QVBoxLayout(&dialog);
    pLayout->addLayout(pRow);
    dialog.exec();
}
