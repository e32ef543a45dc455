#pragma once

#include <QObject>
#include <QPointer>

class CMainFrame;
class CSearchHitPane;
class CTextIndexService;
class QDockWidget;
class QProgressBar;

// The main window's side of the full-text search: the text index of the open scrapbook (with
// its build shown in the status bar), and the すべて検索 hit list in a dock beside the tree,
// whose rows open their scrap on the text tab with the occurrence selected.
class CFullTextSearch : public QObject {
    Q_OBJECT
public:
    explicit CFullTextSearch(CMainFrame* pFrame);
    ~CFullTextSearch() override;

    // The scrapbook the tree shows: its index is opened, or built when there is none.
    void SetRoot(const QString& strRoot);
    // Something below the root changed outside the program's own store calls.
    void FolderChanged(const QString& strPath);
    // Lists every hit of strText in walk order from the root.
    void FindAll(const QString& strText, bool bMatchCase);
    // Shows the nOrdinal-th occurrence (from 0) of the text in the folder's text tab.
    bool OpenHit(const QString& strFolder, const QString& strText, bool bMatchCase, int nOrdinal);

    CTextIndexService* Index() const { return m_pIndex; }
    QDockWidget* Dock() const { return m_pDock; }
    CSearchHitPane* Pane() const { return m_pPane; }
    QProgressBar* BuildProgress() const { return m_pProgress; }

private:
    CMainFrame* m_pFrame;
    CTextIndexService* m_pIndex;
    QDockWidget* m_pDock;
    CSearchHitPane* m_pPane;
    QProgressBar* m_pProgress;
};
