#pragma once

#include <QString>
#include <QStringList>

class CLangPreviewView;
class CSBImage;
class QPrinter;
class QWidget;
struct PrintSettings;

// What printing and export need from the window that holds them: the picture of the current
// page tab, its title and print settings, the printer the user chose, the questions put to the
// user, and the client area the preview takes for a while.
class CPrintHost {
public:
    virtual ~CPrintHost() = default;

    // The loaded picture of the whole-page tab shown now (the page or its copy); none otherwise.
    virtual CSBImage* PrintPicture() const = 0;
    // The scrap's title: the job name, the PDF's Title and the suggested file name.
    virtual QString PrintTitle() const = 0;
    // The open scrap's print settings, changed by the settings dialog.
    virtual PrintSettings& PrintSettingsOfScrap() = 0;
    // The window the dialogs and messages belong to.
    virtual QWidget* PrintWindow() = 0;
    // Sets printer to the one the user chose last, turned to the orientation.
    virtual void SelectPrinter(QPrinter& printer, bool bPortrait) = 0;

    // The questions: the print dialog (its result), the paper set-up (its result) and the name
    // of a file to write (empty: cancelled).
    virtual int AskPrint(QPrinter& printer, int nMinPage, int nMaxPage) = 0;
    virtual int AskPageSetup(QPrinter& printer, const QString& strTitle) = 0;
    virtual QString AskSaveName(const QString& strTitle, const QString& strSuggested,
                                const QStringList& filters, QString* pChosenFilter) = 0;

    // The preview takes the client area, and gives it back.
    virtual void ShowPreview(CLangPreviewView* pPreview) = 0;
    virtual void HidePreview(CLangPreviewView* pPreview) = 0;
    // Runs a command through the window's command chain (印刷 from the preview).
    virtual bool RunCommand(int nID) = 0;
};
