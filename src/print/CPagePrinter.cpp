/*
 * Prints one picture onto paged devices by the layout rules of PrintLayout. Prepare fills m_layout
 * from the settings, the device's size and resolution, and the primary screen. PrepareReduced may
 * then make a halved copy when the first page would carry more picture pixels per inch than the
 * set limit. PrintPage draws each slice of a page through PrintRegion, from the copy or from the
 * full picture. PrintPage reads m_layout, so Prepare or PrepareFor for the same device must come
 * first; Print and ExportPdf do the whole sequence.
 */
#include "print/CPagePrinter.h"

#include "page/CPageRenderer.h"
#include "page/CSBImage.h"
#include "store/CAtomicFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>

namespace {

// The part rc of the picture as a picture of its own over the same pixels. Paint engines that
// record (PDF, preview) take a whole picture far more cheaply than a part of a large one.
QImage SubImage(const QImage& picture, const QRect& rc) {
    const QRect rcInside = rc & picture.rect();
    // A picture with less than a byte per pixel, or an empty part, is copied, since a byte pointer
    // cannot start inside a byte.
    if (rcInside.isEmpty() || picture.depth() % 8 != 0)
        return picture.copy(rcInside);
    const uchar* pFirst =
        picture.constScanLine(rcInside.top()) + qsizetype(rcInside.left()) * (picture.depth() / 8);
    return QImage(pFirst, rcInside.width(), rcInside.height(), picture.bytesPerLine(),
                  picture.format());
}

} // namespace

CPagePrinter::CPagePrinter(const QImage& picture, const PrintSettings& settings)
    : m_picture(picture), m_settings(settings) {
    // Colour mode 1 prints grey levels; the caller's picture stays in colour.
    if (m_settings.ColorMode == 1 && !m_picture.isNull())
        m_picture = m_picture.convertToFormat(QImage::Format_Grayscale8);
}

QImage CPagePrinter::MakePrintPicture(CSBImage* pImage) {
    if (!pImage || !pImage->Display())
        return QImage();
    // Lifted range pixels are part of the page as it is saved.
    if (pImage->Selection().HasLifted())
        pImage->SettleSelection();
    return CPageRenderer::RenderPage(*pImage);
}

void CPagePrinter::Prepare(const QSize& sizePrintable, int nDpiX, int nDpiY) {
    PRINTLAYOUT& layout = m_layout;
    // The whole layout is reset, so no field from a device prepared earlier remains.
    layout = PRINTLAYOUT();
    layout.nMode = m_settings.FitMode;
    layout.nColumns = 1;
    // A single column, with the rows taken from the page-count setting.
    layout.nRows = m_settings.PageCount;
    layout.nScale = m_settings.ScalePercent;
    layout.nDpiX = nDpiX;
    layout.nDpiY = nDpiY;
    // Without a primary screen the screen fields keep the PRINTLAYOUT defaults. The physical size
    // is in millimetres, cut to whole numbers.
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
        layout.nScreenPxW = pScreen->geometry().width();
        layout.nScreenPxH = pScreen->geometry().height();
        layout.nScreenMmW = int(pScreen->physicalSize().width());
        layout.nScreenMmH = int(pScreen->physicalSize().height());
    }
    layout.rcPrintable = QRect(QPoint(0, 0), sizePrintable);
    layout.rcSource = m_picture.rect();
    // CountPages reads every field set above, so it must come last.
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
    // A slice that reaches outside the picture is skipped whole rather than drawn in part.
    if (rcInside != rcSource)
        return; // the layout never reads outside the picture
    if (m_nHalvings > 0 && !m_reduced.isNull()) {
        // Each edge is shifted right by k, so it is divided by 2^k rounding down. The max keeps at
        // least one reduced pixel across and down. Example with k = 3: left 16 and right 20 both
        // become 2, so right is raised to 3.
        const int k = m_nHalvings;
        const QRect rcReduced =
            RectFromEdges(rcSource.left() >> k, rcSource.top() >> k,
                          qMax((rcSource.left() >> k) + 1, RectRight(rcSource) >> k),
                          qMax((rcSource.top() >> k) + 1, RectBottom(rcSource) >> k)) &
            m_reduced.rect();
        // The smaller copy goes to the same rcDest, so the painter scales it up to the same area
        // of paper.
        dc.drawImage(rcDest, SubImage(m_reduced, rcReduced));
        return;
    }
    dc.drawImage(rcDest, SubImage(m_picture, rcSource));
}

