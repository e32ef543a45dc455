/*
 * Runs the print, preview, settings and export commands for the host's current picture. Each job
 * builds a CPagePrinter from the picture as saving would write it and from the scrap's print
 * settings. Print asks the host for a printer and a page range. ShowPreview keeps one
 * CLangPreviewView and its preview job until ClosePreview. The exports write a picture or a PDF to
 * a name the user picks, offered on the desktop. The PDF paper lives in m_pdfLayout, while its
 * orientation is the print settings' own, so either settings dialog changes both.
 */
#include "print/CPrintCommands.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"
#include "print/CLangPreviewView.h"
#include "print/CPagePrinter.h"
#include "print/CPrintHost.h"
#include "print/CPrintSettingDlg.h"
#include "print/PrintLayout.h"
#include "print/PrintSettings.h"

#include <QDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QStandardPaths>

namespace {

const QString kCannotStart = QStringLiteral("印刷ジョブを開始できませんでした。");
// The density limit of the preview at zoom step 0; each step shifts it left by one bit, giving 80,
// 160 and 320.
const int kPreviewDpi = 80;

// The picture formats offered, by their file dialog filter and the extension a name without
// one is given.
struct PictureFilter {
    const char* pszFilter;
    const char* pszExtension;
    int nFormat;
};

// This is the filter order in the dialog. The first entry, JPEG, is offered first and is also the
// fallback.
const PictureFilter kPictureFilters[] = {
    {"JPEG (*.jpg *.jpeg)", "jpg", PICTURE_JPEG},
    {"ビットマップ (*.bmp)", "bmp", PICTURE_BMP},
    {"GIF (*.gif)", "gif", PICTURE_GIF},
    {"PNG (*.png)", "png", PICTURE_PNG},
};

// Only writable formats count, so "a.tif" gives PICTURE_NONE and is later saved as "a.tif.jpg"
// when the JPEG filter is chosen.
int PictureFormatOf(const QString& strPath) {
    const int nFormat = PictureFormatFromExtension(QFileInfo(strPath).suffix());
    return IsWritableFormat(nFormat) ? nFormat : PICTURE_NONE;
}

// The message, then the reason on a line of its own when there is one.
QString WithReason(const QString& strMessage, const QString& strReason) {
    return strReason.isEmpty() ? strMessage : strMessage + QLatin1Char('\n') + strReason;
}

bool IsPortrait(const PrintSettings& settings) {
    // Orientation 0 is portrait.
    return settings.Orientation == 0;
}

} // namespace

CPrintCommands::CPrintCommands(CPrintHost& host, QObject* pParent)
    : QObject(pParent), m_host(host), m_pdfLayout(DefaultPdfLayout()) {}

CPrintCommands::~CPrintCommands() = default;

QPageLayout CPrintCommands::DefaultPdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

bool CPrintCommands::OnUpdate(int nID, CCmdUI& cmdUI) {
    switch (nID) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT_SETTINGS:
    case ID_FILE_EXPORT_PICTURE:
    case ID_FILE_EXPORT_PDF:
        // These commands are enabled only while the host has a picture; the PDF settings are
        // always enabled. Returning true marks the ID as handled here.
        cmdUI.Enable(m_host.PrintPicture() != nullptr);
        return true;
    case ID_FILE_PDF_SETTINGS:
        cmdUI.Enable(true);
        return true;
    default:
        // False means the ID is not one of these commands.
        return false;
    }
}

bool CPrintCommands::OnCommand(int nID) {
    switch (nID) {
    case ID_FILE_PRINT:
        Print();
        return true;
    case ID_FILE_PRINT_PREVIEW:
        ShowPreview();
        return true;
    case ID_FILE_PRINT_SETTINGS:
        EditPrintSettings();
        return true;
    case ID_FILE_PDF_SETTINGS:
        EditPdfSettings();
        return true;
    case ID_FILE_EXPORT_PICTURE:
    case ID_FILE_EXPORT_PDF: {
        CSBImage* pImage = m_host.PrintPicture();
        if (!pImage)
            return true;
        const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The title becomes the file name; each export adds its own ending.
        const QString strBase = strFolder + QLatin1Char('/') + m_host.PrintTitle();
        if (nID == ID_FILE_EXPORT_PICTURE)
            ExportPicture(pImage, strBase);
        else
            ExportPdfAsked(pImage, strBase);
        return true;
    }
    default:
        return false;
    }
}

