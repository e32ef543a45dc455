#pragma once

#include <QRect>
#include <QVector>

// Where the whole-page picture lands on paper: the page count and, for every page, which
// picture pixels go to which device pixels. Plain arithmetic on rectangles, no painting, so the
// printer, the preview and the PDF export share it and tests can check it without a device.
//
// Rectangles hold exclusive right/bottom edges in the sense of RectRight/RectBottom.

// Scaling modes of the print settings.
enum : int {
    PRINT_FIT_ONE_PAGE = 0, // the whole page on one sheet
    PRINT_FIT_WIDTH = 1,    // paper width, over as many sheets as it takes
    PRINT_FIT_PAGES = 2,    // a given number of sheets
    PRINT_FIT_SCALE = 3,    // a scale of the screen size
};

struct PRINTLAYOUT {
    QRect rcPrintable; // printing area in the device's pixels
    QRect rcSource;    // picture pixels printed
    int nFirstPage = 0;
    int nPageCount = 0;
    int nCurPage = 0;
    int nColumns = 0; // grid columns of mode 2 (always 1)
    int nRows = 0;    // sheets of mode 2
    int nMode = 0;
    int nScale = 0; // percent, mode 3
    int nDpiX = 300;
    int nDpiY = 300;
    int nScaleRows = 1; // sheets down and across in mode 3
    int nScaleColumns = 1;
    int nScreenPxW = 0; // the screen's resolution and physical size
    int nScreenPxH = 0;
    int nScreenMmW = 0;
    int nScreenMmH = 0;
};

// One piece of a page: picture pixels and where they are drawn.
struct PRINTSLICE {
    QRect rcSource;
    QRect rcDest;
};

// The number of sheets; in mode 3 also the sheets across and down (nScaleColumns, nScaleRows).
int CountPages(PRINTLAYOUT& layout);
// Source and destination of page nPage (1-based); false when the page shows nothing.
bool PageRects(const PRINTLAYOUT& layout, int nPage, QRect& rcSource, QRect& rcDest);
// Mode 0 with automatic columns: the picture in columns (rows for a wide one) side by side on
// the sheet, each at the same scale; rcCentred is where the picture goes when one column does.
QVector<PRINTSLICE> ColumnLayout(const QRect& rcPrintable, const QRect& rcSource,
                                 const QRect& rcCentred);
// Mode 2 with automatic columns: the number of columns per sheet that wastes the least paper,
// and the slices of page nPage (1-based) of nPages.
QVector<PRINTSLICE> BestColumnsLayout(const QRect& rcPrintable, const QRect& rcSource, int nPages,
                                      int nPage);
// Everything drawn on page nPage: the slices of the page's mode, with the automatic columns of
// modes 0 and 2 when bAutoColumns; empty when nothing is drawn.
QVector<PRINTSLICE> PageSlices(const PRINTLAYOUT& layout, int nPage, bool bAutoColumns);