QImage CPagePrinter::HalvePicture(const QImage& picture) {
    // Odd sizes drop their last column or row. Example: 5 × 3 becomes 2 × 1. A side of 1 pixel
    // gives a null picture, which stops the halving in PrepareReduced.
    const int w = picture.width() / 2, h = picture.height() / 2;
    if (w <= 0 || h <= 0)
        return QImage();
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32 &&
        picture.format() != QImage::Format_Grayscale8)
        return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage half(w, h, picture.format());
    if (half.isNull())
        return half;
    const bool bGrey = picture.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < h; ++y) {
        const uchar* p0 = picture.constScanLine(2 * y);
        const uchar* p1 = picture.constScanLine(2 * y + 1);
        uchar* q = half.scanLine(y);
        if (bGrey) {
            for (int x = 0; x < w; ++x)
                q[x] = uchar((p0[2 * x] + p0[2 * x + 1] + p1[2 * x] + p1[2 * x + 1] + 2) / 4);
            continue;
        }
        // Four bytes a pixel, each channel averaged on its own.
        for (int x = 0; x < w * 4; x += 4) {
            // x counts output bytes, and i = 2x is the byte of the matching source pixel pair.
            // Example: output bytes 4..7 average source bytes 8..15 of both rows.
            const int i = 2 * x;
            for (int c = 0; c < 4; ++c)
                q[x + c] = uchar((p0[i + c] + p0[i + 4 + c] + p1[i + c] + p1[i + 4 + c] + 2) / 4);
        }
    }
    return half;
}

void CPagePrinter::PrepareReduced() {
    m_nHalvings = 0;
    // Without a limit, a picture or a prepared resolution, m_nHalvings is 0, so PrintRegion draws
    // from the full picture.
    if (m_nMaxPictureDpi <= 0 || m_picture.isNull() || m_layout.nDpiX <= 0)
        return;
    // The density of the first page's pieces on paper, across.
    double dDpi = 0;
    const bool bAutoColumns =
        (m_layout.nMode == PRINT_FIT_ONE_PAGE && m_settings.AutoColumnsOnePage) ||
        (m_layout.nMode == PRINT_FIT_PAGES && m_settings.AutoColumnsPages);
    for (const PRINTSLICE& slice : PageSlices(m_layout, 1, bAutoColumns))
        dDpi = qMax(dDpi, slice.rcSource.width() * double(m_layout.nDpiX) / slice.rcDest.width());
    int nHalvings = 0;
    // The loop halves while the density after one more halving would still reach the limit, and it
    // stops after 8. Example: 600 with limit 80 checks 300 and 150, both at least 80, then 75,
    // which is below. That gives 2 halvings, so the copy prints at 150.
    while (dDpi / double(2 << nHalvings) >= m_nMaxPictureDpi && nHalvings < 8)
        ++nHalvings;
    if (nHalvings == 0) {
        m_reduced = QImage();
        return;
    }
    QImage reduced = m_picture;
    for (int i = 0; i < nHalvings && !reduced.isNull(); ++i)
        reduced = HalvePicture(reduced);
    // If a halving fails, m_nHalvings stays 0 and the full picture is drawn.
    if (reduced.isNull())
        return;
    m_reduced = reduced;
    m_nHalvings = nHalvings;
}

void CPagePrinter::PrintPage(QPainter& dc, int nPage) const {
    // This must match the rule in PrepareReduced, so the density is measured on the same slices
    // that are drawn.
    const bool bAutoColumns =
        (m_layout.nMode == PRINT_FIT_ONE_PAGE && m_settings.AutoColumnsOnePage) ||
        (m_layout.nMode == PRINT_FIT_PAGES && m_settings.AutoColumnsPages);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PRINTSLICE& slice : PageSlices(m_layout, nPage, bAutoColumns))
        PrintRegion(dc, slice.rcSource, slice.rcDest);
}

int CPagePrinter::PrepareFor(const QSize& sizePrintable, int nDpiX, int nDpiY) {
    Prepare(sizePrintable, nDpiX, nDpiY);
    // PrepareReduced reads the layout that Prepare has just made, so the order matters.
    PrepareReduced();
    return PageCount();
}

bool CPagePrinter::Print(QPagedPaintDevice& device, int nFrom, int nTo) {
    const int nCount = PrepareFor(QSize(device.width(), device.height()), device.logicalDpiX(),
                                  device.logicalDpiY());
    if (nFrom <= 0 && nTo <= 0) {
        nFrom = 1;
        nTo = nCount;
    }
    // Example with 3 pages: (0, 5) prints 1..3, and (2, 0) prints 2..3.
    nFrom = qBound(1, nFrom, nCount);
    nTo = qBound(nFrom, nTo <= 0 ? nCount : nTo, nCount);
    QPainter dc;
    if (!dc.begin(&device))
        return false;
    for (int nPage = nFrom; nPage <= nTo; ++nPage) {
        // A failed page feed ends the painter and fails the whole job.
        if (nPage > nFrom && !device.newPage()) {
            dc.end();
            return false;
        }
        PrintPage(dc, nPage);
    }
    return dc.end();
}

bool CPagePrinter::ExportPdf(const QString& strPath, const QPageLayout& pageLayout,
                             const QString& strTitle, int nResolution, QString* pError) {
    // Without a picture nothing is written and pError is left as it was.
    if (m_picture.isNull())
        return false;
    // Made in memory, then written by the one checked writer.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(nResolution);
        writer.setCreator(QStringLiteral("モヴレル"));
        writer.setTitle(strTitle);
        // An invalid page layout or a failed print leaves the old file untouched.
        if (!writer.setPageLayout(pageLayout) || !Print(writer))
            return false;
    }
    return WriteFileAtomically(strPath, bytes, pError);
}
