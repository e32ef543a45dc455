#pragma once

// How the images tab shows a scrap, kept per scrap in "ImageView.ini". The document owns these
// values; the images view reads and writes them through a pointer, so it needs nothing of the
// document itself.
struct ImageViewSettings {
    int ViewMode = 0; // 0 thumbnails, 1 photo, 2 detail; other values show nothing
    bool IsShowGif = true;
};
