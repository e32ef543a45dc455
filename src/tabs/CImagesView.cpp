/*
 * Lays out three children over one settings object that holds the mode (0, 1 or 2) and the GIF
 * filter. LayoutChildren stores the mode, then places, shows or hides the children.
 * ShowCurrentMode also reloads the list that mode shows. The photo area follows the thumbnail
 * list's current picture. Commands go through OnUpdate and OnCommand. Hiding and showing the tab
 * stops and resumes both lists' loaders. With no settings object, most methods do nothing.
 */
#include "tabs/CImagesView.h"

#include "controls/CommandIds.h"
#include "store/ScrapStore.h"
#include "tabs/CDetailList.h"
#include "tabs/CImageArea.h"
#include "tabs/CThumbnailCtrl.h"
#include "tabs/ImageFiles.h"
#include "tabs/ImageViewSettings.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>

namespace {

// With a view 600 high, the strip covers y 455 to 597 and the photo area ends at 450, leaving a
// 5-pixel gap between them.
constexpr int kStripTop = 145; // the strip's top, from the view's bottom edge
constexpr int kStripHeight = 142;
constexpr int kPhotoMargin = 150; // the photo area stops this far above the bottom edge

} // namespace

CImagesView::CImagesView(QWidget* pParent)
    : QWidget(pParent), m_pImageArea(new CImageArea(this)), m_pThumbnails(new CThumbnailCtrl(this)),
      m_pDetails(new CDetailList(this)) {
    setObjectName(QStringLiteral("59653"));
    // Each child starts with no size, and only the thumbnail list starts visible; a mode must be
    // laid out before anything appears.
    m_pImageArea->setGeometry(QRect());
    m_pDetails->setGeometry(QRect());
    m_pThumbnails->setGeometry(QRect());
    m_pDetails->hide();
    m_pImageArea->hide();
    // Only the thumbnail list drives the photo area. The detail list's current item never changes
    // the picture shown.
    connect(m_pThumbnails, &CThumbnailCtrl::currentPictureChanged, this, &CImagesView::ShowPicture);
}

CImagesView::~CImagesView() {
    // The lists' loaders go first: nothing may arrive while the children are torn down.
    m_pThumbnails->StopLoading();
    m_pDetails->StopLoading();
}

void CImagesView::SetSettings(ImageViewSettings* pSettings) {
    m_pSettings = pSettings;
    m_pThumbnails->SetSettings(pSettings);
    m_pDetails->SetSettings(pSettings);
}

bool CImagesView::SetImageFolder(const QString& strScrapFolder) {
    m_strFolder = strScrapFolder + QLatin1Char('/') + ScrapFiles::Images;
    m_pThumbnails->SetFolder(m_strFolder);
    m_pDetails->SetFolder(m_strFolder);
    // The lists get the new folder but keep their rows until something reloads them.
    return HasImageFiles(m_strFolder);
}

CImageListCtrl* CImagesView::GetActiveList() const {
    // No settings, mode 0, mode 1 and any unknown mode all give the thumbnail list.
    if (m_pSettings && m_pSettings->ViewMode == 2)
        return m_pDetails;
    return m_pThumbnails;
}

QStringList CImagesView::ListedNames() const {
    return GetActiveList()->GetNames();
}

bool CImagesView::ShowCurrentMode() {
    if (!m_pSettings)
        return false;
    const int nMode = m_pSettings->ViewMode;
    LayoutChildren(nMode);
    if (nMode == 0)
        m_pThumbnails->SetLeftAligned(false);
    else if (nMode == 1)
        m_pThumbnails->SetLeftAligned(true);
    else if (nMode != 2)
        return false; // no such mode: nothing is shown until one is chosen
    // The active list is given the view's folder again before it reloads, so it lists exactly this
    // view's folder.
    CImageListCtrl* pList = GetActiveList();
    pList->SetFolder(m_strFolder);
    return pList->Reload();
}

