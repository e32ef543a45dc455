#include "page/CPageRenderer.h"

#include "page/CDisplayLevels.h"
#include "page/CSBImage.h"
#include "picture/CPictureCodec.h"

#include <QPainter>
#include <cstring>

namespace {

const QColor kGreyField(128, 128, 128);
// Where the rows of a page still arriving will be.
const QColor kPlaceholder(236, 236, 236);

// The state's picture part onto the client area: only the visible part is scaled. Shrinking
// averages the area under every screen pixel (from the pre-shrunk levels when there are some), so
// one-pixel rules and small text do not drop out; enlarging repeats pixels.
// nRowsReady: display rows from the top that may be read (the rest is still arriving and is
// shown as a plain placeholder).
void DrawViewState(QPainter& dc, const QImage& display, const VIEWSTATE& state,
                   const QRect& rcClient, const QRect& rcVisible, const CDisplayLevels* pLevels,
                   int nRowsReady) {
    QRect rcView = CSBImage::StateViewRect(state);
    const QRect& rcSource = state.rcSource;
    if (rcView.isEmpty() || rcSource.isEmpty() || state.nZoom <= 0)
        return;
    // A shrink from the levels reads only the rows they are made for.
    if (pLevels && state.nZoom < 100 && CDisplayLevels::LevelForZoom(state.nZoom) > 0 &&
        pLevels->IsCurrent(display))
        nRowsReady = qMin(nRowsReady, pLevels->RowsMade());
    if (nRowsReady < RectBottom(rcSource)) {
        // View rows whose every source row is there: row y reads up to rcSource.top +
        // (y + 1) * 100 / zoom.
        const qint64 nReady = qMax<qint64>(0, qint64(nRowsReady) - rcSource.top());
        const int nViewRows =
            int(qMin<qint64>(nReady * state.nZoom / 100, qint64(rcView.height())));
        const QRect rcWaiting = RectFromEdges(rcView.left(), rcView.top() + nViewRows,
                                              RectRight(rcView), RectBottom(rcView));
        if (rcClient.isEmpty())
            dc.fillRect(rcWaiting, kPlaceholder);
        else
            dc.fillRect(rcWaiting.translated(-rcVisible.topLeft()) & rcClient, kPlaceholder);
        rcView.setHeight(nViewRows);
        if (rcView.isEmpty())
            return;
        if (rcClient.isEmpty()) {
            const QRect rcFrom(rcSource.left(), rcSource.top(), rcSource.width(),
                               int(qMin<qint64>(nReady, rcSource.height())));
            dc.drawImage(QRectF(rcView), display, QRectF(rcFrom));
            return;
        }
    }
    if (rcClient.isEmpty()) {
        dc.drawImage(QRectF(rcView), display, QRectF(rcSource));
        return;
    }
    const QRect rcDest = rcView.translated(-rcVisible.topLeft()) & rcClient;
    const QRect rcShown = rcView & rcVisible;
    if (rcDest.isEmpty() || rcShown.isEmpty())
        return;
    if (pLevels && state.nZoom < 100) {
        // Every view pixel is averaged on its own, so a repaint of a part (a pen stroke's) needs
        // only that part shrunk.
        QRect rcPart = rcDest;
        if (dc.hasClipping() && dc.transform().isIdentity())
            rcPart &= dc.clipBoundingRect().toAlignedRect();
        if (rcPart.isEmpty())
            return;
        const QImage shrunk =
            pLevels->Shrink(display, rcSource, state.nZoom, rcPart.translated(rcVisible.topLeft()));
        if (!shrunk.isNull()) {
            dc.drawImage(rcPart.topLeft(), shrunk);
            return;
        }
        // Levels still being made: sampled for now, the view repaints when they are ready.
    }
    const float f = 100.0f / float(state.nZoom);
    const int nLeft = rcSource.left() + int(f * float(rcShown.left()));
    const int nRight = rcSource.left() + int(f * float(RectRight(rcShown)));
    const int nTop = rcSource.top() + int(f * float(rcShown.top()));
    const int nBottom = rcSource.top() + int(f * float(RectBottom(rcShown)));
    const QRect rcFrom = RectFromEdges(nLeft, nTop, nRight, nBottom);
    if (rcFrom.isEmpty())
        return;
    if (rcFrom.size() == rcDest.size())
        dc.drawImage(rcDest.topLeft(), display, rcFrom);
    else
        dc.drawImage(QRectF(rcDest), display, QRectF(rcFrom));
}

} // namespace

void CPageRenderer::PaintShapes(QPainter& dc, const CSBImage& image, int nMode,
                                const CShape* pSkip) {
    for (const auto& pShape : image.Shapes())
        if (pShape.get() != pSkip)
            pShape->Draw(dc, nMode);
}

