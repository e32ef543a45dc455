#pragma once

#include "page/CArrow.h"
#include "page/CPageCache.h"
#include "page/CSelectionRect.h"
#include "page/CStroke.h"
#include "page/CTextBox.h"
#include "page/PageTypes.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class CEraseItem;
class CPageLoader;

// One whole-page picture of the open scrap ("Main.jpg" or "Main_copy.jpg") with everything put
// on it: the loaded picture, the display picture (range edits), the stack of cut-out/zoom states,
// the shapes, the tool, the range selection and the edit history. It needs no widget: changes leave
// it through the signals below, and whoever shows it (the whole-page view) listens. Coordinates of
// shapes are picture pixels of the display picture (see CShape); the range selection is in
// logical view coordinates of the current state.
class CSBImage : public QObject {
    Q_OBJECT

public:
    // View states held from the start; a cut-out beyond them adds one.
    static constexpr int VIEWSTATE_COUNT = 1000;
    // Pictures of at most this many rows are opened whole by BeginLoad as well.
    static constexpr int WHOLE_AT_ONCE_ROWS = 1024;
    // A history position: the entry itself; null means none.
    using POSITION = HISITEM*;

    explicit CSBImage(QObject* pParent = nullptr);
    ~CSBImage() override;

    // Loads m_strPath (".jpg" or ".bmp", extension compared in lower case) and prepares the
    // display picture; returns when the picture is whole (or refused). An empty path succeeds
    // with no picture shown.
    bool LoadPicture();
    // Opens m_strPath as LoadPicture does but returns once the size is known and the display
    // is prepared: the rows of a JPEG taller than WHOLE_AT_ONCE_ROWS arrive in the background,
    // top first (rowsArrived), and loadFinished tells how it ended. Until then the page is shown
    // but not loaded: m_pPicture stays null, so nothing may draw on it, save or print it. False
    // when the file is refused at once (as LoadPicture).
    bool BeginLoad();
    // A load under way: its rows are still arriving.
    bool IsLoading() const { return m_pArriving != nullptr; }
    // Waits for a load under way to end (loadFinished comes before this returns).
    void WaitForLoad();
    // Rows of the display from the top that may be read: all of them unless a load is under way.
    int RowsReady() const;
    // How far a load under way is, per mille (1000 when none is).
    int LoadPermille() const;
    // The file ended early: the picture holds what it had, the rest in the placeholder grey
    // (saving writes that grey for good).
    bool IsCutShort() const { return m_bCutShort; }
    // Recently shown pictures to take a page from instead of decoding it, and to leave the
    // picture in when the page goes unchanged (null: none). Its owner outlives the page.
    void SetCache(CPageCache* pCache) { m_pCache = pCache; }
    // Text box count 0, selection empty, ClearShapes.
    void ResetAnnotations();
    // Destroys every shape and history entry and nulls both history positions.
    void ClearShapes();
    // Renders the page (cut-out with the visible shapes) and writes it over m_strPath through a
    // temporary file, so a refused write keeps the old one.
    bool SavePicture();
    // Writes the page as SavePicture would to another path; m_strPath and m_bSaved stay.
    bool SavePictureAs(const QString& strPath);
    // "bmp" 1, "jpg"/"jpeg" 3, "gif" 2, "pdf" 256, else 0 (no dot, any case).
    static int FormatFromExtension(const QString& strExt);

    // View states and the display picture.
    const VIEWSTATE& CurrentState() const;
    // The view rectangle of a state: rcCut at nCutZoom, else rcView.
    static QRect StateViewRect(const VIEWSTATE& state);
    // Size of the current view rectangle: the extent shapes and points must stay inside.
    QSize Extent() const;
    // The current state at a new percent (not clamped here): its view rectangle is rcCut
    // rescaled from nCutZoom.
    void ApplyZoom(int nNewZoom);
    // One cut-out step back or forward (F5, F6, undo and redo of a cut-out).
    void StepBack();
    void StepForward();
    // Pushes the view state that shows rcCut (logical, inside the extent) of the current one;
    // records it. False for an empty rectangle.
    bool PushCutout(const QRect& rcCut);
    // Shows a state above the current one, as a cut-out does, but records nothing.
    void PushViewState(const VIEWSTATE& state);
    // Index of the state shown, of the highest one a step forward reaches, and a state by index
    // (clamped to those held).
    int ViewState() const { return m_nViewState; }
    const VIEWSTATE& State(int nState) const;
    // The last cut-out asked for (logical, as the user drew it).
    QRect LastCutout() const { return m_rcCutout; }
    // Undo and redo of a range erase: lifted pixels are dropped and the selection cleared first.
    void BitmapBack(CEraseItem& item);
    void BitmapForward(CEraseItem& item);
    // Cuts rc out of the source picture into the output picture (dropping lifted range pixels
    // into the display first).
    bool CropPicture(const QImage& source, std::unique_ptr<QImage>& pOutput, const QRect& rc);