void CImagesView::LayoutChildren(int nMode) {
    if (!m_pSettings)
        return;
    // The mode is stored even when unknown. The switch below then leaves every child as it was,
    // but the focus still goes to the thumbnails.
    m_pSettings->ViewMode = nMode;
    const int w = width();
    const int h = height();
    switch (nMode) {
    case 0:
        m_pDetails->hide();
        m_pImageArea->hide();
        m_pThumbnails->setGeometry(0, 0, w, h);
        m_pThumbnails->show();
        break;
    case 1:
        m_pDetails->hide();
        // std::max keeps the photo area's height at zero or above when the view is less than 150
        // pixels high.
        m_pImageArea->setGeometry(0, 0, w, std::max(0, h - kPhotoMargin));
        m_pImageArea->show();
        m_pThumbnails->setGeometry(0, h - kStripTop, w, kStripHeight);
        m_pThumbnails->show();
        break;
    case 2:
        m_pDetails->setGeometry(0, 0, w, h);
        m_pDetails->show();
        m_pImageArea->hide();
        m_pThumbnails->hide();
        break;
    default:
        break;
    }
    // The focus given to the tab (F6, a tab switch) goes to the list shown.
    setFocusProxy(nMode == 2 ? static_cast<QWidget*>(m_pDetails) : m_pThumbnails);
    update();
}

void CImagesView::SetGifShown(bool bShown) {
    if (!m_pSettings)
        return;
    m_pSettings->IsShowGif = bShown;
    const int nMode = m_pSettings->ViewMode;
    // Modes 0 and 1 share the thumbnail list. With an unknown mode, the filter is stored but
    // nothing reloads.
    if (nMode == 0 || nMode == 1)
        m_pThumbnails->Reload();
    else if (nMode == 2)
        m_pDetails->Reload();
}

void CImagesView::ShowPicture() {
    m_pImageArea->SetPicture(m_pThumbnails->HasCurrentPicture(), m_pThumbnails->GetCurrentPicture(),
                             m_pThumbnails->IsCurrentPictureTooLarge());
    // The photo is read by the name of the file it shows.
    m_pImageArea->setAccessibleDescription(m_pThumbnails->GetCurrentName());
    update();
}

// Any other command returns -1, and the callers then report it as not handled here.
int CImagesView::ModeOfCommand(int nID) {
    switch (nID) {
    case ID_IMAGES_THUMBNAILS:
        return 0;
    case ID_IMAGES_PHOTO:
        return 1;
    case ID_IMAGES_DETAILS:
        return 2;
    default:
        return -1;
    }
}

bool CImagesView::OnUpdate(int nID, CCmdUI& cmdUI) {
    if (nID == ID_IMAGES_COPY || nID == ID_IMAGES_TO_DESKTOP) {
        // Copy and send to the desktop are enabled only with a document and a current item in the
        // active list.
        cmdUI.Enable(m_pSettings && GetActiveList()->HasCurrentItem());
        return true;
    }
    const int nMode = ModeOfCommand(nID);
    if (nMode < 0)
        return false;
    // Mode commands are always enabled; the radio mark is set only when settings tell which mode
    // is shown.
    cmdUI.Enable(true);
    if (m_pSettings)
        cmdUI.SetRadio(m_pSettings->ViewMode == nMode);
    return true;
}

bool CImagesView::OnCommand(int nID) {
    if (nID == ID_IMAGES_COPY) {
        if (m_pSettings)
            GetActiveList()->CopyToClipboard();
        return true;
    }
    if (nID == ID_IMAGES_TO_DESKTOP) {
        if (m_pSettings)
            GetActiveList()->SendToDesktop();
        return true;
    }
    const int nMode = ModeOfCommand(nID);
    if (nMode < 0)
        return false;
    // Choosing the mode already shown does nothing, not even a reload.
    if (m_pSettings && m_pSettings->ViewMode != nMode) {
        LayoutChildren(nMode);
        ShowCurrentMode();
    }
    return true;
}

void CImagesView::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // The white fill shows wherever no child covers the view, such as the gap between photo and
    // strip in mode 1.
    dc.fillRect(rect(), QColor(255, 255, 255));
}

void CImagesView::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // Laying out again on every resize keeps the strip anchored to the bottom edge.
    if (m_pSettings)
        LayoutChildren(m_pSettings->ViewMode);
}

void CImagesView::hideEvent(QHideEvent* pEvent) {
    QWidget::hideEvent(pEvent);
    // Nobody sees the lists now, and showing the tab again reloads them: spare the CPU.
    if (!pEvent->spontaneous()) {
        m_pThumbnails->StopLoading();
        m_pDetails->StopLoading();
    }
}

void CImagesView::showEvent(QShowEvent* pEvent) {
    QWidget::showEvent(pEvent);
    // Only a show by the program resumes loading, matching the hide above. Resuming starts a
    // loader for the rows that have nothing loaded yet.
    if (!pEvent->spontaneous()) {
        m_pThumbnails->ResumeLoading();
        m_pDetails->ResumeLoading();
    }
}
