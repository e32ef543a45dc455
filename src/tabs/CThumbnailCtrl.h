#pragma once

#include "tabs/CImageListCtrl.h"

#include <QRect>

class QListView;

// The thumbnail list: an icon view whose items carry 100 × 90 cells drawn by its background
// loader. It also holds the picture of its current item, which the photo area shows.
class CThumbnailCtrl : public CImageListCtrl {
    Q_OBJECT
public:
    enum : int { CELL_WIDTH = 100, CELL_HEIGHT = 90 };

    explicit CThumbnailCtrl(QWidget* pParent = nullptr);
    ~CThumbnailCtrl() override;

    bool Reload() override;
    // Decodes the current item's picture at its own size in the background (none when no item
    // is current); currentPictureChanged tells when it is there.
    void LoadCurrentPicture();
    // Photo mode's strip arranges the items column by column from the left (one row in a low
    // strip); thumbnail mode in rows from the top.
    void SetLeftAligned(bool bLeft);
    bool IsLeftAligned() const { return m_bLeftAligned; }
    QListView* GetListView() const;

    // Where a picture of w × h lands in its cell: the longer side (by the cell's proportions)
    // fills the cell, the other is centred; proportions kept, small pictures enlarged.
    static QRect ThumbnailRect(int nWidth, int nHeight);
    // The cell for a decoded picture whose own size is fullSize (the picture may be a reduced
    // decode of it): white, the picture stretched into its place without smoothing, a grey
    // frame. A null picture gives a null cell.
    static QImage MakeThumbnail(const QImage& picture, const QSize& fullSize);
    // A white cell with a grey frame and a short grey text: what a file that is read but
    // cannot be shown gets, so that it does not look like one still being read.
    static QImage MakeNoticeCell(const QString& strText);

signals:
    // The current picture was replaced (or dropped): the photo area repaints.
    void currentPictureChanged();

protected:
    CImageLoader::Work LoaderWork() const override;
    void ApplyLoaded(const LoadedItem& item) override;
    void OnCurrentItemChanged() override;

private:
    bool m_bLeftAligned = false;
    // Decodes the current picture, so that a large photo never holds up the window. A newer
    // choice replaces the older at once; its result is dropped.
    CImageLoader* m_pPictureLoader;
};