    // Between logical view coordinates of the current state (its cut-out's corner at (0, 0),
    // scaled by its zoom) and picture pixels of the display picture, where shapes are kept.
    QPoint ViewToPicture(const QPoint& ptLogical) const;
    // The view rectangle covering a picture rectangle (rounded outward).
    QRect PictureToView(const QRect& rcPicture) const;
    // View units per picture pixel of the current state (its zoom / 100).
    double ViewScale() const;
    // Maps a painter set for logical view coordinates to picture coordinates.
    void ViewToPictureTransform(QPainter& dc) const;

    // Range selection (CSBImageRange.cpp). Display-picture pixels under a logical rectangle of
    // the current view state, as it is shown at its zoom (not clipped).
    QRect MapToPicture(const QRect& rcLogical) const;
    // The selection's pixels on the display, clipped to the cut-out.
    QRect SelectionPicture() const;
    // Where lifted pixels land on the display when dropped now (not clipped).
    QRect LiftedTarget() const;
    // Keeps the display's pixels of rc in the erase entry within the picture's budget; false
    // (and the message shown) when they do not fit.
    bool KeepPixels(CEraseItem& item, const QRect& rc);
    // The range selection; its rectangle is logical (current view state).
    const CSelectionRect& Selection() const { return m_selection; }
    // Places, moves or resizes the selection (lifted pixels go with it); tells listeners.
    void SetSelectionRect(const QRect& rcLogical);
    void ClearSelection();
    // Paints lifted pixels into the display where the selection shows them.
    void DropLifted();
    // Lifted pixels are dropped and the selection cleared (before the view state changes).
    void SettleSelection();
    // Lifts the selection's pixels and erases where they were; on no memory shows the message,
    // lifts and erases nothing and returns false.
    bool LiftAndErase();
    // Fills the erased area (the lifted one, else the selection's) with white and records it.
    bool EraseArea();
    // The range tool's erase: EraseArea, modified, selection cleared (lifted pixels discarded).
    void EraseRange();
    // The selection as the page shows it (picture pixels at full resolution, lifted pixels and
    // shapes over them); null without a selection.
    QImage RangeImage() const;

    // A new shape, held by the page as a draft until it is placed (not yet in m_shapes).
    CStroke* NewStroke(int nPenKind);
    CArrow* NewArrow();
    CTextBox* NewTextBox();
    void SetTextBoxesMovable(int bMovable);
    // A finished shape joins the drawing order with its placing history entry.
    void PlaceShape(CShape* pShape);
    // A shape begun but not finished (a click that drew nothing) is destroyed.
    void DiscardShape(CShape* pShape);
    // A shape was moved or resized from its old frame (arrows: and direction): recorded.
    void ShapeMoved(CShape* pShape, const QRect& rcOld, int nOldDirection);
    // Changes a shape (a draft being drawn or a placed one) by edit and tells listeners the area
    // it covered before and covers now.
    void EditShape(CShape* pShape, const std::function<void()>& edit);
    // Selects or deselects a shape and tells listeners when that changes.
    void SelectShape(CShape* pShape, int bSelected);
    // Clears the selection of every shape and tells listeners the area it changed.
    void DeselectAll();
    // The shape whose area holds the logical point, topmost last in drawing order first.
    CShape* ShapeAt(const QPoint& pt) const;
    bool HasVisibleShapes() const;

    // The tool (TOOL_NONE..TOOL_RANGE) and annotation (1) or cut-out (0) mode; both tell
    // listeners when they change.
    void SetTool(int nTool);
    void SetAnnotate(int bAnnotate);
    int Tool() const { return m_nTool; }
    int Annotate() const { return m_bAnnotate; }
    // The zoom of the view state shown (percent); tells listeners when it changes.
    void SetZoom(int nZoom);
    int Zoom() const { return m_nZoom; }

    // Edit history: every entry in recording order (undone ones too), and the entries the next
    // undo and redo take (null: none).
    const std::list<std::unique_ptr<HISITEM>>& History() const { return m_history; }
    POSITION UndoPosition() const { return m_posUndo; }
    POSITION RedoPosition() const { return m_posRedo; }
    void Undo();
    void Redo();
    void DeleteSelected();

