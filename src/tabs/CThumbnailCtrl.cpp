/*
 * Builds the thumbnail list on CImageListCtrl and the current item's full picture. LoaderWork
 * gives the work done for each listed file: it decodes a reduced picture and draws it into a fixed
 * 100 × 90 cell. ApplyLoaded stores that cell in the model, or marks the item loaded when there is
 * none. A second loader of its own decodes the current item's picture at full size whenever the
 * current item changes or the list reloads. That result is kept only while its item is still
 * current, then announced through currentPictureChanged.
 */
#include "tabs/CThumbnailCtrl.h"

#include "page/CPictureCodec.h"
#include "tabs/CImageListModel.h"
#include "tabs/ImageFiles.h"

#include <QListView>
#include <QPainter>
#include <QPixmap>

namespace {

// Items are laid out on a fixed grid: the cell, a line of label and a little air. A strip
// 142 pixels high then holds exactly one row.
QSize GridSize(const QFontMetrics& metrics) {
    // Example: with a 14-pixel font the grid is 116 × 112 (100 + 16, 90 + 14 + 8).
    return QSize(CThumbnailCtrl::CELL_WIDTH + 16,
                 CThumbnailCtrl::CELL_HEIGHT + metrics.height() + 8);
}

} // namespace

CThumbnailCtrl::CThumbnailCtrl(QWidget* pParent)
    : CImageListCtrl(1, pParent), m_pPictureLoader(new CImageLoader(this)) {
    // A result from an older choice carries an index that is no longer current and is dropped, so
    // a slow decode never replaces a newer picture.
    connect(m_pPictureLoader, &CImageLoader::itemLoaded, this, [this](const LoadedItem& item) {
        if (item.nIndex != GetCurItem())
            return;
        SetCurrentPicture(item.nIndex, item.thumbnail);
        emit currentPictureChanged();
    });
    auto* pView = new QListView(this);
    pView->setObjectName(QStringLiteral("thumbnails"));
    pView->setAccessibleName(QStringLiteral("画像一覧"));
    pView->setViewMode(QListView::IconMode);
    pView->setIconSize(QSize(CELL_WIDTH, CELL_HEIGHT));
    pView->setGridSize(GridSize(pView->fontMetrics()));
    pView->setMovement(QListView::Static);
    pView->setResizeMode(QListView::Adjust);
    pView->setWrapping(true);
    pView->setUniformItemSizes(true);
    pView->setWordWrap(false);
    pView->setTextElideMode(Qt::ElideMiddle);
    pView->setSelectionMode(QAbstractItemView::SingleSelection);
    pView->setFlow(QListView::LeftToRight);
    // The placeholder has the same size as the icon size set above.
    QPixmap placeholder(CELL_WIDTH, CELL_HEIGHT);
    placeholder.fill(Qt::transparent);
    m_pModel->SetPlaceholder(placeholder);
    SetItemView(pView);
    // Keys that move the selection make its item current, as clicks do.
    connect(pView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // m_bModelChanging shuts this out while the model is rebuilt or torn down; the row
                // check keeps an item already current from being set again and its picture
                // reloaded.
                if (!m_bModelChanging && current.isValid() && current.row() != GetCurItem())
                    SetCurrentItem(current.row());
            });
}

CThumbnailCtrl::~CThumbnailCtrl() {
    // Set first so that the currentChanged handler ignores selection changes while the view and
    // model go away.
    m_bModelChanging = true;
    m_pPictureLoader->Stop(0);
    StopLoading();
}

QListView* CThumbnailCtrl::GetListView() const {
    // The constructor hands a QListView to SetItemView; this cast relies on m_pView being that
    // view.
    return static_cast<QListView*>(m_pView);
}

bool CThumbnailCtrl::Reload() {
    const bool bListed = CImageListCtrl::Reload();
    // The current item may have changed or gone in the reload, so its picture is decoded again;
    // the base's result is passed on unchanged.
    LoadCurrentPicture();
    return bListed;
}

