#pragma once

#include "page/CRectTracker.h"

#include <QImage>
#include <memory>

// The range selection of a page picture; its rectangle is in logical view coordinates.
class CSelectionRect : public CRectTracker {
public:
    CSelectionRect() : CRectTracker(QRect(), dottedLine | resizeOutside) {}

    bool IsEmpty() const { return m_rect.isEmpty(); }
    bool HasLifted() const { return !m_rcLifted.isEmpty() || m_pLifted != nullptr; }
    void Clear() {
        m_rect = QRect();
        m_rcLifted = QRect();
        m_pLifted.reset();
    }

    QRect m_rcLifted;                  // where the lifted pixels came from; empty: nothing lifted
    std::unique_ptr<QImage> m_pLifted; // the lifted pixels
};