    // Tells listeners that an area changed (picture coordinates; empty means everything).
    void Changed(const QRect& rc = QRect()) { emit areaChanged(rc); }
    // Tells listeners that pixels of the display picture are about to be written; the
    // DisplayChanged that follows says where.
    void DisplayChanging() { emit displayChanging(); }
    // Tells listeners that pixels of the display picture changed (display coordinates).
    void DisplayChanged(const QRect& rcDisplay) {
        ++m_nDisplayGeneration;
        emit displayChanged(rcDisplay);
        emit areaChanged(QRect());
    }
    // A change made by a tool or an editor: a new shape's first report, or a change the edit
    // history does not hold (then undo cannot lead back to the saved page).
    void SetModified();
    // The page is as it was loaded or last saved: nothing changed since, or undo and redo led
    // back there. False after a change the history does not hold, until the next save.
    bool IsAtSavedState() const;
    // A change the history does not hold (typing in a text box): the page can no longer get
    // back to its saved state by undo and redo.
    void ChangedOutsideHistory();

    // The file the page is loaded from and saved to.
    const QString& Path() const { return m_strPath; }
    void SetPath(const QString& strPath) { m_strPath = strPath; }
    // The picture is whole and loaded; the display is prepared (also while rows arrive); the
    // page was loaded or saved whole at least once.
    int IsLoaded() const { return m_bLoaded; }
    int IsReady() const { return m_bReady; }
    int IsSaved() const { return m_bSaved; }
    // Every placed shape, in drawing order (later ones on top), hidden ones too.
    const std::list<std::unique_ptr<CShape>>& Shapes() const { return m_shapes; }
    // The placed shapes of one kind, in drawing order.
    std::vector<CStroke*> Strokes() const { return ShapesOfKind<CStroke>(SHAPE_STROKE); }
    std::vector<CArrow*> Arrows() const { return ShapesOfKind<CArrow>(SHAPE_ARROW); }
    std::vector<CTextBox*> TextBoxes() const { return ShapesOfKind<CTextBox>(SHAPE_TEXTBOX); }
    // Text boxes placed since the annotations were reset: each is numbered as it is placed.
    int TextBoxCount() const { return m_nTextBoxCount; }

    // The picture as loaded (null until it is whole, and when refused).
    const QImage* Picture() const { return m_pPicture.get(); }
    // The display picture (see m_pDisplay); null before a load and when refused.
    const QImage* Display() const { return m_pDisplay; }
    // Paints on the display picture in display coordinates and reports rcDisplay changed. The
    // history does not hold it and the page is not marked: SetModified is the caller's.
    void PaintOnDisplay(const QRect& rcDisplay, const std::function<void(QPainter&)>& paint);
    // Counts up whenever the display's pixels change or the display is replaced: what is made
    // from the display knows by it whether it is still current.
    quint64 DisplayGeneration() const { return m_nDisplayGeneration; }
    // Pixels kept by the erase entries of the history, and the most they may hold: past it an
    // erase is refused with the message instead of taking the machine's memory.
    qint64 KeptBytes() const { return m_nKeptBytes; }
    static qint64 KeptLimit() { return s_nKeptLimit; }
    static void SetKeptLimit(qint64 nBytes) { s_nKeptLimit = nBytes; }

private:
    template <class T> std::vector<T*> ShapesOfKind(int nKind) const {
        std::vector<T*> shapes;
        for (const auto& pShape : m_shapes)
            if (pShape->Kind() == nKind)
                shapes.push_back(static_cast<T*>(pShape.get()));
        return shapes;
    }

