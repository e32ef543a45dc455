#pragma once

// Command, control and resource numbers shared by the menus, tool bars and views.
enum : int {
    // File
    ID_FILE_SAVE = 57603,
    ID_FILE_EXPORT_PICTURE = 32808,
    ID_FILE_EXPORT_PDF = 32810,
    ID_FILE_PDF_SETTINGS = 32800,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_PRINT_SETTINGS = 32802,
    ID_FILE_PRINT_SETUP = 57606,
    ID_OPEN_PAGE_ADDRESS = 32840,
    ID_APP_EXIT = 57665,
    // Edit, whole-page tabs
    ID_CUTOUT = 32797,
    ID_RANGE_SELECT = 32773,
    ID_RANGE_COPY = 32776,
    ID_RANGE_ERASE = 32858,
    ID_SHAPE_UNDO = 32784,
    ID_SHAPE_REDO = 32785,
    ID_SHAPE_DELETE = 32788,
    ID_FULLTEXT_SEARCH = 32855,
    ID_COPYTAB_CREATE = 32799,
    ID_COPYTAB_DELETE = 32803,
    ID_TREE_MOVE_UP = 32846,
    ID_TREE_MOVE_DOWN = 32847,
    // Tools
    ID_TOOL_SELECT = 32778,
    ID_TOOL_PEN = 32779,
    ID_PEN_FIRST = 32821, // 32821..32828: the eight pen kinds
    ID_PEN_BLACK_THIN = 32821,
    ID_PEN_BLACK_THICK = 32822,
    ID_PEN_RED_THIN = 32823,
    ID_PEN_YELLOW = 32824,
    ID_PEN_GREEN = 32825,
    ID_PEN_BLUE = 32826,
    ID_PEN_PINK = 32827,
    ID_PEN_ERASER = 32828,
    ID_PEN_LAST = 32828,
    ID_TOOL_ARROW = 32781,
    ID_TOOL_TEXTBOX = 32783,
    // View
    ID_ZOOM_IN = 32790,
    ID_ZOOM_OUT = 32791,
    ID_ZOOM_FIT = 32792,
    ID_ZOOM_100 = 32794,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_TREE_EXPAND_ALL = 32850,
    ID_TREE_COLLAPSE_ALL = 32851,
    // Help
    ID_HELP_FINDER = 57667,
    ID_APP_ABOUT = 57664,
    ID_HOME_PAGE = 32852,
    // Edit, text tab
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_EDIT_FIND = 32834,
    ID_EDIT_FIND_NEXT = 32835,
    ID_EDIT_FIND_NEXT_SEL = 32836, // Ctrl+F3
    ID_EDIT_FIND_PREV = 32837,     // Shift+F3
    ID_EDIT_CUT = 57635,
    ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_SELECT_ALL = 57642,
    ID_TEXT_COPY_CLIPBOARD = 205, // the text view's context menu
    // Images tab
    ID_IMAGES_COPY = 32829,
    ID_IMAGES_TO_DESKTOP = 32849,
    ID_IMAGES_THUMBNAILS = 32796,
    ID_IMAGES_PHOTO = 32798,
    ID_IMAGES_DETAILS = 59411,
    ID_IMAGES_HIDE_GIF = 32832,
    ID_PICTURE_DISPLAY = 32814,
    // Panes
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    // Controls
    IDC_ZOOM_BOX = 32811,
    IDC_SEARCH_PLACEHOLDER = 32830,
    IDC_SEARCH_BOX = 32833,
    IDC_SEARCH_TOOLBAR = 32839,
    IDC_MAIN_TOOLBAR = 59392,
    IDC_STATUS_BAR = 59393,
    ID_INDICATOR_FIRST = 59143, // 59143..59145: status panes
    // Menus
    IDR_MENU_PAGE = 128,
    IDR_MENU_PICTURE_DISPLAY = 134,
    IDR_MENU_TEXT = 136,
    IDR_MENU_IMAGES = 138,
    IDR_MENU_TREE = 144,
};

// --- Document, main frame and tab strip (added by the main-frame work) ---
enum : int {
    ID_VIEW_STEP_BACK = 32771, // "元に戻ります": one cut-out step back (F5 on the page view)
    ID_VIEW_STEP_FORWARD = 32772, // "やり直します": one cut-out step forward (F6 on the page view)
    IDC_TAB_ALL = 1016,           // tab strip buttons 全体, コピー, テキスト, 画像
    IDC_TAB_COPY = 1044,
    IDC_TAB_TEXT = 1018,
    IDC_TAB_IMAGES = 1020,
};

// 表示: the tabs from the keyboard.
enum : int {
    ID_VIEW_TAB_ALL = 32870, // 32870..32873: show tab 0..3
    ID_VIEW_TAB_COPY = 32871,
    ID_VIEW_TAB_TEXT = 32872,
    ID_VIEW_TAB_IMAGES = 32873,
    ID_VIEW_NEXT_TAB = 32874, // Ctrl+Tab, Ctrl+PgDown
    ID_VIEW_PREV_TAB = 32875, // Ctrl+Shift+Tab, Ctrl+PgUp
};

// Commands 32821..32828 choose the pen kind 0..7.
inline int PenKindFromCommand(int nID) {
    return nID - ID_PEN_FIRST;
}

// Folder tree: its context menu 144 and the left pane's three buttons.
enum : int {
    ID_TREE_NEW_FOLDER = 207,
    ID_TREE_DELETE = 208,
    ID_TREE_RENAME = 209,
    ID_TREE_SORT_DATE_ASC = 32804,
    ID_TREE_SORT_DATE_DESC = 32805,
    ID_TREE_SORT_NAME = 32806,
    ID_TREE_REFRESH = 32815,
    ID_TREE_MENU_EXPAND_ALL = 32841,
    ID_TREE_MENU_COLLAPSE_ALL = 32842,
    ID_TREE_UNDO_ORDER = 32845,
    IDC_FOLDER_TREE = 1011,
};

// ファイル > Webページを取り込む...
enum : int {
    ID_FILE_CAPTURE_PAGE = 32859,
};

// 編集 > すべて検索: every hit of the full-text search in a list.
enum : int {
    ID_FULLTEXT_FIND_ALL = 32890,
};
