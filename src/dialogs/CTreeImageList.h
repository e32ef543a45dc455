#pragma once

#include <QIcon>
#include <QPixmap>
#include <array>

// The three 16 x 16 tree pictures of the add dialogs, shared by the destination trees of the add
// dialog and the create-folder dialog: 0 folder, 1 scrap, 2 the scrapbook root.
class CTreeImageList {
public:
    enum { IMAGE_FOLDER = 0, IMAGE_SCRAP = 1, IMAGE_ROOT = 2 };

    CTreeImageList();
    const QIcon& Icon(int nImage) const;

    // The dialog's 33 x 33 emblem (a scrapbook with a clipped page), transparent around it.
    static QPixmap Emblem();

private:
    std::array<QIcon, 3> m_icons;
};
