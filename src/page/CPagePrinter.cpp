/*
 * Prints one page picture, or exports it as PDF. The constructor keeps the picture, converted to
 * grey when the colour mode is 1, and Prepare lays it out on a printable size. PrintPage draws the
 * slices of one printed page, each through PrintRegion. Print and ExportPdf run Prepare themselves
 * before drawing, so the layout always matches the device being printed to.
 */
#include "page/CPagePrinter.h"

#include "page/CPageRenderer.h"
#include "page/CSBImage.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScreen>

CPagePrinter::CPagePrinter(const QImage& picture, const PrintSettings& settings)
    : m_picture(picture), m_settings(settings) {
    if (m_settings.ColorMode == 1 && !m_picture.isNull())
        m_picture = m_picture.convertToFormat(QImage::Format_Grayscale8);
}

QImage CPagePrinter::MakePrintPicture(CSBImage* pImage) {
    if (!pImage || !pImage->m_pDisplay)
        return QImage();
    // Lifted range pixels are part of the page as it is saved.
    if (pImage->m_selection.HasLifted()) {
        pImage->DropLifted();
        pImage->ClearSelection();
        pImage->Changed();
    }
    return CPageRenderer::RenderPage(*pImage);
}

void CPagePrinter::Prepare(const QSize& sizePrintable, int nDpiX, int nDpiY) {
    PRINTLAYOUT& layout = m_layout;
    layout = PRINTLAYOUT();
    layout.nMode = m_settings.FitMode;
    layout.nColumns = 1;
    layout.nRows = m_settings.PageCount;
    layout.nScale = m_settings.ScalePercent;
    layout.nDpiX = nDpiX;
    layout.nDpiY = nDpiY;
    // Without a primary screen the screen sizes keep their defaults.
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
        layout.nScreenPxW = pScreen->geometry().width();
        layout.nScreenPxH = pScreen->geometry().height();
        layout.nScreenMmW = int(pScreen->physicalSize().width());
        layout.nScreenMmH = int(pScreen->physicalSize().height());
    }
    layout.rcPrintable = QRect(QPoint(0, 0), sizePrintable);
    layout.rcSource = m_picture.rect();
    layout.nPageCount = CountPages(layout);
    layout.nFirstPage = 1;
}

void CPagePrinter::Prepare(const QPagedPaintDevice& device) {
    Prepare(QSize(device.width(), device.height()), device.logicalDpiX(), device.logicalDpiY());
}

void CPagePrinter::PrintRegion(QPainter& dc, const QRect& rcSource, const QRect& rcDest) const {
    if (m_picture.isNull() || rcSource.isEmpty() || rcDest.isEmpty())
        return;
    const QRect rcInside = rcSource & m_picture.rect();
    // A slice reaching past the picture is skipped whole, not drawn in part.
    if (rcInside != rcSource)
        return; // the layout never reads outside the picture
    dc.drawImage(rcDest, m_picture, rcSource);
}

void CPagePrinter::PrintPage(QPainter& dc, int nPage) const {
    // Columns are chosen automatically only in the two fitting modes, each with its own setting.
    const bool bAutoColumns =
        (m_layout.nMode == PRINT_FIT_ONE_PAGE && m_settings.AutoColumnsOnePage) ||
        (m_layout.nMode == PRINT_FIT_PAGES && m_settings.AutoColumnsPages);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PRINTSLICE& slice : PageSlices(m_layout, nPage, bAutoColumns))
        PrintRegion(dc, slice.rcSource, slice.rcDest);
}

bool CPagePrinter::Print(QPagedPaintDevice& device, int nFrom, int nTo) {
    Prepare(device);
    const int nCount = PageCount();
    // Both bounds zero or less mean every page; otherwise they are clamped: with 3 pages, 0 to 5
    // gives 1 to 3, and 2 to 0 gives 2 to 3.
    if (nFrom <= 0 && nTo <= 0) {
        nFrom = 1;
        nTo = nCount;
    }
    nFrom = qBound(1, nFrom, nCount);
    nTo = qBound(nFrom, nTo <= 0 ? nCount : nTo, nCount);
    QPainter dc;
    if (!dc.begin(&device))
        return false;
    for (int nPage = nFrom; nPage <= nTo; ++nPage) {
        // Each page after the first needs a new device page; a failed one ends the painter and the
        // print.
        if (nPage > nFrom && !device.newPage()) {
            dc.end();
            return false;
        }
        PrintPage(dc, nPage);
    }
    return dc.end();
}

bool CPagePrinter::ExportPdf(const QString& strPath, const QPageLayout& pageLayout,
                             int nResolution) {
    if (m_picture.isNull())
        return false;
    // QSaveFile writes elsewhere until commit, so a failed export leaves any existing file at
    // strPath untouched.
    QSaveFile file(strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool bOk = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(nResolution);
        writer.setCreator(QStringLiteral("モヴレル"));
        if (!writer.setPageLayout(pageLayout))
            return false;
        bOk = Print(writer);
    }
    return bOk && file.commit();
}
