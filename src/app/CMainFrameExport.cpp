// The main frame's picture and PDF export of the current whole-page picture, and the PDF's
// paper settings.
#include "CMainFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CPagePrinter.h"
#include "page/CPictureCodec.h"
#include "page/CSBImage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// The picture formats offered, by their file dialog filter and the extension a name without
// one is given.
struct PictureFilter {
    // The filter text is also what the save dialog hands back as the chosen filter, so it must
    // stay exactly the string offered; the extension is lower case and has no dot.
    const char* pszFilter;
    const char* pszExtension;
    int nFormat;
};

// The first entry is the filter selected when the dialog opens and the format used when the
// dialog's answer matches none.
const PictureFilter kPictureFilters[] = {
    {"JPEG (*.jpg *.jpeg)", "jpg", PICTURE_JPEG},
    {"ビットマップ (*.bmp)", "bmp", PICTURE_BMP},
    {"GIF (*.gif)", "gif", PICTURE_GIF},
    {"PNG (*.png)", "png", PICTURE_PNG},
};

// The ending is compared in lower case, so "a.PNG" gives PICTURE_PNG. "jpeg" is checked apart
// because the table only lists "jpg". A name with no ending or an unknown one such as "a.tiff"
// gives PICTURE_NONE.
int PictureFormatOf(const QString& strPath) {
    const QString strExt = QFileInfo(strPath).suffix().toLower();
    if (strExt == QLatin1String("jpeg"))
        return PICTURE_JPEG;
    for (const PictureFilter& filter : kPictureFilters)
        if (strExt == QLatin1String(filter.pszExtension))
            return filter.nFormat;
    return PICTURE_NONE;
}

} // namespace

QString CMainFrame::AskSavePath(const QString& strTitle, const QString& strSuggested,
                                const QStringList& filters, QString* pChosenFilter) {
    // A set answerer replaces the dialog and sees only the title and suggestion, so *pChosenFilter
    // keeps whatever the caller put there. An empty result means the question was cancelled.
    if (s_saveNameAnswerer)
        return s_saveNameAnswerer(strTitle, strSuggested);
    return QFileDialog::getSaveFileName(this, strTitle, strSuggested,
                                        filters.join(QStringLiteral(";;")), pChosenFilter);
}

void CMainFrame::OnExport(int nID) {
    // PDF settings need no picture, so they are handled before the loaded-picture check that every
    // export needs.
    if (nID == ID_FILE_PDF_SETTINGS) {
        OnPdfSettings();
        return;
    }
    CSBImage* pImage = m_pDoc->GetCurImage();
    if (!pImage || !m_pDoc->IsLoaded())
        return;
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The suggested name is the scrap's title in the user's desktop folder.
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
    // An ending is added only when there is none, so "scrap.txt" is written under that name.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += QStringLiteral(".pdf");
    if (!ExportPdf(pImage, strPath, m_pDoc->m_printSettings, m_pdfLayout))
        CPrompt::Error(this, QStringLiteral("PDFファイルへ保存することができません。"));
}

void CMainFrame::ExportPictureTo(CSBImage* pImage, const QString& strBase) {
    QStringList filters;
    for (const PictureFilter& filter : kPictureFilters)
        filters << QString::fromUtf8(filter.pszFilter);
    // JPEG is preselected, and the dialog writes the filter the user chose back into strFilter.
    QString strFilter = filters.first();
    QString strPath = AskSavePath(QStringLiteral("画像書き出し"), strBase + QStringLiteral(".jpg"),
                                  filters, &strFilter);
    if (strPath.isEmpty())
        return;
    int nFormat = PictureFormatOf(strPath);
    // For example, "memo" saved with the PNG filter becomes "memo.png" in PNG. An unknown ending
    // such as "memo.tiff" becomes "memo.tiff.jpg" if the JPEG filter was left chosen.
    if (nFormat == PICTURE_NONE) {
        // A name without a known ending takes the one of the format chosen.
        const PictureFilter* pChosen = &kPictureFilters[0];
        for (const PictureFilter& filter : kPictureFilters)
            if (strFilter == QString::fromUtf8(filter.pszFilter))
                pChosen = &filter;
        strPath += QLatin1Char('.') + QLatin1String(pChosen->pszExtension);
        nFormat = pChosen->nFormat;
    }
    // An empty print picture is reported like a failed save, but without a reason.
    const QImage page = CPagePrinter::MakePrintPicture(pImage);
    QString strReason;
    // Quality 100 is passed for every format.
    if (page.isNull() || !CPictureCodec::Save(page, strPath, nFormat, 100, &strReason)) {
        // The encoder's or the system's reason, when there is one, tells the user what to change.
        QString strText = QStringLiteral("画像ファイルへ保存することができません。");
        if (!strReason.isEmpty())
            strText += QStringLiteral("\n\n") + strReason;
        CPrompt::Error(this, strText);
    }
}

bool CMainFrame::ExportPdf(CSBImage* pImage, const QString& strPath, const PrintSettings& settings,
                           const QPageLayout& pageLayout) {
    CPagePrinter job(CPagePrinter::MakePrintPicture(pImage), settings);
    // The PDF's paper turned as the printer's would be.
    QPageLayout layout = pageLayout.isValid() ? pageLayout : DefaultPdfLayout();
    // Orientation 1 means landscape and any other value means portrait, and it replaces the
    // layout's own orientation.
    layout.setOrientation(settings.Orientation == 1 ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
    return job.ExportPdf(strPath, layout);
}

void CMainFrame::OnPdfSettings() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPageLayout layout = m_pdfLayout;
    // The dialog opens on the stored PDF paper, turned as the print settings say.
    layout.setOrientation(m_pDoc->m_printSettings.Orientation == 1 ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
    printer.setPageLayout(layout);
    int nResult = 0;
    if (s_pageSetupAnswerer) {
        nResult = s_pageSetupAnswerer(printer);
    } else {
        QPageSetupDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("PDF設定"));
        nResult = dialog.exec();
    }
    // On cancel, neither the PDF layout nor the print orientation changes.
    if (nResult != QDialog::Accepted)
        return;
    m_pdfLayout = printer.pageLayout();
    // One orientation for paper and PDF: what is chosen here is what printing uses as well.
    m_pDoc->m_printSettings.Orientation =
        m_pdfLayout.orientation() == QPageLayout::Landscape ? 1 : 0;
}
