/*
 * Answers the command chain for a whole-page view. OnUpdate decides whether each tool, pen, zoom,
 * step, undo, redo, delete and range command is enabled and checked, and OnCommand carries it out
 * on the view's current image. Both reach the image through Image(), which is null when the view
 * holds none, so each branch either tests it or goes through IsLoaded or IsShown. Tool and pen ids
 * go to OnUpdateTool for their check marks and to ToggleTool or ChoosePen for their action. Steps,
 * undo and redo end with ShowStateZoom, and ids not handled return false so the chain can offer
 * them further.
 */
#include "pageview/CPageCommands.h"

#include "controls/CommandIds.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"

// Read from the view on every call, so each command sees the image the view holds at that moment,
// or null.
CSBImage* CPageCommands::Image() const {
    return m_view.m_pImage;
}

// IsShown below differs only in asking for Display() instead of Picture().
bool CPageCommands::IsLoaded() const {
    const CSBImage* pImage = Image();
    return pImage && pImage->IsReady() && pImage->Picture();
}

bool CPageCommands::IsShown() const {
    const CSBImage* pImage = Image();
    return pImage && pImage->IsReady() && pImage->Display();
}

// Pen ids are enabled whenever an image exists, even before it is ready. Only the pen whose offset
// from ID_PEN_FIRST equals the current pen kind is checked, and only while the pen tool is on:
// with kind 2, ID_PEN_FIRST + 2 is checked. The other ids need IsLoaded() to be enabled and are
// unchecked without an image.
bool CPageCommands::OnUpdateTool(int nID, CCmdUI& cmdUI) {
    const CSBImage* pImage = Image();
    if (nID >= ID_PEN_FIRST && nID <= ID_PEN_LAST) {
        cmdUI.Enable(pImage != nullptr);
        cmdUI.SetCheck(pImage && pImage->Tool() == TOOL_PEN &&
                       nID == ID_PEN_FIRST + GetCurrentPenKind());
        return true;
    }
    cmdUI.Enable(IsLoaded());
    if (!pImage) {
        cmdUI.SetCheck(0);
        return true;
    }
    switch (nID) {
    case ID_TOOL_SELECT:
        cmdUI.SetCheck(pImage->Tool() == TOOL_SELECT);
        break;
    case ID_TOOL_PEN:
        cmdUI.SetCheck(pImage->Tool() == TOOL_PEN);
        break;
    case ID_TOOL_ARROW:
        cmdUI.SetCheck(pImage->Tool() == TOOL_ARROW);
        break;
    case ID_TOOL_TEXTBOX:
        cmdUI.SetCheck(pImage->Tool() == TOOL_TEXTBOX);
        break;
    case ID_RANGE_SELECT:
        cmdUI.SetCheck(pImage->Tool() == TOOL_RANGE);
        // Updating the range button also settles a selection left behind once the range tool is
        // off; TidyRangeSelection returns at once while the range tool is still on.
        if (IsLoaded())
            TidyRangeSelection();
        break;
    case ID_CUTOUT:
        // Cut-out mode is shown as checked when Annotate() is 0.
        cmdUI.SetCheck(pImage->Annotate() == 0);
        break;
    default:
        break;
    }
    return true;
}

// Returns true for each id it decides and false for any other id, so the chain asks the next
// target.
bool CPageCommands::OnUpdate(int nID, CCmdUI& cmdUI) {
    const bool bLoaded = IsLoaded();
    const CSBImage* pImage = Image();
    switch (nID) {
    case ID_ZOOM_FIT:
    case ID_ZOOM_100:
        // Zooming works with the final size while the rows are still arriving.
        cmdUI.Enable(IsShown());
        return true;
    case ID_VIEW_STEP_FORWARD:
        cmdUI.Enable(bLoaded);
        return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT: {
        const int nZoom = m_view.CurrentState().nZoom;
        // Zoom in is offered below 1000 and zoom out above 1: at 1000 only zoom out is enabled, at
        // 1 only zoom in.
        cmdUI.Enable(IsShown() && (nID == ID_ZOOM_IN ? nZoom < 1000 : nZoom > 1));
        return true;
    }
    case ID_TOOL_SELECT:
    case ID_TOOL_PEN:
    case ID_TOOL_ARROW:
    case ID_TOOL_TEXTBOX:
    case ID_RANGE_SELECT:
    case ID_CUTOUT:
        return OnUpdateTool(nID, cmdUI);
    case ID_SHAPE_DELETE:
        cmdUI.Enable(pImage && pImage->Tool() == TOOL_SELECT);
        return true;
    case ID_SHAPE_UNDO:
        cmdUI.Enable(pImage && pImage->UndoPosition() && bLoaded);
        return true;
    case ID_SHAPE_REDO:
        cmdUI.Enable(pImage && pImage->RedoPosition() && bLoaded);
        return true;
    case ID_VIEW_STEP_BACK:
        // Needs a ready image but not a picture, and a view state above 0, so there is an earlier
        // state to go back to.
        cmdUI.Enable(pImage && pImage->IsReady() && pImage->ViewState() > 0);
        return true;
    case ID_RANGE_COPY:
    case ID_RANGE_ERASE:
        // Copy and erase need the range tool on, a non-empty selection and a loaded picture.
        cmdUI.Enable(pImage && pImage->Tool() == TOOL_RANGE && !pImage->Selection().IsEmpty() &&
                     bLoaded);
        return true;
    default:
        break;
    }
    // Pen ids form a range rather than single cases, so they are tested after the switch.
    if (nID >= ID_PEN_FIRST && nID <= ID_PEN_LAST)
        return OnUpdateTool(nID, cmdUI);
    return false;
}

