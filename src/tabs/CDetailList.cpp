/*
 * Shows each listed picture as a row of a three-column tree view whose icon, size and modification
 * time are filled in after the listing. LoaderWork hands the loader a function that reads one
 * file's status and looks up its type by extension. Each result comes back through ApplyLoaded,
 * which turns it into the row's icon, size text and time text in the model. Icons are resolved
 * once per name pair and kept in m_icons, so rows of the same type share one lookup.
 */
#include "tabs/CDetailList.h"

#include "tabs/CImageListModel.h"
#include "tabs/ImageFiles.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>

// Sorting and section moves are off so that rows and columns keep the model's order; the widths
// below set the three columns in that order.
CDetailList::CDetailList(QWidget* pParent) : CImageListCtrl(3, pParent) {
    auto* pView = new QTreeView(this);
    pView->setObjectName(QStringLiteral("details"));
    pView->setAccessibleName(QStringLiteral("画像の詳細一覧"));
    pView->setRootIsDecorated(false);
    pView->setItemsExpandable(false);
    pView->setUniformRowHeights(true);
    pView->setSortingEnabled(false);
    pView->setAllColumnsShowFocus(true);
    pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetItemView(pView);
    QHeaderView* pHeader = pView->header();
    pHeader->setStretchLastSection(false);
    pHeader->setSectionsClickable(false);
    pHeader->setSectionsMovable(false);
    const int anWidths[] = {300, 100, 200};
    for (int i = 0; i < 3; ++i)
        pHeader->resizeSection(i, anWidths[i]);
}

// Stopped here, while m_icons and the view still exist, so that no loaded item arrives during
// teardown.
CDetailList::~CDetailList() {
    StopLoading();
}

QTreeView* CDetailList::GetTreeView() const {
    return static_cast<QTreeView*>(m_pView);
}

QString CDetailList::TimeText(const QDateTime& time) {
    if (!time.isValid())
        return QString();
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

CImageLoader::Work CDetailList::LoaderWork() const {
    return [](const QString& strFolder, const QString& strName) {
        LoadedItem item;
        const QFileInfo info(strFolder + QLatin1Char('/') + strName);
        // A file gone since the listing keeps its row with the name alone.
        item.bFound = info.exists();
        if (!item.bFound)
            return item;
        // A folder gets -1, which ApplyLoaded shows as an empty size.
        item.nSize = info.isDir() ? -1 : info.size();
        item.modified = info.lastModified();
        static const QMimeDatabase s_mimes;
        // Matched by extension only, so the file's contents are never read; the static database is
        // made once and then shared by later calls.
        const QMimeType mime = s_mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        item.strIconName = mime.iconName();
        item.strIconFallback = mime.genericIconName();
        return item;
    };
}

QIcon CDetailList::IconFor(const QString& strName, const QString& strFallback) {
    // The newline keeps the pairs "a"+"bc" and "ab"+"c" apart as keys; each pair goes through the
    // fallback chain below only once.
    const QString strKey = strName + QLatin1Char('\n') + strFallback;
    auto it = m_icons.constFind(strKey);
    if (it != m_icons.constEnd())
        return *it;
    QIcon icon = QIcon::fromTheme(strName);
    if (icon.isNull())
        icon = QIcon::fromTheme(strFallback);
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    m_icons.insert(strKey, icon);
    return icon;
}

void CDetailList::ApplyLoaded(const LoadedItem& item) {
    if (!item.bFound) {
        m_pModel->MarkLoaded(item.nIndex);
        return;
    }
    m_pModel->SetDetails(item.nIndex, IconFor(item.strIconName, item.strIconFallback),
                         item.nSize >= 0 ? ImageSizeText(item.nSize) : QString(),
                         TimeText(item.modified));
}
