#pragma once

#include "controls/CCmdTarget.h"

class CAllView;
class CSBImage;

// The whole-page commands of a picture tab: tools and pens, cut-out mode, zoom, cut-out steps,
// shape undo, redo and delete, range copy and erase. Each whole-page view owns one; the command
// chain offers them to it while its tab is the current one, before the document.
class CPageCommands : public CCmdTarget {
public:
    explicit CPageCommands(CAllView& view) : m_view(view) {}

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

private:
    CSBImage* Image() const;
    // A picture is shown and ready for commands that need one.
    bool IsLoaded() const;
    bool OnUpdateTool(int nID, CCmdUI& cmdUI);
    void ToggleTool(int nID);
    void ChoosePen(int nID);
    // Leaving the range tool drops lifted pixels and ends the selection.
    void TidyRangeSelection();
    // The zoom box shows the zoom of the state now shown (a step may come back to another).
    void ShowStateZoom();

    CAllView& m_view;
};