void CPrintCommands::Print() {
    CSBImage* pImage = m_host.PrintPicture();
    if (!pImage)
        return;
    const PrintSettings settings = m_host.PrintSettingsOfScrap();
    CPagePrinter job(CPagePrinter::MakePrintPicture(pImage), settings);
    // Without a picture the error comes before any printer dialog.
    if (!job.HasPicture()) {
        CPrompt::Error(m_host.PrintWindow(), kCannotStart);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    m_host.SelectPrinter(printer, IsPortrait(settings));
    // The spooler lists the job by the scrap's title; a PDF printer writes it as the Title.
    printer.setDocName(m_host.PrintTitle());
    // The page range offered: one sheet in mode 0, the sheets as set in mode 2, and what the
    // printer's paper gives in the others.
    job.Prepare(printer);
    const int nMax = settings.FitMode == PRINT_FIT_ONE_PAGE ? 1 : job.PageCount();
    printer.setFromTo(1, settings.FitMode == PRINT_FIT_PAGES ? nMax : 1);
    if (settings.FitMode == PRINT_FIT_PAGES)
        printer.setPrintRange(QPrinter::PageRange);
    // job.Print lays the pages out again on the printer as it is after the dialog.
    if (m_host.AskPrint(printer, 1, nMax) != QDialog::Accepted)
        return;
    // 0, 0 prints every page unless the dialog left a page range.
    int nFrom = 0, nTo = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        nFrom = printer.fromPage();
        nTo = printer.toPage();
    }
    if (!job.Print(printer, nFrom, nTo))
        CPrompt::Error(m_host.PrintWindow(), kCannotStart);
}

void CPrintCommands::ShowPreview() {
    // There is only one preview at a time; while one is open this does nothing.
    if (m_pPreview || !m_host.PrintPicture())
        return;
    // Zoom step 0 gives the lowest density.
    if (!MakePreviewJob(0)) {
        CPrompt::Error(m_host.PrintWindow(), QStringLiteral("コマンドの実行に失敗しました。"));
        return;
    }
    auto pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_host.SelectPrinter(*pPrinter, IsPortrait(m_host.PrintSettingsOfScrap()));
    pPrinter->setDocName(m_host.PrintTitle());

    m_pPreview = new CLangPreviewView(std::move(pPrinter), m_host.PrintWindow());
    m_pPreview->SetSheets(
        [this](const QSize& sizePrintable, int nDpiX, int nDpiY) {
            // Both functions read m_pPreviewJob at each call. A job replaced by EditPrintSettings
            // is used at the next redraw, and after ClosePreview they give 0 sheets and draw
            // nothing.
            return m_pPreviewJob ? m_pPreviewJob->PrepareFor(sizePrintable, nDpiX, nDpiY) : 0;
        },
        [this](QPainter& dc, int nSheet) {
            if (m_pPreviewJob)
                m_pPreviewJob->PrintPage(dc, nSheet);
        });
    // Each step in doubles the detail the pages are drawn with.
    connect(m_pPreview, &CLangPreviewView::zoomChanged, this, [this](int nState) {
        if (!m_pPreviewJob || !m_pPreview)
            return;
        // Example: step 2 sets the limit to 80 << 2 = 320 pixels per inch.
        m_pPreviewJob->SetMaxPictureDpi(kPreviewDpi << nState);
        m_pPreview->RefreshPages();
    });
    connect(m_pPreview, &CLangPreviewView::closeRequested, this, [this] { ClosePreview(false); });
    connect(m_pPreview, &CLangPreviewView::printRequested, this, [this] { ClosePreview(true); });
    m_host.ShowPreview(m_pPreview);
    // Showing the preview lays its pages out once.
    m_pPreview->show();
}

bool CPrintCommands::MakePreviewJob(int nZoomState) {
    auto pJob = std::make_unique<CPagePrinter>(
        CPagePrinter::MakePrintPicture(m_host.PrintPicture()), m_host.PrintSettingsOfScrap());
    // When the new picture is null, any earlier job stays in place.
    if (!pJob->HasPicture())
        return false;
    m_pPreviewJob = std::move(pJob);
    // Enough for the preview's largest zoom on a screen; every page is held in memory.
    m_pPreviewJob->SetMaxPictureDpi(kPreviewDpi << nZoomState);
    return true;
}

void CPrintCommands::ClosePreview(bool bThenPrint) {
    if (!m_pPreview)
        return;
    CLangPreviewView* pPreview = m_pPreview;
    // The pointer is cleared first, so a second close does nothing and ShowPreview can open a new
    // preview at once.
    m_pPreview = nullptr;
    m_pPreviewJob.reset();
    // The preview goes once its button has finished with it; the client area is the window's
    // again at once.
    m_host.HidePreview(pPreview);
    pPreview->hide();
    pPreview->deleteLater();
    if (bThenPrint)
        m_host.RunCommand(ID_FILE_PRINT);
}

