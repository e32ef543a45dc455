#include "pageview/tools/CCutoutTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QPainter>

namespace {

// Scroll request codes of CAllView::OnScroll.
constexpr unsigned int kLineBack = 0, kLineForward = 1, kNone = 0xFF;

// The rectangle between two points, right and bottom at the larger coordinate.
QRect Between(const QPoint& a, const QPoint& b) {
    return RectFromEdges(qMin(a.x(), b.x()), qMin(a.y(), b.y()), qMax(a.x(), b.x()),
                         qMax(a.y(), b.y()));
}

} // namespace

CCutoutTool::CCutoutTool(CAllView& view) : CPageTool(view) {
    m_scrollTimer.setInterval(AUTO_SCROLL_MS);
    QObject::connect(&m_scrollTimer, &QTimer::timeout, [this] {
        if (m_bDragging)
            FollowPointer();
        else
            m_scrollTimer.stop();
    });
}

bool CCutoutTool::Press(CSBImage& image, const CToolEvent& event) {
    if (!image.Picture())
        return false;
    m_ptStart = m_ptCurrent = event.ptLogical;
    m_ptWindow = event.ptWindow;
    m_bDragging = true;
    m_view.m_rcBand = QRect();
    return true;
}

void CCutoutTool::Move(CSBImage& /*image*/, const CToolEvent& event) {
    if (!m_bDragging)
        return;
    m_ptCurrent = event.ptLogical;
    m_ptWindow = event.ptWindow;
    FollowPointer();
}

void CCutoutTool::FollowPointer() {
    // Beyond the visible part: one line toward the pointer on each side it left; the band's
    // corner goes to the visible edge, as if the pointer had been put back there.
    const QRect rcClient = m_view.viewport()->rect();
    const QPoint pt = m_ptWindow;
    const unsigned int nHorz = pt.x() < rcClient.left()    ? kLineBack
                               : pt.x() > rcClient.right() ? kLineForward
                                                           : kNone;
    const unsigned int nVert = pt.y() < rcClient.top()      ? kLineBack
                               : pt.y() > rcClient.bottom() ? kLineForward
                                                            : kNone;
    if (nHorz != kNone || nVert != kNone) {
        const QPoint ptScroll = m_view.ScrollPosition();
        m_view.OnScroll(nHorz | (nVert << 8), 0);
        // At the end of the page there is nothing more to scroll until the pointer moves.
        if (m_view.ScrollPosition() == ptScroll && m_scrollTimer.isActive())
            m_scrollTimer.stop();
        else if (m_view.ScrollPosition() != ptScroll && !m_scrollTimer.isActive())
            m_scrollTimer.start();
        const QPoint ptEdge(qBound(rcClient.left(), pt.x(), rcClient.right()),
                            qBound(rcClient.top(), pt.y(), rcClient.bottom()));
        const QPoint ptLogical = m_view.WindowToLogical(ptEdge);
        const QSize size = m_view.m_sizeExtent;
        m_ptCurrent = QPoint(qBound(0, ptLogical.x(), qMax(0, size.width() - 1)),
                             qBound(0, ptLogical.y(), qMax(0, size.height() - 1)));
    } else {
        m_scrollTimer.stop();
    }
    m_view.m_rcBand = Between(m_ptStart, m_ptCurrent);
    m_view.ShowPane(ID_PANE_RANGE_SIZE, m_view.m_rcBand.width(), m_view.m_rcBand.height());
    m_view.viewport()->repaint();
}

void CCutoutTool::Release(CSBImage& image, const CToolEvent& event) {
    if (!m_bDragging)
        return;
    m_bDragging = false;
    m_scrollTimer.stop();
    m_view.m_rcBand = QRect();
    // The release may come from beyond the picture: the cut stays on it.
    const QSize size = image.Extent();
    const QPoint pt(qBound(0, event.ptLogical.x(), size.width()),
                    qBound(0, event.ptLogical.y(), size.height()));
    const QRect rcCut = Between(m_ptStart, pt);
    m_view.viewport()->update();
    if (rcCut.isEmpty())
        return;
    image.PushCutout(rcCut);
}

void CCutoutTool::PaintOverlay(QPainter& dc, const QPoint& ptOrigin) const {
    const QRect rcBand = m_view.m_rcBand;
    if (!m_bDragging || rcBand.isEmpty())
        return;
    // The band shows the page's pixels inverted.
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Difference);
    dc.fillRect(rcBand.translated(-ptOrigin), Qt::white);
    dc.restore();
}

void CCutoutTool::Cancel() {
    m_bDragging = false;
    m_scrollTimer.stop();
    m_view.m_rcBand = QRect();
}