void CThumbnailCtrl::LoadCurrentPicture() {
    DropCurrentPicture();
    // With no current item the running decode is stopped and the photo area is told to repaint
    // with nothing.
    if (!HasCurrentItem()) {
        m_pPictureLoader->Stop(0);
        emit currentPictureChanged();
        return;
    }
    // The photo shown so far stays until the new one is there.
    m_pPictureLoader->Start(
        GetFolder(), {{GetCurItem(), GetCurrentName()}},
        [](const QString& strFolder, const QString& strName) {
            LoadedItem item;
            // Type 0 means no known picture type and leaves item.thumbnail null; otherwise the
            // picture is decoded at its own size into it.
            const int nType = ImageTypeFromName(strName);
            if (nType != 0)
                CPictureCodec::Load(strFolder + QLatin1Char('/') + strName, nType, item.thumbnail);
            return item;
        },
        0);
}

void CThumbnailCtrl::OnCurrentItemChanged() {
    LoadCurrentPicture();
}

void CThumbnailCtrl::SetLeftAligned(bool bLeft) {
    m_bLeftAligned = bLeft;
    GetListView()->setFlow(bLeft ? QListView::TopToBottom : QListView::LeftToRight);
    GetListView()->setWrapping(true);
}

QRect CThumbnailCtrl::ThumbnailRect(int nWidth, int nHeight) {
    // The ratio is worked out in double and kept in float; the products are taken in double
    // again. A picture of exactly 0.9 then lands just below the float 0.9: on the wide side,
    // and 100 × r truncates to 89.
    const float r = float(double(nHeight) / double(nWidth));
    int x, y, dw, dh;
    // Worked numbers: 100 × 50 gives r = 0.5, so dw = 100, dh = 50, y = (90 − 50) / 2 = 20. 50 ×
    // 100 gives r = 2, so dh = 90, dw = int(90 / 2) = 45, x = (100 − 45) / 2 = 27.
    if (r > 0.9f) {
        dh = CELL_HEIGHT;
        dw = int(double(CELL_HEIGHT) / double(r));
        x = (CELL_WIDTH - dw) / 2;
        y = 0;
    } else {
        dw = CELL_WIDTH;
        dh = int(double(r) * double(CELL_WIDTH));
        x = 0;
        y = (CELL_HEIGHT - dh) / 2;
    }
    return QRect(x, y, dw, dh);
}

QImage CThumbnailCtrl::MakeThumbnail(const QImage& picture, const QSize& fullSize) {
    if (picture.isNull() || fullSize.isEmpty())
        return QImage();
    QImage cell(CELL_WIDTH, CELL_HEIGHT, QImage::Format_RGB32);
    cell.fill(QColor(255, 255, 255));
    const QRect rcPicture = ThumbnailRect(fullSize.width(), fullSize.height());
    QPainter dc(&cell);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A side can truncate to 0: 1000 × 5 gives r = 0.005 and dh = int(0.5) = 0, so only the frame
    // is drawn.
    if (!rcPicture.isEmpty()) {
        dc.drawImage(rcPicture.topLeft(), picture.scaled(rcPicture.size(), Qt::IgnoreAspectRatio,
                                                         Qt::FastTransformation));
    }
    dc.setPen(QColor(192, 192, 192));
    dc.setBrush(Qt::NoBrush);
    // Drawn last, over the picture's edge, along the outermost pixels of the cell.
    dc.drawRect(0, 0, CELL_WIDTH - 1, CELL_HEIGHT - 1);
    dc.end();
    return cell;
}

CImageLoader::Work CThumbnailCtrl::LoaderWork() const {
    return [](const QString& strFolder, const QString& strName) {
        LoadedItem item;
        const int nType = ImageTypeFromName(strName);
        if (nType == 0)
            return item;
        QImage picture;
        QSize fullSize;
        // Only LOAD_OK yields a cell; any other result leaves the thumbnail null.
        if (CPictureCodec::LoadReduced(strFolder + QLatin1Char('/') + strName, nType,
                                       QSize(CELL_WIDTH, CELL_HEIGHT), picture,
                                       fullSize) == CPictureCodec::LOAD_OK)
            item.thumbnail = MakeThumbnail(picture, fullSize);
        return item;
    };
}

void CThumbnailCtrl::ApplyLoaded(const LoadedItem& item) {
    // A null thumbnail still marks the item loaded, with no cell.
    if (item.thumbnail.isNull())
        m_pModel->MarkLoaded(item.nIndex);
    else
        m_pModel->SetThumbnail(item.nIndex, QPixmap::fromImage(item.thumbnail));
}
