/*
 * Opens the print questions as Qt dialogs. The print dialog goes through
 * CMovrelApp::ShowPrinterDialog so that it starts on the remembered printer and remembers the one
 * chosen.
 */
#include "CPrintAsk.h"

#include "CMovrelApp.h"

#include <QFileDialog>
#include <QPageSetupDialog>

int CPrintAsk::PrintDialog(QPrinter& printer, QWidget* pParent, int nMinPage, int nMaxPage) {
    return CMovrelApp::ShowPrinterDialog(printer, false, pParent, nMinPage, nMaxPage);
}

int CPrintAsk::PageSetup(QPrinter& printer, QWidget* pParent, const QString& strTitle) {
    QPageSetupDialog dialog(&printer, pParent);
    dialog.setWindowTitle(strTitle);
    return dialog.exec();
}

QString CPrintAsk::SaveName(QWidget* pParent, const QString& strTitle, const QString& strSuggested,
                            const QStringList& filters, QString* pChosenFilter) {
    // Filters are joined with ";;", so {"PNG (*.png)", "BMP (*.bmp)"} becomes "PNG (*.png);;BMP
    // (*.bmp)".
    return QFileDialog::getSaveFileName(pParent, strTitle, strSuggested,
                                        filters.join(QStringLiteral(";;")), pChosenFilter);
}
