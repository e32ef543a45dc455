#pragma once

#include "CPrintAsk.h"
#include "controls/CCmdTarget.h"
#include "controls/CFindDialog.h"
#include "doc/CScrapFrame.h"
#include "print/CPrintHost.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QPageLayout>
#include <QPointer>
#include <memory>

class CAllView;
class CAppCommands;
class CCommandRouter;
class CCommandTable;
class CDimEditCtrl;
class CFolderTreeCtrl;
class CFullTextSearch;
class CImagesView;
class CLangPreviewView;
class CLeftView;
class CMovrelDoc;
class CMovrelView;
class CPrintCommands;
class CPrintToolBar;
class CSBImage;
class CScrapStatusBar;
class CTextView;
class QMenu;
class QPrinter;
class QSplitter;
class QToolBar;

// The program's only top-level window: menu bar (switched per tab), the main and the search
// tool bars, the status bar, and the folder tree and the scrap side by side. It creates the
// document and the four scrap views, routes commands through the command chain and runs the
// update rules, remembers its placement in the settings and asks before changes are lost.
class CMainFrame : public QMainWindow, public CCmdTarget, public CScrapFrame, public CPrintHost {
    Q_OBJECT
public:
    // Show states stored in "nShowCmd".
    enum : int {
        SW_HIDE = 0,
        SW_SHOWNORMAL = 1,
        SW_SHOWMINIMIZED = 2,
        SW_MAXIMIZE = 3,
        SW_MINIMIZE = 6,
        SW_SHOWMINNOACTIVE = 7
    };

    explicit CMainFrame(QWidget* pParent = nullptr);
    ~CMainFrame() override;

    // Start-up: gives the scrapbook root to the folder tree and selects strSelectPath.
    bool InitFrame(const QString& strRoot, const QString& strSelectPath);
    // A second instance handed over a scrap path: the tree selects it. With unsaved changes the
    // user is asked first and may keep the open scrap (Cancel): the new scrap is only added.
    void OnHandOver(const QString& strPath);
    // A later start asked for the window: restored if minimised, raised and activated, with
    // the desktop's activation token that start was given where it had one. Where the desktop
    // does not let the window come forward, it asks for the user's attention instead.
    void BringForward(const QByteArray& token);
    // How long the window waits to become active before it asks for attention.
    static constexpr int ACTIVATION_WAIT_MS = 500;

    // CScrapFrame
    void SetZoomText(int nPercent) override;
    QString GetZoomText() const override;
    void SetPenButtonImage(int nPenKind) override;
    void ShowSearchBar(bool bShow) override;
    void SetMenuForTab(int nTab) override;
    void OnTitleChanged(const QString& strTitle) override;
    void RequestIdleUpdate() override;
    bool SendCommand(int nID) override;

    // CCmdTarget: the frame's own commands.
    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

    // CPrintHost
    CSBImage* PrintPicture() const override;
    QString PrintTitle() const override;
    PrintSettings& PrintSettingsOfScrap() override;
    QWidget* PrintWindow() override;
    void SelectPrinter(QPrinter& printer, bool bPortrait) override;
    int AskPrint(QPrinter& printer, int nMinPage, int nMaxPage) override;
    int AskPageSetup(QPrinter& printer, const QString& strTitle) override;
    QString AskSaveName(const QString& strTitle, const QString& strSuggested,
                        const QStringList& filters, QString* pChosenFilter) override;
    void ShowPreview(CLangPreviewView* pPreview) override;
    void HidePreview(CLangPreviewView* pPreview) override;
    bool RunCommand(int nID) override;

