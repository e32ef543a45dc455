#pragma once

#include <QPageLayout>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPainter;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

// The print preview that takes the main window's client area: a bar of buttons with fixed
// Japanese captions above the printed sheets. The sheets come from the owner's SetSheets
// functions; closing and printing are left to the owner (the main window), which also keeps
// itself from being closed while the preview is shown. Two pages side by side are loose sheets:
// 1-2, 3-4 and so on.
class CLangPreviewView : public QWidget {
    Q_OBJECT
public:
    enum : int {
        ID_PREVIEW_CLOSE = 58112,
        ID_PREVIEW_NUMPAGE = 58113,
        ID_PREVIEW_NEXT = 58114,
        ID_PREVIEW_PREV = 58115,
        ID_PREVIEW_PRINT = 58116,
        ID_PREVIEW_ZOOMIN = 58117,
        ID_PREVIEW_ZOOMOUT = 58118,
    };
    enum : int { ZOOM_STEPS = 2 };

    // Lays the sheets out for a printable area of this size and resolution: their number.
    using PrepareSheets = std::function<int(const QSize& sizePrintable, int nDpiX, int nDpiY)>;
    // Draws sheet nSheet (1-based) with the painter's origin at the printable area's corner.
    using PaintSheet = std::function<void(QPainter& dc, int nSheet)>;

    // The preview draws on its own printer, which it keeps until it goes.
    CLangPreviewView(std::unique_ptr<QPrinter> pPrinter, QWidget* pParent = nullptr);
    ~CLangPreviewView() override;

    void SetSheets(PrepareSheets prepare, PaintSheet paint);
    // The paper turned; RefreshPages shows it.
    void SetOrientation(QPageLayout::Orientation orientation);
    // Draws the pages shown again (new sheets, or more detail for a zoom step).
    void RefreshPages();
    // The pages shown now: one sheet each, or two sheets side by side each.
    QPrintPreviewWidget* GetPreview() const { return m_bTwoPages ? m_pPairs : m_pPreview; }
    QPushButton* Button(int nID) const;
    // The captions of the button bar and the keyboard focus on 拡大 (each activation).
    void ApplyCaptions();
    int ZoomState() const { return m_nZoomState; }
    bool IsTwoPages() const { return m_bTwoPages; }
    // A button's command, as a click gives it.
    void OnCommand(int nID);

signals:
    // 閉じる and 印刷: the owner ends the preview (and then prints).
    void closeRequested();
    void printRequested();
    // The zoom step (0 whole pages .. ZOOM_STEPS) changed.
    void zoomChanged(int nState);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void PaintSheets(QPrinter* pPrinter, bool bPairs);
    // The pairs' paper: two sheets of the printer's paper side by side.
    void LayOutPairs();
    void UpdateButtons();
    // The pages shown now (two only in the facing view).
    int FirstShown() const;
    int LastShown() const;
    void ApplyZoom();

    std::unique_ptr<QPrinter> m_pPrinter;
    // Prints nothing: it only carries the paper of two sheets for the pairs' preview.
    std::unique_ptr<QPrinter> m_pPairPrinter;
    QPrintPreviewWidget* m_pPreview = nullptr;
    QPrintPreviewWidget* m_pPairs = nullptr;
    PrepareSheets m_prepare;
    PaintSheet m_paint;
    int m_nSheets = 0;
    QWidget* m_pBar = nullptr;
    QLabel* m_pPageText = nullptr;
    int m_nZoomState = 0;
    bool m_bTwoPages = false;
    QObject* m_pWatchedWindow = nullptr;
};
