#pragma once

#include <QColor>
#include <QPixmap>

class QPalette;

// The program's pictures are drawn for a light window colour. With a dark palette (window darker
// than its text) the custom-painted parts take their colours from the palette instead; with a
// light one they keep the colours they were drawn with.

// True when the palette's window colour is darker than its window text.
bool IsDarkPalette(const QPalette& palette);

// The grey band behind the tab and tree buttons: RGB(128, 128, 128), or the palette's dark
// shade in a dark palette.
QColor BandColour(const QPalette& palette);

// A button picture redrawn for a dark palette: its grey pixels are mapped from light
// to dark onto the palette's button and button-text colours, so the plate turns dark and the
// caption light; coloured pixels (icons) keep their colour. bAccent tints the plate with the
// highlight colour (hover, current tab). Alpha is kept.
QPixmap DarkButtonPicture(const QPixmap& picture, const QPalette& palette, bool bAccent);

// A tool-bar picture with a thin halo in the palette's button-text colour, so dark shapes (the
// black pen) stay visible on a dark tool bar.
QPixmap HaloPicture(const QPixmap& picture, const QPalette& palette);
