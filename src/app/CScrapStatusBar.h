#pragma once

#include <QPixmap>
#include <QStatusBar>

class CStatusPane;

// The main window's status bar: the prompt pane followed by three number panes about the
// whole-page picture (mouse position, range size, picture size), each with a 16 x 16 icon.
//
// Pane 0 shows "レディ" while idle. Command prompts come through Qt's own mechanism: a QAction's
// status tip reaches QMainWindow, which calls showMessage(); the message covers pane 0 only and
// the number panes stay visible. Panes 1 to 3 are 117 pixels wide, wider when a large font needs
// more.
class CScrapStatusBar : public QStatusBar {
    Q_OBJECT
public:
    enum : int {
        PANE_COUNT = 4,
        ID_INDICATOR_POSITION = 59143, // pane 1, "%d, %d"
        ID_INDICATOR_RANGE = 59144,    // pane 2, "%d X %d"
        ID_INDICATOR_SIZE = 59145,     // pane 3, "%d X %d"
        FIRST_PANE_WIDTH = 620,        // pane 0 until the first ResizeFirstPane
        NUMBER_PANE_WIDTH = 117,
    };

    explicit CScrapStatusBar(QWidget* pParent = nullptr);
    ~CScrapStatusBar() override;

    // Pane 1 for 59143, 2 for 59144, 3 for 59145, pane 0 for any other id: the text becomes
    // "%d, %d" (59143) or "%d X %d" of a and b; panes 1 to 3 also show their icon. Safe to call
    // while another widget paints: the pane repaints with the next paint pass.
    void ShowPaneValue(int nID, int a, int b);
    // Pane 2 for 59144, 3 for 59145, pane 1 for any other id: empty text, icon hidden.
    void ClearPane(int nID);
    // Pane 0 takes the bar's width minus the widths of panes 1 to 3 and 50 pixels, when that is
    // more than 100 pixels; otherwise it keeps its width. The bar also runs this on every resize.
    void ResizeFirstPane();

    // The pane of an indicator id (0, 59143, 59144, 59145), or -1.
    static int CommandToIndex(int nID);
    // The pane's current text (pane 0: its idle text, not a temporary message), icon and width.
    QString GetPaneText(int nPane) const;
    bool IsPaneIconShown(int nPane) const;
    int GetPaneWidth(int nPane) const;
    void SetPaneWidth(int nPane, int cx);
    // The idle text of pane 0 ("レディ").
    static QString IdleText();

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    CStatusPane* m_pPanes[PANE_COUNT] = {};
};
