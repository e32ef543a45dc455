#pragma once

#include <QCursor>

// The page view's own cursors, drawn at run time: the draw cursor and the four resize cursors.
enum PageCursorKind {
    PAGE_CURSOR_DRAW,      // arrow and text-box tools, range tool, cut-out mode
    PAGE_CURSOR_SIZE_WE,   // left/right handle
    PAGE_CURSOR_SIZE_NS,   // top/bottom handle
    PAGE_CURSOR_SIZE_NESW, // top-right/bottom-left handle
    PAGE_CURSOR_SIZE_NWSE, // top-left/bottom-right handle
};

QCursor MakePageCursor(PageCursorKind kind);
