/*
 * Keeps the display pixels an erase will change, as patches, and swaps them with the display. The
 * same bytes hold the old pixels while the erase is applied and the erased ones while it is
 * undone. Undo and Redo pass the item to the image's BitmapBack and BitmapForward.
 */
#include "page/CEraseItem.h"

#include "page/CSBImage.h"

#include <algorithm>

bool CEraseItem::Keep(const QImage& display, const QRect& rc) {
    // A rectangle wholly off the display keeps nothing but still counts as success; only a failed
    // copy reports false.
    const QRect rcInside = rc & display.rect();
    if (rcInside.isEmpty())
        return true;
    QImage pixels = display.copy(rcInside);
    if (pixels.isNull())
        return false;
    m_patches.push_back(PATCH{rcInside, std::move(pixels)});
    return true;
}

QImage CEraseItem::FirstKept() const {
    return m_patches.empty() ? QImage() : m_patches.front().pixels;
}

QRect CEraseItem::Swap(QImage& display, bool bUndo) {
    QRect rcAll;
    const auto swapOne = [&display, &rcAll](PATCH& patch) {
        // Four bytes per pixel, so a patch 10 wide swaps 40 bytes a row; only 32-bit displays get
        // this far.
        const int nBytes = patch.rc.width() * 4;
        for (int y = 0; y < patch.rc.height(); ++y) {
            uchar* pDisplay = display.scanLine(patch.rc.top() + y) + patch.rc.left() * 4;
            uchar* pKept = patch.pixels.scanLine(y);
            std::swap_ranges(pDisplay, pDisplay + nBytes, pKept);
        }
        rcAll |= patch.rc;
    };
    if (display.depth() != 32)
        return rcAll;
    if (bUndo)
        std::for_each(m_patches.rbegin(), m_patches.rend(), swapOne);
    else
        std::for_each(m_patches.begin(), m_patches.end(), swapOne);
    return rcAll;
}

qint64 CEraseItem::KeptBytes() const {
    qint64 nBytes = 0;
    for (const PATCH& patch : m_patches)
        nBytes += patch.pixels.sizeInBytes();
    return nBytes;
}

void CEraseItem::Undo(CSBImage& image) {
    image.BitmapBack(*this);
}

void CEraseItem::Redo(CSBImage& image) {
    image.BitmapForward(*this);
}
