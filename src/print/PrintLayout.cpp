#include "print/PrintLayout.h"

#include "page/PageTypes.h"

#include <QRectF>
#include <cmath>
#include <limits>

namespace {

// Sheets are never counted beyond this; a page of absurd proportions must not make the
// arithmetic overflow.
constexpr double kMaxPages = 1.0e6;

// A length in pixels from floating-point arithmetic; out of range (a printable area of a pixel
// against a picture of millions) is held at the ends instead of being undefined.
int ToPixels(double d) {
    if (!(d > std::numeric_limits<int>::min())) // also NaN
        return std::isnan(d) ? 0 : std::numeric_limits<int>::min();
    return d < std::numeric_limits<int>::max() ? int(d) : std::numeric_limits<int>::max();
}

int CeilPages(double dPages) {
    if (!(dPages > 1.0)) // also NaN
        return 1;
    return int(std::ceil(qMin(dPages, kMaxPages)));
}

// Printer pixels per screen pixel, across and down; 96 dpi when the screen says nothing.
double ScreenFactorX(const PRINTLAYOUT& layout) {
    if (layout.nScreenPxW <= 0 || layout.nScreenMmW <= 0)
        return layout.nDpiX / 96.0;
    return double(layout.nScreenMmW) * layout.nDpiX * 10.0 / (double(layout.nScreenPxW) * 254.0);
}

double ScreenFactorY(const PRINTLAYOUT& layout) {
    if (layout.nScreenPxH <= 0 || layout.nScreenMmH <= 0)
        return layout.nDpiY / 96.0;
    return double(layout.nScreenMmH) * layout.nDpiY * 10.0 / (double(layout.nScreenPxH) * 254.0);
}

// The part of the grid cell (nColumn, nRow) inside the grid extent W x H (in sheets) and the
// picture pixels it shows; false when the cell lies outside the picture.
bool GridSource(const QRect& rcSource, double dW, double dH, int nColumn, int nRow, QRectF& part,
                QRect& rcOut) {
    part = QRectF(QPointF(nColumn, nRow),
                  QPointF(qMin<double>(nColumn + 1, dW), qMin<double>(nRow + 1, dH)));
    if (!(part.width() > 0) || !(part.height() > 0))
        return false;
    const int sw = rcSource.width(), sh = rcSource.height();
    rcOut = RectFromEdges(rcSource.left() + int(sw * part.left() / dW),
                          rcSource.top() + int(sh * part.top() / dH),
                          rcSource.left() + int(sw * part.right() / dW),
                          rcSource.top() + int(sh * part.bottom() / dH));
    return true;
}

} // namespace

int CountPages(PRINTLAYOUT& layout) {
    const double sw = layout.rcSource.width(), sh = layout.rcSource.height();
    const double pw = layout.rcPrintable.width(), ph = layout.rcPrintable.height();
    const bool bEmpty = sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0;
    switch (layout.nMode) {
    case PRINT_FIT_ONE_PAGE:
        return 1;
    case PRINT_FIT_WIDTH:
        return bEmpty ? 1 : CeilPages((sh / sw) / (ph / pw));
    case PRINT_FIT_PAGES:
        return qMax(1, layout.nRows * layout.nColumns);
    case PRINT_FIT_SCALE: {
        if (bEmpty) {
            layout.nScaleColumns = layout.nScaleRows = 1;
            return 1;
        }
        const double kx = ScreenFactorX(layout), ky = ScreenFactorY(layout);
        layout.nScaleColumns = CeilPages(kx * sw * layout.nScale / (pw * 100.0));
        layout.nScaleRows = CeilPages(ky * sh * layout.nScale / (ph * 100.0));
        // No more sheets than are ever counted: page loops run to the count in int.
        return int(
            qMin<qint64>(qint64(layout.nScaleRows) * layout.nScaleColumns, qint64(kMaxPages)));
    }
    default:
        return 1;
    }
}

