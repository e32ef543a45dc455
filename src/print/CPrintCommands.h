#pragma once

#include "controls/CCmdTarget.h"

#include <QObject>
#include <QPageLayout>
#include <memory>

class CLangPreviewView;
class CPagePrinter;
class CPrintHost;
class CSBImage;
struct PrintSettings;

// The printing and export commands of the whole-page picture: print, the preview, the print
// settings, picture and PDF export and the PDF's paper. A command target in the window's chain
// after the document; what it needs from the window comes through its host.
class CPrintCommands : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    explicit CPrintCommands(CPrintHost& host, QObject* pParent = nullptr);
    ~CPrintCommands() override;

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

    // The preview while it is shown.
    CLangPreviewView* PreviewView() const { return m_pPreview; }
    // Ends the preview; with bThenPrint the print command follows.
    void ClosePreview(bool bThenPrint);

    // The paper, orientation and margins PDF export writes with.
    const QPageLayout& PdfLayout() const { return m_pdfLayout; }
    void SetPdfLayout(const QPageLayout& layout) { m_pdfLayout = layout; }
    // A4, 10 mm margins.
    static QPageLayout DefaultPdfLayout();
    // Writes the page as saving would draw it into a PDF file titled strTitle, laid out on the
    // paper as the printer would get it with these print settings.
    static bool ExportPdf(CSBImage* pImage, const QString& strPath, const PrintSettings& settings,
                          const QPageLayout& pageLayout = DefaultPdfLayout(),
                          const QString& strTitle = QString(), QString* pError = nullptr);

private:
    void Print();
    void ShowPreview();
    // The pages the preview shows, from the print settings of now, drawn for its zoom step;
    // false when there is nothing to print.
    bool MakePreviewJob(int nZoomState);
    void EditPrintSettings();
    void ExportPicture(CSBImage* pImage, const QString& strBase);
    void ExportPdfAsked(CSBImage* pImage, const QString& strBase);
    void EditPdfSettings();

    CPrintHost& m_host;
    CLangPreviewView* m_pPreview = nullptr;
    std::unique_ptr<CPagePrinter> m_pPreviewJob;
    QPageLayout m_pdfLayout;
};
