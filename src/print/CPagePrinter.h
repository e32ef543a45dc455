#pragma once

#include "print/PrintLayout.h"
#include "print/PrintSettings.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

class CSBImage;
class QPagedPaintDevice;
class QPainter;

// Prints one picture by the print settings onto any paged device: a printer, the preview's
// printer or a PDF file. It holds the print picture (grey levels for monochrome output, while
// the screen keeps its colours) and the layout of the device it was prepared for.
class CPagePrinter {
public:
    CPagePrinter(const QImage& picture, const PrintSettings& settings);

    // The picture as saving would write it: the display picture with its range edits and
    // visible shapes, cut to the current cut-out. Null when there is nothing to print.
    static QImage MakePrintPicture(CSBImage* pImage);

    // Lays the pages out for a device whose painter covers sizePrintable at the given
    // resolution; the screen's pixel size comes from the primary screen.
    void Prepare(const QSize& sizePrintable, int nDpiX, int nDpiY);
    // Prepare for the device's printable area and resolution.
    void Prepare(const QPagedPaintDevice& device);
    // Prepare, and the reduced picture the density limit allows there: the page count.
    int PrepareFor(const QSize& sizePrintable, int nDpiX, int nDpiY);
    int PageCount() const { return m_layout.nPageCount; }
    const PRINTLAYOUT& Layout() const { return m_layout; }
    PRINTLAYOUT& Layout() { return m_layout; }
    const QImage& Picture() const { return m_picture; }
    bool HasPicture() const { return !m_picture.isNull(); }

    // A picture that would print denser than nDpi pixels per inch of paper is drawn from a
    // copy halved as often as that allows (0: always the picture itself). The preview records
    // every page in memory and needs no printer's detail; it asks for more as it zooms in.
    void SetMaxPictureDpi(int nDpi) { m_nMaxPictureDpi = nDpi; }
    // Halves each side with 2 x 2 averages (32-bit and grey pictures; others are scaled).
    static QImage HalvePicture(const QImage& picture);

    // Draws page nPage (1-based) with the painter's origin at the printable area's corner.
    void PrintPage(QPainter& dc, int nPage) const;
    // Prepares for the device and paints pages nFrom..nTo on it (0, 0: every page); false when
    // the device cannot be painted on.
    bool Print(QPagedPaintDevice& device, int nFrom = 0, int nTo = 0);
    // The PDF of the pages as a printer with this paper and margins would get them, titled
    // strTitle, written through a temporary file that replaces strPath only when complete. On
    // failure the old file stays and pError gets the reason.
    bool ExportPdf(const QString& strPath, const QPageLayout& pageLayout,
                   const QString& strTitle = QString(), int nResolution = 600,
                   QString* pError = nullptr);

private:
    void PrintRegion(QPainter& dc, const QRect& rcSource, const QRect& rcDest) const;
    // The halvings the density limit allows on the prepared device; makes the copy.
    void PrepareReduced();

    QImage m_picture;
    PrintSettings m_settings;
    PRINTLAYOUT m_layout;
    int m_nMaxPictureDpi = 0;
    QImage m_reduced; // m_picture halved m_nHalvings times
    int m_nHalvings = 0;
};
