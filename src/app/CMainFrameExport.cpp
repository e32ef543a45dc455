// The main frame's picture and PDF export of the current whole-page picture.
#include "CMainFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CPageRenderer.h"
#include "page/CSBImage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStandardPaths>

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
            pImage->SavePictureAs(strPath);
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
    if (!pImage || !pImage->m_pDisplay)
        return false;
    // Lifted range pixels are part of the page as it is saved.
    if (pImage->m_selection.HasLifted()) {
        pImage->DropLifted();
        pImage->ClearSelection();
        pImage->Changed();
    }
    const QSize sizePage = pImage->CurrentState().rcSource.size();
    if (sizePage.isEmpty())
        return false;
    // The page across the paper's width, continued over as many sheets as it needs; written
    // beside the target and renamed over it only when complete.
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
    const QRect rcPaper = writer.pageLayout().paintRectPixels(writer.resolution());
    const double dScale = double(rcPaper.width()) / sizePage.width();
    const int nSliceHeight = qMax(1, int(rcPaper.height() / dScale));
    for (int y = 0; y < sizePage.height(); y += nSliceHeight) {
        if (y > 0)
            writer.newPage();
        const QRect rcSlice(0, y, sizePage.width(), qMin(nSliceHeight, sizePage.height() - y));
        painter.save();
        painter.scale(dScale, dScale);
        painter.translate(0, -y);
        painter.setClipRect(rcSlice);
        CPageRenderer::PaintPage(painter, *pImage, rcSlice);
        painter.restore();
    }
    if (!painter.end())
        return false;
    return file.commit();
}
