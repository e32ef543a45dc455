// The edit history of a page picture and the steps it takes through view states and erases.
#include "page/CEraseItem.h"
#include "page/CSBImage.h"
#include "page/HistoryItems.h"

void CShapeItem::Show(CSBImage& image, bool bShown) {
    CShape* pShape = Shape();
    if (!pShape)
        return;
    // A shape brought back comes back unselected, as it was drawn.
    pShape->SetSelected(0);
    pShape->SetVisible(bShown ? 1 : 0);
    image.Changed(pShape->PaintBounds());
}

void CShapeItem::Undo(CSBImage& image) {
    Show(image, Action() == HIS_DELETE);
}

void CShapeItem::Redo(CSBImage& image) {
    Show(image, Action() == HIS_PLACE);
}

CMoveItem::CMoveItem(CShape* pShapeOf, const QRect& rcOld, int nOldDirection, const QRect& rcNew,
                     int nNewDirection)
    : HISITEM(pShapeOf->Kind(), pShapeOf, HIS_MOVE), m_rcOld(rcOld), m_rcNew(rcNew),
      m_nOldDirection(nOldDirection), m_nNewDirection(nNewDirection) {}

void CMoveItem::Put(CSBImage& image, const QRect& rc, int nDirection) {
    CShape* pShape = Shape();
    const QRect rcBefore = pShape->PaintBounds();
    pShape->SetFrame(rc);
    if (Type() == SHAPE_ARROW)
        static_cast<CArrow*>(pShape)->SetDirection(nDirection);
    image.Changed(rcBefore | pShape->PaintBounds());
}

void CMoveItem::Undo(CSBImage& image) {
    Put(image, m_rcOld, m_nOldDirection);
}

void CMoveItem::Redo(CSBImage& image) {
    Put(image, m_rcNew, m_nNewDirection);
}

void CCutoutItem::Undo(CSBImage& image) {
    image.StepBack();
}

void CCutoutItem::Redo(CSBImage& image) {
    image.StepForward();
}

void CSBImage::Record(std::unique_ptr<HISITEM> pItem) {
    // Entries undone before stay in the list: later steps pass over them like any other.
    // Recorded on a state before the saved one, the saved page cannot be stepped back to.
    if (m_nSavedCount >= 0 && AppliedCount() < m_nSavedCount)
        m_nSavedCount = -1;
    m_bPlacing = false;
    m_history.push_back(std::move(pItem));
    m_posUndo = m_history.back().get();
    m_posRedo = nullptr;
}

void CSBImage::Undo() {
    POSITION pos = m_posUndo;
    if (!pos)
        return;
    pos->Undo(*this);
    m_posRedo = pos;
    auto it = m_history.begin();
    while (it != m_history.end() && it->get() != pos)
        ++it;
    m_posUndo = (it == m_history.begin() || it == m_history.end()) ? nullptr : std::prev(it)->get();
    if (!m_posUndo)
        m_posRedo = m_history.front().get();
    Changed();
    emit modified();
}

void CSBImage::Redo() {
    POSITION pos = m_posRedo;
    if (!pos)
        return;
    pos->Redo(*this);
    m_posUndo = pos;
    auto it = m_history.begin();
    while (it != m_history.end() && it->get() != pos)
        ++it;
    auto next = (it == m_history.end()) ? it : std::next(it);
    m_posRedo = (next == m_history.end()) ? nullptr : next->get();
    if (!m_posRedo)
        m_posUndo = m_history.back().get();
    Changed();
    emit modified();
}

void CSBImage::DeleteSelected() {
    bool bAny = false;
    for (const auto& pEntry : m_shapes) {
        CShape* pShape = pEntry.get();
        if (!pShape->IsSelected())
            continue;
        Record(std::make_unique<CShapeItem>(pShape->Kind(), pShape, HIS_DELETE));
        pShape->SetVisible(0);
        Changed(pShape->PaintBounds());
        bAny = true;
    }
    // A deletion is a change to save like any other: the file still shows the shape.
    if (bAny)
        emit modified();
}

void CSBImage::StepBack() {
    SettleSelection();
    m_nPrevViewState = m_nViewState;
    m_nViewState = qMax(0, m_nViewState - 1);
    // The zoom of the state shown is the zoom the next cut-out and the zoom box start from.
    m_nZoom = CurrentState().nZoom;
    emit extentChanged();
}

void CSBImage::StepForward() {
    if (m_nViewState >= m_nTopState)
        return;
    SettleSelection();
    m_nPrevViewState = m_nViewState;
    m_nViewState += 1;
    m_nZoom = CurrentState().nZoom;
    emit extentChanged();
}

void CSBImage::BitmapBack(CEraseItem& item) {
    // Undoing an erase that is undone already changes nothing, like hiding a hidden shape.
    if (!m_pDisplay || !item.IsApplied())
        return;
    SettleSelection();
    item.SetApplied(false);
    DisplayChanging();
    DisplayChanged(item.Swap(*m_pDisplay, true));
}

void CSBImage::BitmapForward(CEraseItem& item) {
    if (!m_pDisplay || item.IsApplied())
        return;
    SettleSelection();
    item.SetApplied(true);
    DisplayChanging();
    DisplayChanged(item.Swap(*m_pDisplay, false));
}
