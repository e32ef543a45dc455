#pragma once

#include "controls/CCmdTarget.h"
#include "page/CDisplayLevels.h"
#include "page/PageTypes.h"
#include "pageview/tools/CPageTool.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>

class CPageCommands;
class CSBImage;
class CShape;
class CTextBox;
class CTextBoxEdit;

// The scrolling view of one whole-page picture: it paints the page model (CSBImage) through the
// renderer, zooms and scrolls it, and turns mouse and keys into calls on the model through the
// tool classes (tools/). It knows nothing of the main frame: status-bar values, the zoom box
// text and commands leave it through the signals below. Its whole-page commands (CPageCommands)
// are a link of the command chain while it is the active view.
//
// Coordinates: logical = viewport (window) coordinates + scroll position; one logical unit is
// one pixel of the shown picture at the current view state.
class CAllView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT

public:
    // Tool slots: the page's m_nTool (0..4), and the cut-out mode.
    static constexpr int TOOL_SLOT_CUTOUT = TOOL_RANGE + 1;
    static constexpr int TOOL_SLOT_COUNT = TOOL_SLOT_CUTOUT + 1;

    explicit CAllView(QWidget* pParent = nullptr);
    ~CAllView() override;

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

    // Shows a page model (null: none) and listens to its changes.
    void SetImage(CSBImage* pImage);
    // Puts the tool of a slot in place (the view owns it).
    void SetTool(int nSlot, std::unique_ptr<CPageTool> pTool);
    CPageTool* Tool(int nSlot) const;
    // The tool a press goes to now: cut-out mode, else the page's tool; null for none.
    CPageTool* ActiveTool() const;

    // Forgets everything about the shown picture: extent 0 x 0, drag state, saved scroll
    // position; no scroll bars.
    void ResetView();
    // Extent = picture size; zoom text; repaint.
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

    // Range and cut-out steps the document calls.
    void ClearSelection();
    void StepBack();
    void StepForward();
    // The selection's picture pixels (with lifted pixels and shapes) to the clipboard.
    void CopyRange();
    // Erases the selection to white (range tool only) and repaints at once.
    void EraseRange();
    // Whether a right click at the viewport point opens the picture pop-up (range tool, inside
    // the selection).
    bool IsPicturePopupPoint(const QPoint& ptWindow) const;

    // The current view state of the shown page (an empty state without one).
    const VIEWSTATE& CurrentState() const;
    static QRect StateViewRect(const VIEWSTATE& state);
    // Scroll position (logical coordinates of the viewport's top-left corner).
    QPoint ScrollPosition() const;
    QPoint WindowToLogical(const QPoint& ptWindow) const { return ptWindow + ScrollPosition(); }
    QPoint LogicalToWindow(const QPoint& ptLogical) const { return ptLogical - ScrollPosition(); }
    // Whether a logical point lies on the picture (0 <= x < width, 0 <= y < height).
    bool IsInsidePicture(const QPoint& ptLogical) const;
    // Paints the client area into an image of the viewport's size (what a paint shows); with
    // rcDirty, an image that already shows this scroll position is painted there only. The
    // image has dRatio device pixels per logical one (0: the screen's), and its size in device
    // pixels.
    void RenderClient(QImage& image, const QRect& rcDirty = QRect(), qreal dRatio = 0);
    // The pre-shrunk levels of the shown display picture; waits for the ones being made.
    const CDisplayLevels& DisplayLevels() const { return m_levels; }
    void WaitForDisplayLevels() { m_levels.WaitForBuild(); }
    // Scrolls as little as needed to bring rc (logical) into the viewport.
    void EnsureVisible(const QRect& rc);
    // Repaints the part of the viewport that shows rc (logical; empty: everything).
    void RepaintLogical(const QRect& rc);
    // Repaints where the picture rectangle rc is shown, selection frames included (empty:
    // everything).
    void RepaintPicture(const QRect& rc);
    // Repaints the part of the viewport that shows rc (logical) and the frame handles around
    // it (empty: everything).
    void RepaintWithHandles(const QRect& rcLogical);
    // Where a logical point lies on a shape's frame as the view shows it: a handle 0..7 (they
    // keep their screen size at every zoom), the inside 8 (for an arrow also a few pixels either
    // side of its shaft), or -1.
    int ShapeHit(const CShape& shape, const QPoint& ptLogical) const;
    // Picture pixels that make a few screen pixels at the current zoom (at least 1).
    double PictureTolerance(int nScreenPixels) const;
    // Cursor for a viewport point (the tool's cursor, or the default one).
    QCursor CursorForPoint(const QPoint& ptWindow) const;
    QCursor CursorForHit(int nHit) const;
    QSize ScrollLineSize() const { return m_sizeLine; }
    QSize ScrollPageSize() const { return m_sizePage; }
    // A shape that paints itself for now (a text box being typed in); the page skips it.
    void SetSelfPaintedShape(const CShape* pShape) { m_pSelfPainted = pShape; }
    // Shows a text box's edit window for typing (or moving, with the select tool); the box is
    // then the active one. Deactivating hides the window again and the box is painted.
    void ActivateTextBox(CTextBox* pBox);
    void DeactivateTextBox();
    CTextBox* ActiveTextBox() const { return m_pActiveTextBox; }
    CTextBoxEdit* TextBoxEdit() const;
    // Shows an error of the page to the user; before the main window is on the screen it waits
    // for it.
    void ReportError(const QString& strMessage);
    // Status-bar panes through the view's signals.
    void ShowPane(int nID, int a, int b) { emit showPaneValue(nID, a, b); }
    void ClearPane(int nID) { emit clearPane(nID); }

    QPoint m_ptOrigin;
    CSBImage* m_pImage = nullptr;
    QSize m_sizeExtent{0, 0};
    QRect m_rcBand;
    QPoint m_ptSavedScroll;
    // The cursors of the view (own pictures except the framework's four-way move cursor).
    QCursor m_curDraw, m_curMove, m_curSizeWE, m_curSizeNS, m_curSizeNESW, m_curSizeNWSE;

