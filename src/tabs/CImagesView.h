#pragma once

#include "controls/CCmdTarget.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class CDetailList;
class CImageArea;
class CImageListCtrl;
class CThumbnailCtrl;
struct ImageViewSettings;

// The 画像 tab: the pictures of the scrap's Images folder as thumbnails (mode 0), as one photo
// over a strip of thumbnails (mode 1) or as a detail list (mode 2). The mode and the GIF filter
// are the document's; the view works on them through the settings it is given and changing
// them never marks the scrap modified.
class CImagesView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CImagesView(QWidget* pParent = nullptr);
    ~CImagesView() override;

    // The document's images-tab settings; null: no document, and the view does nothing.
    void SetSettings(ImageViewSettings* pSettings);
    ImageViewSettings* GetSettings() const { return m_pSettings; }

    // Images folder = scrap folder + "/Images", given to both lists; true when it holds at
    // least one picture file (the GIF filter not applied). The lists are not reloaded.
    bool SetImageFolder(const QString& strScrapFolder);
    const QString& GetImageFolder() const { return m_strFolder; }
    // Lays the children out for the mode and reloads the active list; true when something is
    // listed.
    bool ShowCurrentMode();
    // Stores the mode and places the children for it.
    void LayoutChildren(int nMode);
    // Stores the GIF filter and reloads the active list.
    void SetGifShown(bool bShown);

    // The detail list in mode 2, the thumbnail list otherwise.
    CImageListCtrl* GetActiveList() const;
    CThumbnailCtrl* GetThumbnailCtrl() const { return m_pThumbnails; }
    CDetailList* GetDetailList() const { return m_pDetails; }
    CImageArea* GetImageArea() const { return m_pImageArea; }
    // The names the active list shows.
    QStringList ListedNames() const;

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    static int ModeOfCommand(int nID);
    void ShowPicture();

    QString m_strFolder;
    CImageArea* m_pImageArea;
    CThumbnailCtrl* m_pThumbnails;
    CDetailList* m_pDetails;
    ImageViewSettings* m_pSettings = nullptr;
};
