#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

// The print preview that takes the main window's client area: a bar of buttons with fixed
// Japanese captions above the printed pages. The pages come from whoever answers
// paintRequested; closing and printing are left to the owner (the main window), which also
// keeps itself from being closed while the preview is shown.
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

    // The preview draws on its own printer, which it keeps until it goes.
    CLangPreviewView(std::unique_ptr<QPrinter> pPrinter, QWidget* pParent = nullptr);
    ~CLangPreviewView() override;

    QPrintPreviewWidget* GetPreview() const { return m_pPreview; }
    QPushButton* Button(int nID) const;
    // The captions of the button bar and the keyboard focus on 拡大 (each activation).
    void ApplyCaptions();
    int ZoomState() const { return m_nZoomState; }
    bool IsTwoPages() const { return m_bTwoPages; }
    // A button's command, as a click gives it.
    void OnCommand(int nID);

signals:
    void paintRequested(QPrinter* pPrinter);
    // 閉じる and 印刷: the owner ends the preview (and then prints).
    void closeRequested();
    void printRequested();
    // The zoom step (0 whole pages .. ZOOM_STEPS) changed.
    void zoomChanged(int nState);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void UpdateButtons();
    // The pages shown now (two only in the facing view).
    int FirstShown() const;
    int LastShown() const;
    void ApplyZoom();

    std::unique_ptr<QPrinter> m_pPrinter;
    QPrintPreviewWidget* m_pPreview = nullptr;
    QWidget* m_pBar = nullptr;
    QLabel* m_pPageText = nullptr;
    int m_nZoomState = 0;
    bool m_bTwoPages = false;
    QObject* m_pWatchedWindow = nullptr;
};
