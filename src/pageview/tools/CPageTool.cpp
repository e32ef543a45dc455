/*
 * Paints shapes under construction over the viewport, shifting by its origin and applying the
 * page's picture-to-view transform.
 */
#include "pageview/tools/CPageTool.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QPainter>

void CPageTool::PaintShape(QPainter& dc, const QPoint& ptOrigin, const CShape& shape,
                           int nMode) const {
    if (!m_view.m_pImage)
        return;
    // save and restore keep the shift and zoom from reaching later overlay painting.
    dc.save();
    dc.translate(-ptOrigin);
    m_view.m_pImage->ViewToPictureTransform(dc);
    shape.Draw(dc, nMode);
    dc.restore();
}
