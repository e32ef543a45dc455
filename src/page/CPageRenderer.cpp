#include "page/CPageRenderer.h"

#include "page/CDisplayLevels.h"
#include "page/CSBImage.h"
#include "picture/CPictureCodec.h"

#include <QPainter>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

const QColor kGreyField(128, 128, 128);
const QColor kPlaceholder = QColor::fromRgb(CPageRenderer::PlaceholderColor());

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

// The same on a high-density target (dRatio device pixels per logical one), worked out in
// device pixels so the screen's own pixels show picture detail: the view's zoom keeps its
// meaning (picture pixels per logical pixel), the picture is drawn at zoom x ratio. A shrink
// averages from the levels as above; an enlargement repeats pixels where every picture pixel
// covers a whole number of device pixels, and is smooth elsewhere (at 1.5 a repeat would make
// picture pixels alternately one and two device pixels wide).
void DrawViewStateScaled(QPainter& dc, const QImage& display, const VIEWSTATE& state,
                         const QSize& sizeClient, const QPoint& ptOrigin,
                         const CDisplayLevels* pLevels, int nRowsReady, qreal dRatio) {
    const QRect rcView = CSBImage::StateViewRect(state);
    const QRect rcSource = state.rcSource & display.rect();
    if (rcView.isEmpty() || rcSource.isEmpty() || state.nZoom <= 0)
        return;
    const double dZoom = double(state.nZoom) * dRatio; // device pixels per 100 picture pixels
    const double dStep = 100.0 / dZoom;                // picture pixels per device pixel
    const bool bLevels = pLevels && dZoom < 100;
    if (bLevels && CDisplayLevels::LevelForZoom(dZoom) > 0 && pLevels->IsCurrent(display))
        nRowsReady = qMin(nRowsReady, pLevels->RowsMade());
    // Client device pixel i shows view device coordinate i + ptView.x (likewise y).
    const QPointF ptView = (QPointF(ptOrigin) - QPointF(rcView.topLeft())) * dRatio;
    const auto toClient = [&](double dViewDevice, bool bX) {
        return int(std::lround(dViewDevice - (bX ? ptView.x() : ptView.y())));
    };
    const QRectF rcViewDevice(QPointF(0, 0), QSizeF(rcView.size()) * dRatio);
    QRect rcDest =
        RectFromEdges(toClient(0, true), toClient(0, false), toClient(rcViewDevice.right(), true),
                      toClient(rcViewDevice.bottom(), false));
    // Rows still arriving: a plain placeholder where they will be.
    const qint64 nReady =
        qBound(qint64(0), qint64(nRowsReady) - rcSource.top(), qint64(rcSource.height()));
    const int nReadyBottom = qMin(RectBottom(rcDest), toClient(double(nReady) / dStep, false));
    const QRect rcClientDevice(QPoint(0, 0), (QSizeF(sizeClient) * dRatio).toSize() + QSize(1, 1));
    QRect rcPart = rcClientDevice;
    // A repaint of a part (a pen stroke's) needs only that part of the picture.
    if (dc.hasClipping() && dc.transform().isIdentity()) {
        const QRectF rcClip = dc.clipBoundingRect();
        rcPart &= QRectF(rcClip.topLeft() * dRatio, rcClip.size() * dRatio).toAlignedRect();
    }
    dc.save();
    dc.resetTransform();
    dc.scale(1 / dRatio, 1 / dRatio); // device pixels from here on
    if (nReadyBottom < RectBottom(rcDest))
        dc.fillRect(
            RectFromEdges(rcDest.left(), nReadyBottom, RectRight(rcDest), RectBottom(rcDest)) &
                rcPart,
            kPlaceholder);
    rcDest.setBottom(nReadyBottom - 1);
    rcPart &= rcDest;
    if (rcPart.isEmpty()) {
        dc.restore();
        return;
    }
    if (bLevels) {
        const QPointF ptShown = QPointF(rcPart.topLeft()) + ptView;
        const QPoint ptWhole(int(std::floor(ptShown.x())), int(std::floor(ptShown.y())));
        const QImage shrunk = pLevels->Shrink(display, rcSource, dZoom,
                                              QRect(ptWhole, rcPart.size()), ptShown - ptWhole);
        if (!shrunk.isNull()) {
            dc.drawImage(rcPart.topLeft(), shrunk);
            dc.restore();
            return;
        }
    }
    // The picture part under rcPart, a few pixels wider so a smooth scale has its neighbours at
    // the edges of a partial repaint, and where it lands in client device pixels.
    const QRectF rcReadable(QPointF(rcSource.topLeft()), QSizeF(rcSource.width(), double(nReady)));
    const auto toPicture = [&](const QPointF& ptClient) {
        return QPointF(rcSource.topLeft()) + (ptClient + ptView) * dStep;
    };
    const QRectF rcFrom =
        QRectF(toPicture(rcPart.topLeft()),
               toPicture(QPointF(rcPart.topLeft()) + QPointF(rcPart.width(), rcPart.height())))
            .adjusted(-2, -2, 2, 2) &
        rcReadable;
    const QRectF rcTo((rcFrom.topLeft() - QPointF(rcSource.topLeft())) / dStep - ptView,
                      rcFrom.size() / dStep);
    const double dWhole = dZoom / 100.0;
    dc.setClipRect(rcPart, Qt::IntersectClip);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, dWhole != std::floor(dWhole));
    dc.drawImage(rcTo, display, rcFrom);
    dc.restore();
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

void CPageRenderer::PaintPageBand(QImage& band, const CSBImage& image, int nFirstRow) {
    if (!image.Display() || !image.HasVisibleShapes())
        return;
    // The band's rows on the display picture, where the shapes are kept.
    const QRect rcSource = image.CurrentState().rcSource;
    const QRect rcBand =
        QRect(rcSource.left(), rcSource.top() + nFirstRow, rcSource.width(), band.height()) &
        rcSource;
    if (rcBand.isEmpty())
        return;
    std::unique_ptr<QPainter> pDC; // made for the first shape that crosses the band
    for (const auto& pShape : image.Shapes()) {
        if (!pShape->IsVisible() || !pShape->PaintBounds().intersects(rcBand))
            continue;
        if (!pDC) {
            pDC = std::make_unique<QPainter>(&band);
            pDC->translate(-rcBand.topLeft());
            pDC->setClipRect(rcBand);
        }
        pShape->Draw(*pDC, DRAW_PAGE);
    }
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
    const qreal dRatio = dc.device() ? dc.device()->devicePixelRatio() : 1.0;
    if (dRatio == 1.0) {
        dc.fillRect(rcClient, kGreyField);
        if (image.Display())
            DrawViewState(dc, *image.Display(), image.CurrentState(), rcClient,
                          rcClient.translated(ptOrigin), pLevels, image.RowsReady());
    } else {
        // Every device pixel, also the last ones a fractional ratio leaves at the edges.
        dc.fillRect(QRectF(QPointF(0, 0), QSizeF(sizeClient) + QSizeF(1, 1)), kGreyField);
        if (image.Display())
            DrawViewStateScaled(dc, *image.Display(), image.CurrentState(), sizeClient, ptOrigin,
                                pLevels, image.RowsReady(), dRatio);
    }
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
