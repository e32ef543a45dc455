#pragma once

#include "page/CRectTracker.h"

#include <QImage>
#include <memory>

class CEraseItem;

// The range selection of a page picture; its rectangle is in logical view coordinates. Lifted
// pixels are the display picture's own, at full resolution, whatever the zoom.
class CSelectionRect : public CRectTracker {
public:
    // Smallest band or resized selection while it is being dragged.
    static constexpr int MIN_SIZE = 10;

    CSelectionRect() : CRectTracker(QRect(), dottedLine | resizeOutside) {}

    bool IsEmpty() const { return m_rect.isEmpty(); }
    bool HasLifted() const { return !m_rcLifted.isEmpty() || m_pLifted != nullptr; }
    void Clear() {
        m_rect = QRect();
        m_rcLifted = QRect();
        m_rcPicture = QRect();
        m_pLifted.reset();
        m_pLiftItem = nullptr;
    }

    QRect m_rcLifted;                  // where the lifted pixels came from; empty: nothing lifted
    std::unique_ptr<QImage> m_pLifted; // the lifted pixels
    QRect m_rcPicture;                 // the same place in display-picture pixels
    CEraseItem* m_pLiftItem = nullptr; // the erase that lifted them; drops are kept with it
};
