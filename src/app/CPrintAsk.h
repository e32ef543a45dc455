#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

// The questions printing and export put to the user: the print dialog, the paper set-up of the
// PDF and the name of a file to write. The main window asks through one of these; tests hand it
// one that answers without a window.
class CPrintAsk {
public:
    virtual ~CPrintAsk() = default;

    // The print dialog on printer, offering pages nMinPage..nMaxPage; the dialog's result.
    virtual int PrintDialog(QPrinter& printer, QWidget* pParent, int nMinPage, int nMaxPage);
    // The paper set-up dialog on printer; the dialog's result.
    virtual int PageSetup(QPrinter& printer, QWidget* pParent, const QString& strTitle);
    // A file name to save under (empty: cancelled); *pChosenFilter is the filter chosen.
    virtual QString SaveName(QWidget* pParent, const QString& strTitle, const QString& strSuggested,
                             const QStringList& filters, QString* pChosenFilter);
};
