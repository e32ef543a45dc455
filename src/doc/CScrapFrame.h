#pragma once

#include <QString>

// What the document and the tab strip ask of the main window. The main frame implements it; the
// document library does not depend on the application library.
class CScrapFrame {
public:
    virtual ~CScrapFrame() = default;

    // The zoom box shows "%d%%" of the percent, or nothing for 0.
    virtual void SetZoomText(int nPercent) = 0;
    virtual QString GetZoomText() const = 0;
    // The pen button of the main tool bar shows the picture of the pen kind (0..7).
    virtual void SetPenButtonImage(int nPenKind) = 0;
    // The search tool bar is shown only for the text tab.
    virtual void ShowSearchBar(bool bShow) = 0;
    // Menu bar 128 for tabs 0 and 1, 136 for tab 2, 138 for tab 3.
    virtual void SetMenuForTab(int nTab) = 0;
    // The window title follows the document's title.
    virtual void OnTitleChanged(const QString& strTitle) = 0;
    // State changed outside any input: run the update rules once the loop is idle.
    virtual void RequestIdleUpdate() = 0;
    // Runs a command through the command chain as a command message without a control: it is
    // tested against its rule and dropped when disabled. True when it ran.
    virtual bool SendCommand(int nID) = 0;
};