void CPageRenderer::PaintPageShapes(QPainter& dc, const CSBImage& image) {
    if (!image.Display() || !image.HasVisibleShapes())
        return;
    // Shapes are kept on the display picture: a cut-out shows the part of them over it.
    const QRect rcSource = image.CurrentState().rcSource;
    dc.save();
    dc.translate(-rcSource.topLeft());
    dc.setClipRect(rcSource, dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    PaintShapes(dc, image, DRAW_PAGE);
    dc.restore();
}

void CPageRenderer::PaintPage(QPainter& dc, const CSBImage& image, const QRect& rcArea) {
    if (!image.Display())
        return;
    const QRect rcSource = image.CurrentState().rcSource;
    const QRect rcPage(QPoint(0, 0), rcSource.size());
    const QRect rcPart = rcArea.isEmpty() ? rcPage : (rcArea & rcPage);
    if (!rcPart.isEmpty())
        dc.drawImage(rcPart.topLeft(), *image.Display(), rcPart.translated(rcSource.topLeft()));
    PaintPageShapes(dc, image);
}

QImage CPageRenderer::RenderPage(const CSBImage& image) {
    if (!image.Display())
        return QImage();
    QImage page = CutOut(*image.Display(), image.CurrentState().rcSource);
    if (page.isNull() || !image.HasVisibleShapes())
        return page;
    // The shapes go into a copy of their own; the display stays as it is.
    if (page.constBits() == image.Display()->constBits())
        page = CPictureCodec::CopyPicture(page);
    if (page.isNull())
        return page;
    QPainter dc(&page);
    PaintPageShapes(dc, image);
    return page;
}

void CPageRenderer::PaintView(QPainter& dc, const CSBImage& image, const QSize& sizeClient,
                              const QPoint& ptOrigin, const CShape* pSkip,
                              const CDisplayLevels* pLevels) {
    const QRect rcClient(QPoint(0, 0), sizeClient);
    dc.fillRect(rcClient, kGreyField);
    if (image.Display())
        DrawViewState(dc, *image.Display(), image.CurrentState(), rcClient,
                      rcClient.translated(ptOrigin), pLevels, image.RowsReady());
    if (image.Tool() == TOOL_RANGE)
        DrawSelection(dc, image, -ptOrigin, true);
    if (!image.Display())
        return;
    // The shapes at the zoom, clipped to the cut-out; their frames at screen size over them.
    const QRect rcView = CSBImage::StateViewRect(image.CurrentState());
    dc.save();
    dc.translate(-ptOrigin);
    dc.setClipRect(rcView, dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    image.ViewToPictureTransform(dc);
    PaintShapes(dc, image, DRAW_SCREEN, pSkip);
    dc.restore();
    for (const auto& pEntry : image.Shapes()) {
        const CShape* pShape = pEntry.get();
        if (pShape == pSkip || !pShape->IsVisible() || !pShape->IsSelected())
            continue;
        CRectTracker frame(image.PictureToView(pShape->Tracker().NormalizedRect()),
                           pShape->Tracker().m_nStyle);
        frame.Draw(dc, -ptOrigin);
    }
}

void CPageRenderer::DrawSelection(QPainter& dc, const CSBImage& image, const QPoint& ptOffset,
                                  bool bFrame) {
    const CSelectionRect& sel = image.Selection();
    if (sel.IsEmpty())
        return;
    const QRect rc = sel.NormalizedRect().translated(ptOffset);
    if (sel.m_pLifted && !sel.m_pLifted->isNull()) {
        dc.save();
        // Lifted pixels are the picture's own; shrunk for a zoom below 100 % they stay legible.
        if (sel.m_pLifted->width() > rc.width() || sel.m_pLifted->height() > rc.height())
            dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
        dc.drawImage(QRectF(rc), *sel.m_pLifted);
        dc.restore();
    }
    if (bFrame)
        sel.Draw(dc, ptOffset);
}

QImage CPageRenderer::CutOut(const QImage& source, const QRect& rc) {
    if (source.isNull() || rc.isEmpty())
        return QImage();
    if (rc == source.rect())
        return source; // shares the pixels, no copy
    const QRect rcInside = rc & source.rect();
    if (rcInside.isEmpty())
        return QImage();
    if (source.depth() % 8 != 0)
        return source.copy(rcInside);
    QImage cropped =
        CPictureCodec::AllocatePicture(rcInside.width(), rcInside.height(), source.format());
    if (cropped.isNull())
        return cropped;
    const int nBytesPerPixel = source.depth() / 8;
    for (int y = 0; y < rcInside.height(); ++y)
        std::memcpy(cropped.scanLine(y),
                    source.constScanLine(rcInside.top() + y) + rcInside.left() * nBytesPerPixel,
                    size_t(rcInside.width()) * size_t(nBytesPerPixel));
    return cropped;
}
