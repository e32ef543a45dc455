#pragma once

// How the whole-page picture of the open scrap is printed: seven integers, held by the document
// and reset to these defaults whenever a scrap is opened (never stored on disk).
struct PrintSettings {
    int ColorMode = 0;          // 0 colour, 1 monochrome
    int Orientation = 0;        // 0 portrait, 1 landscape
    int FitMode = 0;            // 0 one sheet, 1 paper width, 2 page count, 3 scale
    int ScalePercent = 100;     // 20..400 when FitMode is 3
    int PageCount = 1;          // 1..10000 when FitMode is 2
    int AutoColumnsOnePage = 0; // automatic columns with FitMode 0
    int AutoColumnsPages = 0;   // automatic columns with FitMode 2
};
