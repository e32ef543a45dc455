#pragma once

#include <QWidget>

class CEmptyHint;
class CMovrelDoc;
class CSBTabCtrl;
class CFolderTreeCtrl;

// The right pane: a plain view of the document whose only child is the tab strip.
class CMovrelView : public QWidget {
    Q_OBJECT
public:
    explicit CMovrelView(QWidget* pParent = nullptr);

    void SetDocument(CMovrelDoc* pDoc);
    CMovrelDoc* GetDocument() const { return m_pDoc; }
    CSBTabCtrl* GetTabCtrl() const { return m_pTabCtrl; }

    // The document's update notification: hint 1 with the folder tree opens the tree's
    // selected item; every other hint is ignored.
    void OnUpdate(int nHint, QObject* pHint);
    // Opens a folder in the document and lets the tab strip choose and show the tab. False when
    // the scrap being left kept changes that could not be saved (it stays open).
    bool OpenFolder(const QString& strPath);
    // Whether the scrapbook holds nothing: then, while no scrap is shown, the page area says
    // how a page gets in.
    void SetScrapbookEmpty(bool bEmpty);
    CEmptyHint* GetEmptyHint() const { return m_pHint; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    CMovrelDoc* m_pDoc = nullptr;
    void UpdateHint();
    void PlaceHint();

    CSBTabCtrl* m_pTabCtrl;
    CEmptyHint* m_pHint;
    bool m_bScrapbookEmpty = false;
    bool m_bReverting = false;
};
