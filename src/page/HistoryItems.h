#pragma once

#include "page/PageTypes.h"

// The small history entries: a shape placed or deleted, and a cut-out step. A range erase keeps
// pixels and has a file of its own (CEraseItem).

// A shape placed (HIS_PLACE) or deleted (HIS_DELETE): undo and redo hide or show it.
class CShapeItem : public HISITEM {
public:
    CShapeItem(int nTypeOf, CShape* pShapeOf, int nActionOf)
        : HISITEM(nTypeOf, pShapeOf, nActionOf) {}
    void Undo(CSBImage& image) override;
    void Redo(CSBImage& image) override;

private:
    void Show(CSBImage& image, bool bShown);
};

// A shape moved or resized (HIS_MOVE): undo and redo put its frame (and an arrow's direction)
// back and forth.
class CMoveItem : public HISITEM {
public:
    CMoveItem(CShape* pShapeOf, const QRect& rcOld, int nOldDirection, const QRect& rcNew,
              int nNewDirection);
    void Undo(CSBImage& image) override;
    void Redo(CSBImage& image) override;

private:
    QRect m_rcOld, m_rcNew;
    int m_nOldDirection, m_nNewDirection;

    void Put(CSBImage& image, const QRect& rc, int nDirection);
};

// A cut-out (HIS_CUTOUT): undo and redo step through the view states like F5 and F6.
class CCutoutItem : public HISITEM {
public:
    CCutoutItem() : HISITEM(SHAPE_STROKE, nullptr, HIS_CUTOUT) {}
    void Undo(CSBImage& image) override;
    void Redo(CSBImage& image) override;
};