bool CPageCommands::OnCommand(int nID) {
    CSBImage* pImage = Image();
    switch (nID) {
    case ID_TOOL_SELECT:
    case ID_TOOL_PEN:
    case ID_TOOL_ARROW:
    case ID_TOOL_TEXTBOX:
    case ID_RANGE_SELECT:
        ToggleTool(nID);
        return true;
    case ID_CUTOUT:
        if (!pImage)
            return true;
        // Annotate switches between 1 and 0; going to 0 also sets the tool to none.
        if (pImage->Annotate() == 1) {
            pImage->SetAnnotate(0);
            pImage->SetTool(TOOL_NONE);
        } else {
            pImage->SetAnnotate(1);
        }
        return true;
    case ID_ZOOM_IN:
        m_view.ZoomIn();
        return true;
    case ID_ZOOM_OUT:
        m_view.ZoomOut();
        return true;
    case ID_ZOOM_100:
        m_view.SetZoom(100);
        return true;
    case ID_ZOOM_FIT:
        // Fit goes through the image's SetZoom with the view's fit value, while zoom 100 goes
        // through the view.
        if (pImage)
            pImage->SetZoom(m_view.FitZoom());
        return true;
    case ID_VIEW_STEP_BACK:
        m_view.StepBack();
        // The state stepped to may carry another zoom, so the zoom box is refreshed.
        ShowStateZoom();
        return true;
    case ID_VIEW_STEP_FORWARD:
        m_view.StepForward();
        ShowStateZoom();
        return true;
    case ID_SHAPE_UNDO:
        if (pImage) {
            pImage->Undo();
            ShowStateZoom();
        }
        return true;
    case ID_SHAPE_REDO:
        if (pImage) {
            pImage->Redo();
            ShowStateZoom();
        }
        return true;
    case ID_SHAPE_DELETE:
        if (pImage)
            pImage->DeleteSelected();
        return true;
    case ID_RANGE_COPY:
        m_view.CopyRange();
        return true;
    case ID_RANGE_ERASE:
        m_view.EraseRange();
        return true;
    default:
        break;
    }
    if (nID >= ID_PEN_FIRST && nID <= ID_PEN_LAST) {
        ChoosePen(nID);
        return true;
    }
    return false;
}

// Choosing the active tool again turns it off; choosing another turns it on and sets Annotate to
// 1. Text boxes are movable only under the select tool, and turning off any tool but range fixes
// them again: select on, then select again, gives tool none and fixed boxes.
void CPageCommands::ToggleTool(int nID) {
    CSBImage* pImage = Image();
    if (!pImage)
        return;
    int nTool = TOOL_NONE;
    switch (nID) {
    case ID_TOOL_SELECT:
        nTool = TOOL_SELECT;
        break;
    case ID_TOOL_PEN:
        nTool = TOOL_PEN;
        break;
    case ID_TOOL_ARROW:
        nTool = TOOL_ARROW;
        break;
    case ID_TOOL_TEXTBOX:
        nTool = TOOL_TEXTBOX;
        break;
    case ID_RANGE_SELECT:
        nTool = TOOL_RANGE;
        break;
    default:
        return;
    }
    if (pImage->Tool() == nTool) {
        pImage->SetTool(TOOL_NONE);
        if (nTool != TOOL_RANGE)
            pImage->SetTextBoxesMovable(0);
    } else if (nTool == TOOL_RANGE) {
        pImage->SetTool(TOOL_RANGE);
        // The range tool always starts with no selection.
        m_view.ClearSelection();
        pImage->SetAnnotate(1);
    } else {
        pImage->SetTool(nTool);
        pImage->SetAnnotate(1);
        pImage->SetTextBoxesMovable(nTool == TOOL_SELECT ? 1 : 0);
    }
    // The view takes the keyboard focus after select or text box is chosen, even when that turned
    // the tool off.
    if (nID == ID_TOOL_SELECT || nID == ID_TOOL_TEXTBOX)
        m_view.setFocus();
}

// Turns the pen tool on when it is off but never toggles it off, so picking a second pen keeps the
// pen tool; then stores the kind and signals it.
void CPageCommands::ChoosePen(int nID) {
    CSBImage* pImage = Image();
    if (!pImage)
        return;
    if (pImage->Tool() != TOOL_PEN)
        ToggleTool(ID_TOOL_PEN);
    SetCurrentPenKind(PenKindFromCommand(nID));
    emit m_view.penKindChanged(GetCurrentPenKind());
}

void CPageCommands::TidyRangeSelection() {
    CSBImage* pImage = Image();
    if (!pImage || pImage->Tool() == TOOL_RANGE || pImage->Selection().IsEmpty())
        return;
    pImage->SettleSelection(); // the view repaints as the selection goes
}

// Emits nothing unless the picture is shown.
void CPageCommands::ShowStateZoom() {
    if (IsShown())
        emit m_view.zoomTextChanged(m_view.CurrentState().nZoom);
}
