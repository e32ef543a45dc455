#include "CAppCommands.h"

#include "controls/CommandIds.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QStyle>
#include <QVBoxLayout>

bool CAppCommands::OnUpdate(int nID, CCmdUI& cmdUI) {
    if (nID == ID_APP_ABOUT || nID == ID_FILE_PRINT_SETUP) {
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
        QPrinter& printer = Printer();
        printer.setPageOrientation(m_bPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        QPageSetupDialog dialog(&printer, m_pOwner);
        dialog.exec();
        return true;
    }
    return false;
}

QPrinter& CAppCommands::Printer() {
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CAppCommands::ShowAbout() {
    QDialog dialog(m_pOwner);
    dialog.setWindowTitle(QStringLiteral("モヴレルのバージョン情報"));
    auto* pIcon = new QLabel(&dialog);
    const QIcon icon = qApp->windowIcon().isNull()
                           ? qApp->style()->standardIcon(QStyle::SP_MessageBoxInformation)
                           : qApp->windowIcon();
    pIcon->setPixmap(icon.pixmap(32, 32));
    auto* pText = new QLabel(QStringLiteral("モヴレル バージョン 1.5"), &dialog);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pIcon);
    pRow->addWidget(pText, 1);
    pRow->addWidget(pButtons, 0, Qt::AlignTop);
    auto* pLayout = new QVBoxLayout(&dialog);
    pLayout->addLayout(pRow);
    dialog.exec();
}