bool PageRects(const PRINTLAYOUT& layout, int nPage, QRect& rcSource, QRect& rcDest) {
    if (nPage < layout.nFirstPage || nPage > layout.nPageCount || nPage < 1)
        return false;
    const QRect& rcPrint = layout.rcPrintable;
    const QRect& rcSrc = layout.rcSource;
    const int sw = rcSrc.width(), sh = rcSrc.height();
    const int pw = rcPrint.width(), ph = rcPrint.height();
    if (sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0)
        return false;
    switch (layout.nMode) {
    case PRINT_FIT_ONE_PAGE: {
        rcSource = rcSrc;
        const float e = float(sh) / float(sw), f = float(ph) / float(pw);
        // At least a pixel either way: a picture of one row still shows on the sheet.
        if (e < f) {
            const int h = qMax(1, int(pw * e));
            const int top = rcPrint.top() + (ph - h) / 2;
            rcDest = RectFromEdges(rcPrint.left(), top, RectRight(rcPrint), top + h);
        } else if (e > f) {
            const int w = qMax(1, int(ph / e));
            const int left = rcPrint.left() + (pw - w) / 2;
            rcDest = RectFromEdges(left, rcPrint.top(), left + w, RectBottom(rcPrint));
        } else {
            rcDest = rcPrint;
        }
        return true;
    }
    case PRINT_FIT_WIDTH: {
        const double x = (double(sh) / sw) / (double(ph) / pw);
        const bool bLast = nPage == layout.nPageCount;
        // sh * nPage overflows an int for a tall picture over many sheets.
        const int top = rcSrc.top() + ToPixels(double(sh) * (nPage - 1) / x);
        const int bottom =
            bLast ? RectBottom(rcSrc) : rcSrc.top() + ToPixels(double(sh) * nPage / x);
        rcSource = RectFromEdges(rcSrc.left(), top, RectRight(rcSrc), bottom);
        rcDest = rcPrint;
        if (bLast)
            // At least a pixel: the rows left must show somewhere.
            rcDest.setHeight(qBound(1, ToPixels((x - (layout.nPageCount - 1)) * ph), ph));
        return rcSource.height() > 0;
    }
    case PRINT_FIT_PAGES: {
        const int nColumns = qMax(1, layout.nColumns), nRows = qMax(1, layout.nRows);
        const double c = double(sh) / sw, d = double(nRows) * ph / (double(nColumns) * pw);
        double W = nColumns, H = nRows;
        if (c < d)
            H = c * nRows / d;
        else if (c > d)
            W = d * nColumns / c;
        QRectF part;
        if (!GridSource(rcSrc, W, H, (nPage - 1) % nColumns, (nPage - 1) / nColumns, part,
                        rcSource))
            return false;
        const int r = int(pw * part.width());
        rcDest =
            RectFromEdges(rcPrint.left() + (pw - r) / 2, rcPrint.top(),
                          rcPrint.left() + (pw + r) / 2, rcPrint.top() + int(ph * part.height()));
        return true;
    }
    case PRINT_FIT_SCALE: {
        const double W = ScreenFactorX(layout) * sw * layout.nScale / (pw * 100.0);
        const double H = ScreenFactorY(layout) * sh * layout.nScale / (ph * 100.0);
        const int nColumns = qMax(1, layout.nScaleColumns);
        QRectF part;
        if (!GridSource(rcSrc, W, H, (nPage - 1) % nColumns, (nPage - 1) / nColumns, part,
                        rcSource))
            return false;
        rcDest =
            RectFromEdges(rcPrint.left(), rcPrint.top(), rcPrint.left() + int(pw * part.width()),
                          rcPrint.top() + int(ph * part.height()));
        return true;
    }
    default:
        return false;
    }
}

QVector<PRINTSLICE> ColumnLayout(const QRect& rcPrintable, const QRect& rcSource,
                                 const QRect& rcCentred) {
    QVector<PRINTSLICE> slices;
    const int sw = rcSource.width(), sh = rcSource.height();
    const int pw = rcPrintable.width(), ph = rcPrintable.height();
    if (sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0)
        return slices;
    const float v = float(ph) / float(pw), c = float(sh) / float(sw);
    // A wide picture is laid out in rows: the same arithmetic with the axes swapped.
    const bool bTall = c > v;
    const float r = bTall ? c / v : (1.0f / c) / (1.0f / v);
    // Never more columns than the paper has pixels across.
    int n = qMin(int(std::sqrt(r + 0.25f) + 0.5f), bTall ? pw : ph);
    if (n <= 1) {
        slices.append({rcSource, rcCentred});
        return slices;
    }
    if (r / float(n) > float(n) && n < (bTall ? pw : ph))
        ++n;
    // The picture's length in sheet lengths at the width of one column.
    const float N = r / float(n);
    const int nSourceLength = bTall ? sh : sw;
    const int nPaperLength = bTall ? ph : pw;
    const int nPaperAcross = bTall ? pw : ph;
    for (int i = 0; i < n; ++i) {
        int s0 = int(float(i) * float(nSourceLength) / N);
        int s1 = int(float(i + 1) * float(nSourceLength) / N);
        // Never past the picture's end: the columns after it stay blank.
        if (s0 >= nSourceLength)
            break;
        int nLength = nPaperLength;
        if (i == n - 1 || s1 >= nSourceLength || float(i + 1) >= N) {
            s1 = nSourceLength;
            // At least a pixel: the rows left must show somewhere.
            nLength = qBound(1, int((N - float(i)) * float(nPaperLength)), nPaperLength);
        }
        // In 64 bits: thousands of columns across a wide sheet pass the range of an int.
        const int a0 = int(qint64(i) * nPaperAcross / n);
        const int a1 = int(qint64(i + 1) * nPaperAcross / n);
        PRINTSLICE slice;
        if (bTall) {
            slice.rcSource = RectFromEdges(rcSource.left(), rcSource.top() + s0,
                                           RectRight(rcSource), rcSource.top() + s1);
            slice.rcDest = RectFromEdges(rcPrintable.left() + a0, rcPrintable.top(),
                                         rcPrintable.left() + a1, rcPrintable.top() + nLength);
        } else {
            slice.rcSource = RectFromEdges(rcSource.left() + s0, rcSource.top(),
                                           rcSource.left() + s1, RectBottom(rcSource));
            slice.rcDest = RectFromEdges(rcPrintable.left(), rcPrintable.top() + a0,
                                         rcPrintable.left() + nLength, rcPrintable.top() + a1);
        }
        slices.append(slice);
        if (s1 >= nSourceLength)
            break;
    }
    return slices;
}

