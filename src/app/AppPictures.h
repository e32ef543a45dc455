#pragma once

#include <QIcon>
#include <QPixmap>

// The main window's own pictures, compiled in as resources. All carry real alpha (no colour key).
// The tool bar strips also come drawn at twice the resolution (<name>@2x.png) for 2x screens.
//
//   :/app/toolbar_normal.png, :/app/toolbar_hot.png   main tool bar strips, 31 images of 20 x 20
//   :/app/find.png                                      search tool bar's find button, 22 x 21
//   :/app/status_position.png, status_range.png, status_size.png   status pane icons, 16 x 16
//   :/app/menu_<32821..32828>.png                       pen pictures of the pen drop-down, 18 x 18
//   :/doc/tab_<0..3>_<normal|pressed|hover|disabled>.png  tab buttons 全体, コピー, テキスト, 画像,
//                                                       96 x 30; :/doc/tab_mask.png their shape
//                                                       (white outside the button, black inside)
enum : int {
    TOOLBAR_IMAGE_COUNT = 31,
    TOOLBAR_IMAGE_SIZE = 20,
    // Images of the main tool bar strip.
    IMG_SAVE = 0,
    IMG_CUTOUT = 1,
    IMG_UNDO = 2,
    IMG_REDO = 3,
    IMG_OPEN_PAGE = 6,
    IMG_ZOOM_IN = 7,
    IMG_ZOOM_OUT = 8,
    IMG_PRINT = 9,
    IMG_PRINT_SETTINGS = 10,
    IMG_PRINT_PREVIEW = 11,
    IMG_PICTURE_DISPLAY = 12,
    IMG_RANGE_SELECT = 16,
    IMG_RANGE_COPY = 17,
    IMG_EXPORT_PDF = 18,
    IMG_SHAPE_SELECT = 19,
    IMG_ARROW = 21,
    IMG_TEXTBOX = 22,
    IMG_PEN_FIRST = 23, // 23..30: the eight pens in the order of commands 32821..32828
};

// One 20 x 20 image of the main tool bar strip (bHot: the picture shown under the mouse); with
// nScale 2 the same image from the 2x strip, 40 x 40 pixels at device pixel ratio 2. An index
// outside 0..30, or a scale without its strip, gives an empty pixmap.
QPixmap ToolbarImage(int nImage, bool bHot = false, int nScale = 1);
// The normal image with the hot one as the icon's Active mode, for a QToolButton's auto-raise;
// both at 1x and 2x, so that a 2x screen shows the finer pictures.
// With bHalo each picture gets a light halo from the palette (a dark tool bar).
QIcon ToolbarIcon(int nImage, bool bHalo = false, const QPalette* pPalette = nullptr);
