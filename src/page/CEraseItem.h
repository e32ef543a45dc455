#pragma once

#include "page/PageTypes.h"

#include <QImage>
#include <QRect>
#include <vector>

// A range erase (HIS_ERASE) with the drops of the pixels it lifted: it keeps, for each rectangle
// of the display picture it changed, only the pixels that are not on the display now (the old
// ones while the erase is applied, the erased ones while it is undone). Undo and redo swap them
// with the display, so an erase costs its own rectangle and never a copy of the page.
class CEraseItem : public HISITEM {
public:
    CEraseItem() : HISITEM(SHAPE_STROKE, nullptr, HIS_ERASE) {}

    // Keeps the display's pixels of rc (display coordinates) before they change; false when
    // there is no memory for them. The first rectangle kept is the erased one.
    bool Keep(const QImage& display, const QRect& rc);
    // The pixels kept first (the erased area as it was), shared, not copied.
    QImage FirstKept() const;
    // Swaps the kept pixels with the display's: last kept first when undoing, in keeping order
    // when redoing, so overlapping rectangles come back in the right order. Returns the area.
    QRect Swap(QImage& display, bool bUndo);
    // Whether the erase is on the display now (undo of an undone erase changes nothing).
    bool IsApplied() const { return m_bApplied; }
    void SetApplied(bool bApplied) { m_bApplied = bApplied; }
    // Bytes of pixels held.
    qint64 KeptBytes() const;

    void Undo(CSBImage& image) override;
    void Redo(CSBImage& image) override;

private:
    struct PATCH {
        QRect rc;
        QImage pixels;
    };
    std::vector<PATCH> m_patches;
    bool m_bApplied = true;
};
