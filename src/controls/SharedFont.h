#pragma once

#include <QFont>

// The shared UI font (height 18 px): the zoom box, the search box, the whole-page view and the
// text boxes use it. "ＭＳ ゴシック" first, then the Japanese Gothic faces found on Linux.
const QFont& GetSharedUiFont();
// Puts Japanese Gothic faces and a face covering Chinese, Japanese and Korean alike after the
// application font's own, so that folder names and messages in any of them never show as boxes.
void UseCjkFallbackFonts();