signals:
    // Status-bar panes 59143..59145 (the main frame connects them to its status bar).
    void showPaneValue(int nID, int a, int b);
    void clearPane(int nID);
    // The zoom box text; 0 means empty.
    void zoomTextChanged(int nPercent);
    // A command the view sends through the command chain (keys), e.g. 32790 zoom in.
    void sendCommand(int nID);
    // A pen kind (0..7) was chosen: the pen button shows it.
    void penKindChanged(int nPenKind);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    // Tab and Shift+Tab go from shape to shape while the select tool is on.
    bool focusNextPrevChild(bool bNext) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    // Where a menu opened from the keyboard points (viewport coordinates).
    QPoint KeyboardMenuPoint() const;

private:
    void SetScrollSizes(const QSize& sizeTotal);
    void UpdateScrollBars();
    void ApplyZoom(int nNewZoom);
    void ScrollToPosition(const QPoint& pt);
    void OnScrollBarAction(Qt::Orientation orientation, int nAction);
    void UpdateViewportCursor(const QPoint& ptWindow);
    void CancelDrag();
    // The text box under a press that opens for typing (earlier arrows and strokes that
    // cover the point win), or null.
    CTextBox* TextBoxToActivate(const QPoint& ptLogical) const;
    void OnAreaChanged(const QRect& rc);
    void OnRowsArrived(int nFrom, int nTo);
    // The hint of a load that takes a while: where it is, what it says, whether it is up.
    bool IsLoadHintShown() const;
    QRect LoadHintRect() const;
    QString LoadHintText() const;
    void PaintLoadHint(QPainter& dc) const;
    CToolEvent ToolEvent(const QPoint& ptWindow, Qt::KeyboardModifiers modifiers) const;

    QSize m_sizeTotal{0, 0};
    QSize m_sizePage{0, 0};
    QSize m_sizeLine{0, 0};
    QImage m_imgBack; // off-screen picture of the client area, reused between paints
    bool m_bBackValid = false;
    CDisplayLevels m_levels; // of the display picture, for shrunk views
    std::array<std::unique_ptr<CPageTool>, TOOL_SLOT_COUNT> m_tools;
    CPageTool* m_pDragTool = nullptr; // the tool holding the mouse
    const CShape* m_pSelfPainted = nullptr;
    CTextBox* m_pActiveTextBox = nullptr;
    QPointer<CTextBoxEdit> m_pEdit;
    bool m_bForwardToEdit = false; // the press that opened the box goes on to its window
    QPointer<CSBImage> m_pShown;   // for disconnecting from a page that is still there
    QStringList m_pendingErrors;   // page errors waiting for the main window to show
    std::unique_ptr<CPageCommands> m_pCommands;
    // Loads shorter than this show no hint.
    static constexpr int LOAD_HINT_DELAY_MS = 500;
    QElapsedTimer m_loadClock; // since the shown page began to arrive
    QTimer m_hintTimer;
};
