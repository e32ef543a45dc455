// The main frame's picture and PDF export of the current whole-page picture.
#include "CMainFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CSBImage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Writes the picture as it would be saved (shapes drawn in, cut to the cut-out) to strPath;
// the picture's own file is not touched.
bool SavePictureAs(CSBImage* pImage, const QString& strPath) {
    const QString strOwnPath = pImage->m_strPath;
    const int bSaved = pImage->m_bSaved;
    pImage->m_strPath = strPath;
    const bool bOk = pImage->SavePicture();
    pImage->m_strPath = strOwnPath;
    pImage->m_bSaved = bSaved;
    return bOk;
}

} // namespace

void CMainFrame::OnExport(int nID) {
    if (nID == ID_FILE_PDF_SETTINGS) {
        // No PDF printer driver takes settings here.
        CPrompt::Show(this, QStringLiteral("OrbinPDFの印刷設定を表示することができません。"));
        return;
    }
    CSBImage* pImage = m_pDoc->GetCurImage();
    if (!pImage || !m_pDoc->IsLoaded())
        return;
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString strBase = strFolder + QLatin1Char('/') + m_pDoc->GetTitle();
    if (nID == ID_FILE_EXPORT_PICTURE) {
        const QString strPath = QFileDialog::getSaveFileName(
            this, QStringLiteral("画像書き出し"), strBase + QStringLiteral(".jpg"),
            QStringLiteral("JPEG (*.jpg);;ビットマップ (*.bmp);;GIF (*.gif)"));
        if (!strPath.isEmpty() && CSBImage::FormatFromExtension(QFileInfo(strPath).suffix()) != 0)
            SavePictureAs(pImage, strPath);
        return;
    }
    if (nID != ID_FILE_EXPORT_PDF)
        return;
    const QString strPath = QFileDialog::getSaveFileName(this, QStringLiteral("PDF書き出し"),
                                                         strBase + QStringLiteral(".pdf"),
                                                         QStringLiteral("PDF (*.pdf)"));
    if (strPath.isEmpty())
        return;
    if (!ExportPdf(pImage, strPath))
        CPrompt::Error(this, QStringLiteral("PDFファイルへ保存することができません。"));
}

bool CMainFrame::ExportPdf(CSBImage* pImage, const QString& strPath) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString strPicture = dir.filePath(QStringLiteral("page.bmp"));
    if (!SavePictureAs(pImage, strPicture))
        return false;
    QImage image(strPicture);
    if (image.isNull())
        return false;
    // The page picture across the paper's width, continued over as many sheets as it needs;
    // written beside the target and renamed over it only when complete.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    writer.setResolution(150);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRect rcPage = writer.pageLayout().paintRectPixels(writer.resolution());
    const double dScale = double(rcPage.width()) / image.width();
    const int nSliceHeight = qMax(1, int(rcPage.height() / dScale));
    for (int y = 0; y < image.height(); y += nSliceHeight) {
        if (y > 0)
            writer.newPage();
        const QImage slice =
            image.copy(0, y, image.width(), qMin(nSliceHeight, image.height() - y));
        painter.drawImage(QRectF(0, 0, rcPage.width(), slice.height() * dScale), slice);
    }
    if (!painter.end())
        return false;
    return file.commit();
}