void CPrintCommands::EditPrintSettings() {
    CPrintSettingDlg dialog(m_host.PrintWindow());
    dialog.m_settings = m_host.PrintSettingsOfScrap();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The settings are written back only when the dialog is accepted.
    m_host.PrintSettingsOfScrap() = dialog.m_settings;
    // An open preview shows what its 印刷 would print: the pages of the new settings.
    if (m_pPreview && MakePreviewJob(m_pPreview->ZoomState())) {
        m_pPreview->SetOrientation(IsPortrait(dialog.m_settings) ? QPageLayout::Portrait
                                                                 : QPageLayout::Landscape);
        m_pPreview->RefreshPages();
    }
}

void CPrintCommands::ExportPdfAsked(CSBImage* pImage, const QString& strBase) {
    QString strPath =
        m_host.AskSaveName(QStringLiteral("PDF書き出し"), strBase + QStringLiteral(".pdf"),
                           {QStringLiteral("PDF (*.pdf)")}, nullptr);
    if (strPath.isEmpty())
        return;
    // A name without a suffix gets ".pdf": "report" becomes "report.pdf". A name with another
    // suffix, such as "a.txt", is kept as it is.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QStringLiteral(".pdf");
    QString strError;
    if (!ExportPdf(pImage, strPath, m_host.PrintSettingsOfScrap(), m_pdfLayout, m_host.PrintTitle(),
                   &strError))
        CPrompt::Error(
            m_host.PrintWindow(),
            WithReason(QStringLiteral("PDFファイルへ保存することができません。"), strError));
}

void CPrintCommands::ExportPicture(CSBImage* pImage, const QString& strBase) {
    QStringList filters;
    for (const PictureFilter& filter : kPictureFilters)
        filters << QString::fromUtf8(filter.pszFilter);
    // strFilter starts on the JPEG filter and is read back after the dialog to choose the ending.
    QString strFilter = filters.first();
    QString strPath = m_host.AskSaveName(QStringLiteral("画像書き出し"),
                                         strBase + QStringLiteral(".jpg"), filters, &strFilter);
    if (strPath.isEmpty())
        return;
    int nFormat = PictureFormatOf(strPath);
    if (nFormat == PICTURE_NONE) {
        // A name without a known ending takes the one of the format chosen.
        const PictureFilter* pChosen = &kPictureFilters[0];
        for (const PictureFilter& filter : kPictureFilters)
            if (strFilter == QString::fromUtf8(filter.pszFilter))
                pChosen = &filter;
        strPath += QLatin1Char('.') + QLatin1String(pChosen->pszExtension);
        nFormat = pChosen->nFormat;
    }
    // The picture is saved in its own colours; the grey conversion of colour mode 1 happens only
    // in CPagePrinter.
    const QImage page = CPagePrinter::MakePrintPicture(pImage);
    QString strError;
    if (page.isNull() || !CPictureCodec::Save(page, strPath, nFormat, 100, &strError))
        CPrompt::Error(
            m_host.PrintWindow(),
            WithReason(QStringLiteral("画像ファイルへ保存することができません。"), strError));
}

bool CPrintCommands::ExportPdf(CSBImage* pImage, const QString& strPath,
                               const PrintSettings& settings, const QPageLayout& pageLayout,
                               const QString& strTitle, QString* pError) {
    CPagePrinter job(CPagePrinter::MakePrintPicture(pImage), settings);
    // The PDF's paper turned as the printer's would be.
    QPageLayout layout = pageLayout.isValid() ? pageLayout : DefaultPdfLayout();
    // The orientation always comes from the print settings, whatever m_pdfLayout holds.
    layout.setOrientation(settings.Orientation == 1 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    return job.ExportPdf(strPath, layout, strTitle, 600, pError);
}

void CPrintCommands::EditPdfSettings() {
    // This printer only carries the PDF paper through the page setup dialog; nothing is printed on
    // it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPageLayout layout = m_pdfLayout;
    PrintSettings& settings = m_host.PrintSettingsOfScrap();
    // The dialog opens with the orientation of the print settings, so it shows the paper as
    // ExportPdf would turn it.
    layout.setOrientation(settings.Orientation == 1 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    printer.setPageLayout(layout);
    if (m_host.AskPageSetup(printer, QStringLiteral("PDF設定")) != QDialog::Accepted)
        return;
    m_pdfLayout = printer.pageLayout();
    // One orientation for paper and PDF: what is chosen here is what printing uses as well.
    settings.Orientation = m_pdfLayout.orientation() == QPageLayout::Landscape ? 1 : 0;
}
