#pragma once

#include "controls/CCmdTarget.h"

#include <QStringList>
#include <QWidget>

class CMovrelDoc;
class QListWidget;

// The 画像 tab: the pictures of the scrap's Images folder, listed by name.
class CImagesView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CImagesView(QWidget* pParent = nullptr);

    void SetDocument(CMovrelDoc* pDoc) { m_pDoc = pDoc; }
    // Images folder = scrap folder + "/Images"; true when it holds at least one picture file
    // (the GIF filter not applied). The list is not reloaded.
    bool SetImageFolder(const QString& strScrapFolder);
    // Reloads the list for the document's mode and GIF filter; true when something is listed.
    bool ShowCurrentMode();
    void SetGifShown(bool bShown);
    const QString& GetImageFolder() const { return m_strFolder; }
    QStringList ListedNames() const;

    // 0 when the name is not a picture, else the decoder's format number.
    static int ImageTypeFromName(const QString& strName);

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

private:
    QStringList PictureNames(bool bApplyGifFilter) const;

    CMovrelDoc* m_pDoc = nullptr;
    QString m_strFolder;
    QListWidget* m_pList;
};
