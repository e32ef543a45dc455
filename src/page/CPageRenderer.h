#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class CDisplayLevels;
class CSBImage;
class CShape;
class QPainter;

// Draws a page picture wherever it is drawn: the whole-page view, the saved file, the picture
// and PDF export and the printer. The page is the current cut-out of the display picture with
// every visible shape over it, in drawing order.
class CPageRenderer {
public:
    // Where rows of a page are not there: still arriving, or never in its file (cut short).
    static QRgb PlaceholderColor() { return qRgb(236, 236, 236); }
    // The page at 100 % into dc, the cut-out's top-left corner at dc's (0, 0); rcArea (page
    // coordinates, empty for all) limits the picture part copied. Scale, translate or clip dc
    // beforehand to place the page on paper.
    static void PaintPage(QPainter& dc, const CSBImage& image, const QRect& rcArea = QRect());
    // The page as a picture of the cut-out's size (shares the display's pixels when nothing is
    // drawn over the whole picture); null when there is no display picture or no memory.
    static QImage RenderPage(const CSBImage& image);
    // What the view shows: the current state at its zoom onto a client area of sizeClient whose
    // top-left corner is the logical point ptOrigin, on a grey field; the range selection while
    // the range tool is on; the visible shapes with their selection frames. pSkip is a shape
    // that paints itself (a text box being typed in). pLevels: pre-shrunk levels of the display
    // that average a shrunk view (without them a shrink samples the display).
    static void PaintView(QPainter& dc, const CSBImage& image, const QSize& sizeClient,
                          const QPoint& ptOrigin, const CShape* pSkip = nullptr,
                          const CDisplayLevels* pLevels = nullptr);
    // The range selection shifted by ptOffset: its lifted pixels stretched into it and, with
    // bFrame, its dotted frame and handles.
    static void DrawSelection(QPainter& dc, const CSBImage& image, const QPoint& ptOffset,
                              bool bFrame);
    // Every visible shape in drawing order, in picture coordinates of dc.
    static void PaintShapes(QPainter& dc, const CSBImage& image, int nMode,
                            const CShape* pSkip = nullptr);
    // The shapes of the current cut-out onto a painter whose (0, 0) is the cut-out's corner at
    // 100 %; they are clipped to the cut-out.
    static void PaintPageShapes(QPainter& dc, const CSBImage& image);
    // The shapes of the current cut-out that cross the rows of band onto it, its row 0 being
    // the page's row nFirstRow: band holds those rows of RenderPage's picture afterwards. Only
    // the shapes crossing the band are drawn.
    static void PaintPageBand(QImage& band, const CSBImage& image, int nFirstRow);
    // rc of source as a picture of its own (shares the pixels when rc is all of source).
    static QImage CutOut(const QImage& source, const QRect& rc);
};