QVector<PRINTSLICE> BestColumnsLayout(const QRect& rcPrintable, const QRect& rcSource, int nPages,
                                      int nPage) {
    QVector<PRINTSLICE> slices;
    const qint64 sw = rcSource.width(), sh = rcSource.height();
    const qint64 pw = rcPrintable.width(), ph = rcPrintable.height();
    if (sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0 || nPages < 1 || nPage < 1 || nPage > nPages)
        return slices;
    const float b = float(sw) / float(sh);
    // The best column count; a waste above every bound still leaves one column.
    int nBest = 1;
    qint64 nBestUsed = 0, nBestUsedWidth = 0;
    double dBestWaste = std::numeric_limits<double>::max();
    for (int k = 1; k <= 1999; ++k) {
        const qint64 w = pw / k;
        if (w <= 0)
            break; // columns narrower than a pixel show nothing
        const qint64 T = qint64(k) * nPages * ph;
        qint64 nUsedWidth = 0, U = 0;
        // At least a pixel each way: a picture of one row (or column) still prints.
        if (float(w) / float(T) > b) {
            U = T;
            nUsedWidth = qMax<qint64>(1, qint64(float(T) * b));
        } else {
            nUsedWidth = w;
            U = qMax<qint64>(1, qint64(float(w) / b));
        }
        const double dWaste = double(T) * double(w) - double(nUsedWidth) * double(U);
        if (dWaste < dBestWaste && U > 0 && nUsedWidth > 0) {
            dBestWaste = dWaste;
            nBest = k;
            nBestUsed = U;
            nBestUsedWidth = nUsedWidth;
        }
    }
    if (nBestUsed <= 0)
        return slices;
    const int k = nBest;
    const qint64 U = nBestUsed;
    for (int j = 0; j < k; ++j) {
        const qint64 L = ph * (j + qint64(k) * (nPage - 1));
        if (L >= U)
            break;
        const qint64 nEnd = qMin(L + ph, U);
        PRINTSLICE slice;
        slice.rcSource = RectFromEdges(rcSource.left(), rcSource.top() + int(sh * L / U),
                                       RectRight(rcSource), rcSource.top() + int(sh * nEnd / U));
        int x0 = int(rcPrintable.left() + j * pw / k);
        int x1 = int(rcPrintable.left() + (j + 1) * pw / k);
        // A picture that fills the height is narrower than its column: keep its proportions.
        if (nBestUsedWidth < x1 - x0) {
            x0 += int((x1 - x0 - nBestUsedWidth) / 2);
            x1 = x0 + int(nBestUsedWidth);
        }
        slice.rcDest = RectFromEdges(x0, rcPrintable.top(), x1, int(rcPrintable.top() + nEnd - L));
        if (!slice.rcSource.isEmpty())
            slices.append(slice);
    }
    return slices;
}

QVector<PRINTSLICE> PageSlices(const PRINTLAYOUT& layout, int nPage, bool bAutoColumns) {
    QVector<PRINTSLICE> slices;
    if (layout.rcPrintable.isEmpty() || layout.rcSource.isEmpty())
        return slices;
    if (nPage < layout.nFirstPage || nPage > layout.nPageCount || nPage < 1)
        return slices;
    // The best columns fill sheets the plain grid of mode 2 would leave blank.
    if (bAutoColumns && layout.nMode == PRINT_FIT_PAGES)
        return BestColumnsLayout(layout.rcPrintable, layout.rcSource, layout.nPageCount, nPage);
    QRect rcSource, rcDest;
    if (!PageRects(layout, nPage, rcSource, rcDest))
        return slices;
    if (bAutoColumns && layout.nMode == PRINT_FIT_ONE_PAGE)
        return ColumnLayout(layout.rcPrintable, rcSource, rcDest);
    if (!rcSource.isEmpty() && !rcDest.isEmpty())
        slices.append({rcSource, rcDest});
    return slices;
}
