#pragma once

#include "page/CArrow.h"
#include "page/CSelectionRect.h"
#include "page/CStroke.h"
#include "page/CTextBox.h"
#include "page/PageTypes.h"

#include <QImage>
#include <QString>
#include <list>
#include <memory>

class CAllView;

// One whole-page picture of the open scrap ("Main.jpg" or "Main_copy.jpg") with its shapes,
// tool state, range selection, view-state index, zoom and edit history. The document owns it
// and pairs it with one CAllView (m_pView here, m_pImage there) right after construction.
class CSBImage {
public:
    // A history position: the entry itself; null means none.
    using POSITION = HISITEM*;

    CSBImage();
    virtual ~CSBImage();
    CSBImage(const CSBImage&) = delete;
    CSBImage& operator=(const CSBImage&) = delete;

    // Loads m_strPath (".jpg" or ".bmp", extension compared in lower case) and lets the view
    // prepare its display. An empty path succeeds with no picture shown.
    bool LoadPicture();
    // Text box count 0, selection empty, ClearShapes.
    void ResetAnnotations();
    // Destroys every shape and history entry and nulls both history positions.
    void ClearShapes();
    // Renders the visible shapes into the display picture, cuts it to the current cut-out and
    // writes it over m_strPath (through a temporary file, so a refused write keeps the old one).
    bool SavePicture();
    // "bmp" 1, "jpg"/"jpeg" 3, "gif" 2, "pdf" 256, else 0 (no dot, any case).
    static int FormatFromExtension(const QString& strExt);

    // New shapes are appended to their kind list only (not to m_shapes).
    CStroke* NewStroke();
    CArrow* NewArrow();
    CTextBox* NewTextBox();
    void SetTextBoxesMovable(int bMovable);

    // Edit history.
    void Record(int nType, void* pShape, int nAction);
    void ApplyHistoryItem(POSITION pos, bool bUndo);
    void Undo();
    void Redo();
    void DeleteSelected();

    // Cuts rc out of the source picture into the output picture (dropping lifted range pixels
    // into the display first). The device context of the original is not needed here.
    bool CropPicture(const QImage& source, std::unique_ptr<QImage>& pOutput, const QRect& rc);

    QString m_strPath;
    CAllView* m_pView = nullptr;
    CSelectionRect m_selection;
    int m_bAnnotate = 1;
    int m_nViewState = 0;
    int m_nPrevViewState = 0;
    int m_nZoom = 100;
    std::unique_ptr<QImage> m_pPicture;
    int m_bLoaded = 0;
    int m_bReady = 0;
    int m_bSaved = 0;
    int m_nTool = TOOL_NONE;
    std::list<std::unique_ptr<SHAPE>> m_shapes;
    std::list<std::unique_ptr<CStroke>> m_strokes;
    std::list<std::unique_ptr<CArrow>> m_arrows;
    std::list<std::unique_ptr<CTextBox>> m_textBoxes;
    std::list<std::unique_ptr<HISITEM>> m_history;
    int m_nTextBoxCount = 0;
    POSITION m_posUndo = nullptr;
    POSITION m_posRedo = nullptr;
};
