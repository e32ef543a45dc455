// The main frame's picture and PDF export of the current whole-page picture, and the PDF's
// paper settings.
#include "CMainFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CSBImage.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"
#include "print/CPagePrinter.h"

#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// The picture formats offered, by their file dialog filter and the extension a name without
// one is given.
struct PictureFilter {
    const char* pszFilter;
    const char* pszExtension;
    int nFormat;
};

const PictureFilter kPictureFilters[] = {
    {"JPEG (*.jpg *.jpeg)", "jpg", PICTURE_JPEG},
    {"ビットマップ (*.bmp)", "bmp", PICTURE_BMP},
    {"GIF (*.gif)", "gif", PICTURE_GIF},
    {"PNG (*.png)", "png", PICTURE_PNG},
};

int PictureFormatOf(const QString& strPath) {
    const int nFormat = PictureFormatFromExtension(QFileInfo(strPath).suffix());
    return IsWritableFormat(nFormat) ? nFormat : PICTURE_NONE;
}

// The message, then the reason on a line of its own when there is one.
QString WithReason(const QString& strMessage, const QString& strReason) {
    return strReason.isEmpty() ? strMessage : strMessage + QLatin1Char('\n') + strReason;
}

} // namespace

QString CMainFrame::AskSavePath(const QString& strTitle, const QString& strSuggested,
                                const QStringList& filters, QString* pChosenFilter) {
    return m_pPrintAsk->SaveName(this, strTitle, strSuggested, filters, pChosenFilter);
}

void CMainFrame::OnExport(int nID) {
    if (nID == ID_FILE_PDF_SETTINGS) {
        OnPdfSettings();
        return;
    }
    CSBImage* pImage = m_pDoc->GetCurImage();
    if (!pImage || !m_pDoc->IsLoaded())
        return;
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString strBase = strFolder + QLatin1Char('/') + m_pDoc->GetTitle();
    if (nID == ID_FILE_EXPORT_PICTURE) {
        ExportPictureTo(pImage, strBase);
        return;
    }
    if (nID != ID_FILE_EXPORT_PDF)
        return;
    QString strPath = AskSavePath(QStringLiteral("PDF書き出し"), strBase + QStringLiteral(".pdf"),
                                  {QStringLiteral("PDF (*.pdf)")});
    if (strPath.isEmpty())
        return;
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QStringLiteral(".pdf");
    QString strError;
    if (!ExportPdf(pImage, strPath, m_pDoc->m_printSettings, m_pdfLayout, m_pDoc->GetTitle(),
                   &strError))
        CPrompt::Error(
            this, WithReason(QStringLiteral("PDFファイルへ保存することができません。"), strError));
}

void CMainFrame::ExportPictureTo(CSBImage* pImage, const QString& strBase) {
    QStringList filters;
    for (const PictureFilter& filter : kPictureFilters)
        filters << QString::fromUtf8(filter.pszFilter);
    QString strFilter = filters.first();
    QString strPath = AskSavePath(QStringLiteral("画像書き出し"), strBase + QStringLiteral(".jpg"),
                                  filters, &strFilter);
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
    const QImage page = CPagePrinter::MakePrintPicture(pImage);
    QString strError;
    if (page.isNull() || !CPictureCodec::Save(page, strPath, nFormat, 100, &strError))
        CPrompt::Error(
            this, WithReason(QStringLiteral("画像ファイルへ保存することができません。"), strError));
}

bool CMainFrame::ExportPdf(CSBImage* pImage, const QString& strPath, const PrintSettings& settings,
                           const QPageLayout& pageLayout, const QString& strTitle,
                           QString* pError) {
    CPagePrinter job(CPagePrinter::MakePrintPicture(pImage), settings);
    // The PDF's paper turned as the printer's would be.
    QPageLayout layout = pageLayout.isValid() ? pageLayout : DefaultPdfLayout();
    layout.setOrientation(settings.Orientation == 1 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    return job.ExportPdf(strPath, layout, strTitle, 600, pError);
}

void CMainFrame::OnPdfSettings() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPageLayout layout = m_pdfLayout;
    layout.setOrientation(m_pDoc->m_printSettings.Orientation == 1 ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    printer.setPageLayout(layout);
    if (m_pPrintAsk->PageSetup(printer, this, QStringLiteral("PDF設定")) != QDialog::Accepted)
        return;
    m_pdfLayout = printer.pageLayout();
    // One orientation for paper and PDF: what is chosen here is what printing uses as well.
    m_pDoc->m_printSettings.Orientation =
        m_pdfLayout.orientation() == QPageLayout::Landscape ? 1 : 0;
}