    // Shapes begun by a tool and not placed yet.
    std::vector<std::unique_ptr<CShape>> m_drafts;

signals:
    // Pixels of the page changed in rc (picture coordinates); an empty rectangle means all of it.
    void areaChanged(const QRect& rc);
    // Pixels of the display picture changed in rcDisplay (display coordinates): range erases,
    // drops, and their undo and redo. Anything made from the display must be remade there.
    void displayChanged(const QRect& rcDisplay);
    // Pixels of the display picture are about to be written (displayChanged follows): whatever
    // reads them on another thread stops reading until then.
    void displayChanging();
    // The picture or its annotations changed (the document's modified flag).
    void modified();
    // Everything shown is gone: no picture, no states (before a load).
    void pictureReset();
    // The display's pixels are about to be freed (before a load and when the page goes):
    // whoever reads them must stop first.
    void displayReleasing();
    // The display picture is ready; its size.
    void displayPrepared(const QSize& size);
    // The shown size is the picture's again (after a load or an empty path).
    void extentTaken();
    // The current view state or its zoom changed: extent and scroll sizes follow.
    void extentChanged();
    // Every shape is about to go: drag state that points at shapes must be dropped.
    void shapesCleared();
    // The range selection was placed, moved, resized or cleared; rcLogical (view coordinates,
    // frame handles not included) covers it before and after.
    void selectionChanged(const QRect& rcLogical);
    // The tool or the mode changed.
    void toolChanged(int nTool);
    void annotateChanged(int bAnnotate);
    void zoomChanged(int nZoom);
    // A load began: the display has its final size, its rows are still to come.
    void loadStarted();
    // Display rows nFrom up to nTo (exclusive) arrived.
    void rowsArrived(int nFrom, int nTo);
    // A load under way went on (LoadPermille), with or without new rows.
    void loadProgressed();
    // The load ended: the picture is loaded (whole, or IsCutShort()), or (bOk false) it turned
    // out bad and the page is empty again.
    void loadFinished(bool bOk);
    // Something the user asked for failed; the text says why (Japanese, for the user). The
    // page shows no message itself: whoever shows the page does.
    void errorOccurred(const QString& strMessage);

private:
    QString m_strPath;
    int m_bLoaded = 0;
    int m_bReady = 0;
    int m_bSaved = 0;
    // Every placed shape, in drawing order (later ones on top), and their only owner. Deleted
    // and undone shapes stay in it, hidden, so history entries may point at any of them.
    std::list<std::unique_ptr<CShape>> m_shapes;

    // A new entry after the current one (entries undone before it stay in the list).
    void Record(std::unique_ptr<HISITEM> pItem);

    std::list<std::unique_ptr<HISITEM>> m_history;
    POSITION m_posUndo = nullptr;
    POSITION m_posRedo = nullptr;
    qint64 m_nKeptBytes = 0;
    static qint64 s_nKeptLimit;
    int m_nTextBoxCount = 0;

    CSelectionRect m_selection;
    std::unique_ptr<QImage> m_pPicture;
    // The display picture at 100 % on which range edits are made: the loaded picture's own
    // pixels (32 bits), since a second copy of a tall page would double the memory. Range edits
    // keep in their history entries what they changed. Nobody else may hold a shared copy of it
    // for long: a write would then copy the whole page.
    QImage* m_pDisplay = nullptr;

    std::vector<VIEWSTATE> m_states = std::vector<VIEWSTATE>(VIEWSTATE_COUNT);
    int m_nViewState = 0;
    int m_nPrevViewState = 0;
    int m_nTopState = 0;
    QRect m_rcCutout; // last cut-out rectangle, logical
    // The state shown, to change (its zoom).
    VIEWSTATE& ShownState();
    // Puts a state above the current one and shows it (no signal).
    void PutState(const VIEWSTATE& state);

    int m_nTool = TOOL_NONE;
    int m_bAnnotate = 1;
    int m_nZoom = 100;

    // Entries of the history applied now (up to and including m_posUndo).
    int AppliedCount() const;

    // History entries applied when the page was saved; -1 when the history can no longer lead
    // back there (a new entry was recorded on a state before it).
    int m_nSavedCount = 0;
    bool m_bUnrecorded = false;
    // A shape was begun and its placing entry is still to come: its first report is recorded.
    bool m_bPlacing = false;

    void ResetState();
    // The saved state is the current one now (after a load or a save).
    void MarkSaved();
    bool PrepareDisplay();
    // The end of a load in bands.
    void FinishLoad(bool bOk, const QString& strError);
    // A load under way stops (nothing more is written) and its picture goes.
    void StopLoad();
    // Leaves the picture to the cache when it is still exactly what the file holds.
    void LeavePictureToCache();

    // The picture whose rows are arriving (the display meanwhile); it becomes m_pPicture when
    // whole.
    std::unique_ptr<QImage> m_pArriving;
    std::unique_ptr<CPageLoader> m_pLoader;
    int m_nRowsShown = 0; // rows reported by rowsArrived so far
    bool m_bCutShort = false;
    // Whether failures of a load are the caller's to tell (LoadPicture returns them).
    bool m_bQuietFailure = false;
    CPageCache* m_pCache = nullptr;
    // The file as it was read, and the display generation while the picture is still that.
    CPageCache::Stamp m_stamp;
    quint64 m_nPristineGeneration = 0;
    bool m_bPristine = false;

    quint64 m_nDisplayGeneration = 0;
};
