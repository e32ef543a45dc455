#include "CImagesView.h"

#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QListWidget>
#include <QVBoxLayout>

CImagesView::CImagesView(QWidget* pParent) : QWidget(pParent), m_pList(new QListWidget(this)) {
    setObjectName(QStringLiteral("59653"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pList);
}

int CImagesView::ImageTypeFromName(const QString& strName) {
    const QString strLower = strName.toLower();
    struct Ending {
        const char* psz;
        int nType;
    };
    static const Ending s_four[] = {{"jpeg", 3}, {"tiff", 6}, {"wbmp", 9}};
    static const Ending s_three[] = {
        {"bmp", 1},  {"gif", 2},  {"jpg", 3},  {"png", 4},  {"mng", 17}, {"jng", 17}, {"ico", 5},
        {"tif", 6},  {"tga", 7},  {"pcx", 8},  {"wmf", 10}, {"emf", 10}, {"j2k", 11}, {"jp2", 11},
        {"j2c", 12}, {"jpc", 12}, {"pgx", 13}, {"pnm", 14}, {"pgm", 14}, {"ppm", 14}, {"ras", 15}};
    for (const Ending& e : s_four) {
        if (strLower.endsWith(QLatin1String(e.psz)))
            return e.nType;
    }
    for (const Ending& e : s_three) {
        if (strLower.endsWith(QLatin1String(e.psz)))
            return e.nType;
    }
    return 0;
}

QStringList CImagesView::PictureNames(bool bApplyGifFilter) const {
    QStringList names;
    if (m_strFolder.isEmpty())
        return names;
    const QStringList entries =
        QDir(m_strFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    const bool bShowGif = !bApplyGifFilter || !m_pDoc || m_pDoc->IsShowGif;
    for (const QString& strName : entries) {
        if (ImageTypeFromName(strName) == 0)
            continue;
        if (!bShowGif && strName.endsWith(QLatin1String("gif"), Qt::CaseInsensitive))
            continue;
        names.append(strName);
    }
    return names;
}

bool CImagesView::SetImageFolder(const QString& strScrapFolder) {
    m_strFolder = strScrapFolder + QLatin1Char('/') + ScrapFiles::Images;
    return !PictureNames(false).isEmpty();
}

bool CImagesView::ShowCurrentMode() {
    if (!m_pDoc)
        return false;
    m_pList->clear();
    const QStringList names = PictureNames(true);
    m_pList->addItems(names);
    return !names.isEmpty();
}

QStringList CImagesView::ListedNames() const {
    QStringList names;
    for (int n = 0; n < m_pList->count(); ++n)
        names.append(m_pList->item(n)->text());
    return names;
}

void CImagesView::SetGifShown(bool bShown) {
    if (!m_pDoc)
        return;
    m_pDoc->IsShowGif = bShown;
    ShowCurrentMode();
}

bool CImagesView::OnUpdate(int nID, CCmdUI& cmdUI) {
    int nMode = -1;
    if (nID == ID_IMAGES_THUMBNAILS)
        nMode = 0;
    else if (nID == ID_IMAGES_PHOTO)
        nMode = 1;
    else if (nID == ID_IMAGES_DETAILS)
        nMode = 2;
    if (nMode < 0)
        return false;
    cmdUI.Enable(true);
    if (m_pDoc)
        cmdUI.SetRadio(m_pDoc->ViewMode == nMode);
    return true;
}

bool CImagesView::OnCommand(int nID) {
    const int nMode = nID == ID_IMAGES_THUMBNAILS ? 0
                      : nID == ID_IMAGES_PHOTO    ? 1
                      : nID == ID_IMAGES_DETAILS  ? 2
                                                  : -1;
    if (nMode < 0)
        return false;
    if (m_pDoc && m_pDoc->ViewMode != nMode) {
        m_pDoc->ViewMode = nMode;
        ShowCurrentMode();
    }
    return true;
}