    // Its child widgets and helpers, for the application object and tests.
    CMovrelDoc* GetDocument() const { return m_pDoc; }
    CCommandTable* GetCommandTable() const { return m_pTable; }
    CCommandRouter* GetRouter() const { return m_pRouter; }
    CLeftView* GetLeftView() const { return m_pLeftView; }
    CFolderTreeCtrl* GetTreeCtrl() const;
    CMovrelView* GetScrapView() const { return m_pScrapView; }
    CPrintToolBar* GetMainToolBar() const { return m_pToolBar; }
    QToolBar* GetSearchToolBar() const { return m_pSearchBar; }
    CDimEditCtrl* GetSearchBox() const { return m_pSearchBox; }
    CScrapStatusBar* GetStatusBar() const { return m_pStatusBar; }
    QSplitter* GetSplitter() const { return m_pSplitter; }
    CAllView* GetWholeView() const { return m_pWholeView; }
    CAllView* GetCopyView() const { return m_pCopyView; }
    CTextView* GetTextView() const { return m_pTextView; }
    CImagesView* GetImagesView() const { return m_pImagesView; }
    CFindDialog* GetFindDialog() const { return m_pFindDialog; }
    CAppCommands* GetAppCommands() const { return m_pAppCommands.get(); }
    // The text index and the すべて検索 hit list.
    CFullTextSearch* GetFullTextSearch() const { return m_pFullText; }
    // The menu bar shown now: 128, 136 or 138.
    int GetMenuId() const { return m_nMenuId; }
    // The pull-downs of a menu bar (128, 136, 138) and the picture display menu (134).
    QList<QMenu*> MenuBarMenus(int nMenuId) const;
    QMenu* PictureDisplayMenu() const { return m_pMenu134; }
    // The pen drop-down as it would be shown now (tests look at it without showing it); none
    // when the ペン sub-menu cannot be found.
    std::unique_ptr<QMenu> BuildPenMenu() const;
    // The show command the window had when it was last closed or would be closed now.
    int CurrentShowCmd() const;
    // Where the window goes at the first start (no size stored yet): four fifths of the
    // available area, centred, so that its frame and status bar are on the screen however the
    // platform counts the area; never below the window's minimum size.
    static QRect FirstPlacement(const QRect& rcAvail);
    // The home page address (setting "HomePage", or the program's default).
    static QString HomePageAddress();
    static QString HelpFilePath();
    // The print preview while it is shown; ClosePreview ends it (then printing, with bThenPrint).
    CLangPreviewView* GetPreviewView() const;
    void ClosePreview(bool bThenPrint);
    CPrintCommands* GetPrintCommands() const { return m_pPrint; }
    // Who answers the print dialog, the paper set-up and the file name questions (nullptr:
    // the windows). Not owned.
    void SetPrintAsk(CPrintAsk* pAsk) { m_pPrintAsk = pAsk ? pAsk : &m_windowAsk; }

signals:
    // The full-text search dialog asked for the next hit.
    void fullTextFindNext(const QString& strText, bool bMatchCase, bool bSearchDown);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void ProcessHandOvers();
    void CreateViews();
    void CreateToolBars();
    void BuildMenus();
    void ReadPlacement();
    void WritePlacement();
    void OnPenDropDown();
    void OnPictureDisplayMenu();
    void OnFullTextSearch();
    void OnFullTextFindAll();
    void OnHelp();
    void OnHomePage();
    void FocusNextPane(bool bForward);
    bool OnUpdatePane(int nID, CCmdUI& cmdUI);
    // The whole-page views are read by the scrap's name and picture size, and described by the
    // first lines of its text.
    void NamePageViews();
    QList<CCmdTarget*> CommandChain() const;

    CCommandTable* m_pTable = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    std::unique_ptr<CAppCommands> m_pAppCommands;
    CMovrelDoc* m_pDoc = nullptr;
    QSplitter* m_pSplitter = nullptr;
    CLeftView* m_pLeftView = nullptr;
    CMovrelView* m_pScrapView = nullptr;
    CAllView* m_pWholeView = nullptr;
    CAllView* m_pCopyView = nullptr;
    CTextView* m_pTextView = nullptr;
    CImagesView* m_pImagesView = nullptr;
    CPrintToolBar* m_pToolBar = nullptr;
    QToolBar* m_pSearchBar = nullptr;
    CDimEditCtrl* m_pSearchBox = nullptr;
    CScrapStatusBar* m_pStatusBar = nullptr;
    bool m_bFindWaiting = false; // a full-text search waits for the index
    QPointer<CFindDialog> m_pFindDialog;
    CFullTextSearch* m_pFullText = nullptr;
    QMenu* m_pMenu134 = nullptr;
    QHash<int, QList<QMenu*>> m_menuBars;
    int m_nMenuId = 128;
    bool m_bShownOnce = false;
    // Scrap paths handed over and not yet taken: they wait while a question is open.
    QStringList m_pendingHandOvers;
    bool m_bAskingHandOver = false;
    QBasicTimer m_handOverRetry;
    // Printing and export; the page view the preview covers, and the bars it hides.
    CPrintCommands* m_pPrint = nullptr;
    QPointer<CAllView> m_pPreviewSource;
    bool m_bToolBarBeforePreview = true;
    bool m_bSearchBarBeforePreview = false;
    // The picture size each whole-page view last reported (empty: none loaded).
    QHash<const CAllView*, QSize> m_pageSizes;
    CPrintAsk m_windowAsk;
    CPrintAsk* m_pPrintAsk = &m_windowAsk;
};
