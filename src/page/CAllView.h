#pragma once

#include "page/PageTypes.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <array>
#include <memory>

class CSBImage;
class CStroke;
class CArrow;
class CTextBox;

// The scrolling view of one whole-page picture: a display picture at 100 % (on which range
// edits are made), a stack of 1000 cut-out/zoom states and the painting, zooming and
// scrolling of what they show. It knows nothing of the main frame: status-bar values, the
// zoom box text, commands and the modified flag leave it through the signals below.
//
// Coordinates: logical = viewport (window) coordinates + scroll position; one logical unit is
// one pixel of the shown picture at the current view state.
class CAllView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int VIEWSTATE_COUNT = 1000;
    static constexpr int BITMAP_COUNT = 256;

    explicit CAllView(QWidget* pParent = nullptr);
    ~CAllView() override;

    // Ties the view to its picture (the document sets the picture's m_pView as well).
    void SetImage(CSBImage* pImage) { m_pImage = pImage; }

    // Forgets everything about the shown picture: extent 0 x 0, view states, display and
    // bitmap stack, drag state, saved scroll position; no scroll bars.
    void ResetView();
    // Makes the display picture from the loaded picture; false (after the too-large message
    // where that is the reason) when it cannot be made.
    bool PrepareDisplay();
    // Extent = picture size; the picture's m_nZoom 100 (0 without a picture); repaint.
    void TakePictureExtent();
    // Extent = the current state's view rectangle; picture-size pane; scroll sizes.
    void UpdateExtent();
    void ZoomIn();
    void ZoomOut();
    void SetZoom(int nPercent);
    // Fits the current cut-out into the window; returns the new percent.
    int FitZoom();
    // Back to the scroll position saved when print preview started.
    void ScrollBack();

    // Scroll request: low byte horizontal, high byte vertical code (0 line back, 1 line
    // forward, 2 page back, 3 page forward, 4/5 to nPos, 6 start, 7 end, >7 unchanged).
    bool OnScroll(unsigned int nScrollCode, int nPos);

    // Draws every visible shape of the picture into a copy of the source picture. Shapes'
    // window coordinates are turned into logical ones by adding ptWindowToLogical, then
    // (dx, dy) is added.
    bool RenderAnnotated(const QPoint& ptWindowToLogical, const QImage& source,
                         std::unique_ptr<QImage>& pOutput, int dx, int dy);

    // Range and cut-out steps the document calls.
    void ClearSelection();
    void DropLifted();
    void StepBack();
    void StepForward();
    void BitmapBack();
    void BitmapForward();
    void CopyRange();
    void EraseRange();

    // The current view state, its view rectangle (rcCut at nCutZoom, else rcView).
    VIEWSTATE& CurrentState();
    const VIEWSTATE& CurrentState() const;
    static QRect StateViewRect(const VIEWSTATE& state);
    // Scroll position (logical coordinates of the viewport's top-left corner).
    QPoint ScrollPosition() const;
    // Paints the client area into an image of the viewport's size (what a paint shows).
    void RenderClient(QImage& image);
    // Cursor for a viewport point (the tool's cursor, or the default one).
    QCursor CursorForPoint(const QPoint& ptWindow) const;
    QSize ScrollLineSize() const { return m_sizeLine; }
    QSize ScrollPageSize() const { return m_sizePage; }

    QPoint m_ptOrigin;
    CSBImage* m_pImage = nullptr;
    QSize m_sizeExtent{0, 0};
    QImage* m_pDisplay = nullptr; // = m_bitmaps[m_nBitmapTop]
    int m_nBitmapTop = -1;
    int m_nBitmapCount = 0;
    std::array<std::unique_ptr<QImage>, BITMAP_COUNT> m_bitmaps;
    QRect m_rcBand;
    QRect m_rcCutout;
    std::array<VIEWSTATE, VIEWSTATE_COUNT> m_states;
    int m_nTopState = 0;
    // Drag state of the tools.
    QPoint m_ptCutStart, m_ptCutPrev, m_ptCutCur;
    CStroke* m_pNewStroke = nullptr;
    CArrow* m_pNewArrow = nullptr;
    CTextBox* m_pNewTextBox = nullptr;
    QPoint m_ptLastPen;
    int m_nAxisLock = 0;
    CTextBox* m_pActiveTextBox = nullptr;
    QPoint m_ptSavedScroll;
    std::unique_ptr<QImage> m_pPrintPicture;
    // The cursors of the view (own pictures except the framework's four-way move cursor).
    QCursor m_curDraw, m_curMove, m_curSizeWE, m_curSizeNS, m_curSizeNESW, m_curSizeNWSE;

signals:
    // Status-bar panes 59143..59145 (the main frame connects them to its status bar).
    void showPaneValue(int nID, int a, int b);
    void clearPane(int nID);
    // The zoom box text; 0 means empty.
    void zoomTextChanged(int nPercent);
    // A command the view sends to itself for the document (keys), e.g. 32790 zoom in.
    void sendCommand(int nID);
    // The picture or its annotations changed.
    void documentModified();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;

private:
    void SetScrollSizes(const QSize& sizeTotal);
    void UpdateScrollBars();
    void ApplyZoom(int nNewZoom);
    void ScrollToPosition(const QPoint& pt);
    void MoveShapeTrackers(int dx, int dy);
    void DrawViewState(QPainter& dc, const VIEWSTATE& state, const QRect& rcClient,
                       const QRect& rcVisible);
    void OnScrollBarAction(Qt::Orientation orientation, int nAction);
    void FreeBitmaps();
    void UpdateViewportCursor(const QPoint& ptWindow);
    QCursor CursorForHit(int nHit) const;

    QSize m_sizeTotal{0, 0};
    QSize m_sizePage{0, 0};
    QSize m_sizeLine{0, 0};
    QImage m_imgBack; // off-screen picture of the client area, reused between paints
};
