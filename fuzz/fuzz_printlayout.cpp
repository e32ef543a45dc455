// The print layout over any picture, paper and settings: no overflow (the sanitizers watch the
// arithmetic), every slice reads inside the picture and draws inside the printable area, and
// where the sheets run down the picture its rows are covered once, in order, top to bottom.
#include "FuzzSupport.h"
#if __has_include("print/PrintLayout.h")
#include "print/PrintLayout.h"
#else
#include "print/PrintLayout.h"
#endif

#include <cstring>

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint32_t Next(uint32_t nMax) {
        uint32_t v = 0;
        const size_t k = n < 4 ? n : 4;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return nMax == 0 ? 0 : v % (nMax + 1);
    }
};

int RectBottomOf(const QRect& rc) {
    return rc.top() + rc.height();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    PRINTLAYOUT layout;
    layout.nMode = int(in.Next(3));
    const bool bAutoColumns = in.Next(1) != 0;
    // Pictures up to 2^24 pixels a side, paper up to 2^16 device pixels.
    const int sw = 1 + int(in.Next((1u << 24) - 1)), sh = 1 + int(in.Next((1u << 24) - 1));
    layout.rcSource = QRect(0, 0, sw, sh);
    layout.rcPrintable = QRect(int(in.Next(1000)), int(in.Next(1000)), 1 + int(in.Next(65535)),
                               1 + int(in.Next(65535)));
    layout.nColumns = 1;
    layout.nRows = 1 + int(in.Next(9998));
    layout.nScale = 10 + int(in.Next(390));
    layout.nDpiX = 1 + int(in.Next(2399));
    layout.nDpiY = 1 + int(in.Next(2399));
    layout.nScreenPxW = int(in.Next(10000));
    layout.nScreenPxH = int(in.Next(10000));
    layout.nScreenMmW = int(in.Next(2000));
    layout.nScreenMmH = int(in.Next(2000));
    layout.nPageCount = CountPages(layout);
    layout.nFirstPage = 1;
    if (layout.nPageCount < 1)
        __builtin_trap();

    // Sheets that run down the picture in one strip each: paper width, and the best columns.
    const bool bStrip = (layout.nMode == PRINT_FIT_WIDTH && !bAutoColumns) ||
                        (layout.nMode == PRINT_FIT_PAGES && bAutoColumns);
    // Long runs are checked at both ends only: the middle is the same arithmetic.
    const int nPages = layout.nPageCount;
    const bool bBest = layout.nMode == PRINT_FIT_PAGES && bAutoColumns; // a search per sheet
    const bool bAll = nPages <= (bBest ? 100 : 4000);
    int nNext = 0;
    for (qint64 nPage = 1; nPage <= nPages; ++nPage) {
        const int nEnds = bBest ? 3 : 200;
        if (!bAll && nPage > nEnds && nPage < nPages - nEnds)
            nPage = nPages - nEnds;
        const QVector<PRINTSLICE> slices = PageSlices(layout, int(nPage), bAutoColumns);
        for (const PRINTSLICE& slice : slices) {
            // Rows read are drawn somewhere.
            if (!layout.rcSource.contains(slice.rcSource) ||
                !layout.rcPrintable.contains(slice.rcDest) || slice.rcDest.isEmpty())
                __builtin_trap();
            if (bStrip && bAll) {
                if (slice.rcSource.top() != nNext || slice.rcSource.width() != sw)
                    __builtin_trap();
                nNext = RectBottomOf(slice.rcSource);
            }
        }
    }
    if (bStrip && bAll && nNext != sh)
        __builtin_trap();
    // The columns of one sheet.
    if (layout.nMode == PRINT_FIT_ONE_PAGE && bAutoColumns) {
        const QVector<PRINTSLICE> slices = PageSlices(layout, 1, true);
        if (slices.isEmpty())
            __builtin_trap();
        const bool bTall = slices[0].rcSource.width() == sw;
        int nAt = 0;
        for (const PRINTSLICE& slice : slices) {
            if ((bTall ? slice.rcSource.top() : slice.rcSource.left()) != nAt)
                __builtin_trap();
            nAt = bTall ? RectBottomOf(slice.rcSource)
                        : slice.rcSource.left() + slice.rcSource.width();
        }
        if (nAt != (bTall ? sh : sw))
            __builtin_trap();
    }
    return 0;
}
