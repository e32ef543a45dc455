// The edit history of a page picture, the steps through its view states and display versions,
// and the range selection's pixels.
#include "page/CSBImage.h"

#include <QPainter>

void HISITEM::Undo(CSBImage& image) {
    if (nAction == HIS_CUTOUT)
        image.StepBack();
    else if (nAction == HIS_ERASE)
        image.BitmapBack();
    else
        image.ApplyHistoryItem(this, true);
}

void HISITEM::Redo(CSBImage& image) {
    if (nAction == HIS_CUTOUT)
        image.StepForward();
    else if (nAction == HIS_ERASE)
        image.BitmapForward();
    else
        image.ApplyHistoryItem(this, false);
}

void CSBImage::Record(std::unique_ptr<HISITEM> pItem) {
    // Entries undone before stay in the list: later steps pass over them like any other.
    m_history.push_back(std::move(pItem));
    m_posUndo = m_history.back().get();
    m_posRedo = nullptr;
}

void CSBImage::Record(int nType, CShape* pShape, int nAction) {
    Record(std::make_unique<HISITEM>(nType, pShape, nAction));
}

void CSBImage::ApplyHistoryItem(POSITION pos, bool bUndo) {
    if (!pos || !pos->pShape)
        return;
    bool bShown;
    if (pos->nAction == HIS_PLACE)
        bShown = !bUndo;
    else if (pos->nAction == HIS_DELETE)
        bShown = bUndo;
    else
        return;
    pos->pShape->SetVisible(bShown ? 1 : 0);
    Changed(pos->pShape->PaintBounds());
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
        CShape* pShape = pEntry->pShape;
        if (!pShape->IsSelected())
            continue;
        Record(pEntry->nType, pShape, HIS_DELETE);
        pShape->SetVisible(0);
        Changed(pShape->PaintBounds());
        bAny = true;
    }
    // A deletion is a change to save like any other: the file still shows the shape.
    if (bAny)
        emit modified();
}

void CSBImage::StepBack() {
    m_nPrevViewState = m_nViewState;
    m_nViewState = qMax(0, m_nViewState - 1);
    emit extentChanged();
}

void CSBImage::StepForward() {
    if (m_nViewState >= m_nTopState)
        return;
    m_nPrevViewState = m_nViewState;
    m_nViewState += 1;
    emit extentChanged();
}

void CSBImage::BitmapBack() {
    if (m_nBitmapTop <= 0)
        return;
    if (m_selection.HasLifted())
        DropLifted();
    ClearSelection();
    --m_nBitmapTop;
    m_pDisplay = m_bitmaps[size_t(m_nBitmapTop)].get();
    Changed();
}

void CSBImage::BitmapForward() {
    if (m_nBitmapTop >= m_nBitmapCount - 1)
        return;
    if (m_selection.HasLifted())
        DropLifted();
    ClearSelection();
    ++m_nBitmapTop;
    m_pDisplay = m_bitmaps[size_t(m_nBitmapTop)].get();
    Changed();
}

void CSBImage::ClearSelection() {
    m_selection.Clear();
}

void CSBImage::DropLifted() {
    if (!m_pDisplay || m_selection.IsEmpty())
        return;
    if (m_selection.m_rcLifted.isEmpty())
        m_selection.m_rcLifted = m_selection.m_rect;
    if (!m_selection.m_pLifted)
        return;
    const QRect rcTarget = m_selection.m_rect.translated(CurrentState().rcSource.topLeft());
    QPainter dc(m_pDisplay);
    dc.drawImage(QRectF(rcTarget), *m_selection.m_pLifted);
}
