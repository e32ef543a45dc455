// The main frame as the host of printing and export: the current page tab's picture, the
// questions to the user, and the client area the preview takes.
#include "CMainFrame.h"
#include "CMovrelApp.h"
#include "CPrintToolBar.h"
#include "doc/CMovrelDoc.h"
#include "pageview/CAllView.h"
#include "print/CLangPreviewView.h"
#include "print/CPrintCommands.h"

#include <QPrinter>
#include <QSplitter>
#include <QToolBar>

CSBImage* CMainFrame::PrintPicture() const {
    // Only tabs 0 and 1 of a loaded document have a picture to print; any other tab, or an
    // unloaded document, gives nullptr.
    const int nTab = m_pDoc->m_nCurTab;
    return (nTab == 0 || nTab == 1) && m_pDoc->IsLoaded() ? m_pDoc->GetCurImage() : nullptr;
}

QString CMainFrame::PrintTitle() const {
    return m_pDoc->GetTitle();
}

PrintSettings& CMainFrame::PrintSettingsOfScrap() {
    return m_pDoc->m_printSettings;
}

QWidget* CMainFrame::PrintWindow() {
    return this;
}

void CMainFrame::SelectPrinter(QPrinter& printer, bool bPortrait) {
    // Stored before the printer is chosen, so that later dialogs and GetRememberedPrinterDefaults
    // force the same orientation.
    CMovrelApp::m_bPortrait = bPortrait;
    CMovrelApp::SelectRememberedPrinter(printer, bPortrait);
}

int CMainFrame::AskPrint(QPrinter& printer, int nMinPage, int nMaxPage) {
    return m_pPrintAsk->PrintDialog(printer, this, nMinPage, nMaxPage);
}

int CMainFrame::AskPageSetup(QPrinter& printer, const QString& strTitle) {
    return m_pPrintAsk->PageSetup(printer, this, strTitle);
}

QString CMainFrame::AskSaveName(const QString& strTitle, const QString& strSuggested,
                                const QStringList& filters, QString* pChosenFilter) {
    return m_pPrintAsk->SaveName(this, strTitle, strSuggested, filters, pChosenFilter);
}

void CMainFrame::ShowPreview(CLangPreviewView* pPreview) {
    // The page comes back where it was when the preview goes.
    if (CAllView* pView = m_pDoc->GetCurView()) {
        // HidePreview scrolls this view back to the saved position when the preview closes.
        pView->m_ptSavedScroll = pView->ScrollPosition();
        m_pPreviewSource = pView;
    }
    // The bars' visibility is recorded before they are hidden, so HidePreview restores each bar
    // exactly as it was.
    m_bToolBarBeforePreview = !m_pToolBar->isHidden();
    m_bSearchBarBeforePreview = !m_pSearchBar->isHidden();
    m_pToolBar->hide();
    m_pSearchBar->hide();
    // setCentralWidget deletes the current central widget, so the splitter is taken out and hidden
    // first to keep it alive for HidePreview.
    takeCentralWidget()->hide();
    setCentralWidget(pPreview);
    RequestIdleUpdate();
}

void CMainFrame::HidePreview(CLangPreviewView*) {
    // Taking the preview out first keeps setCentralWidget from deleting it when the splitter goes
    // back.
    takeCentralWidget();
    setCentralWidget(m_pSplitter);
    m_pSplitter->show();
    m_pToolBar->setVisible(m_bToolBarBeforePreview);
    m_pSearchBar->setVisible(m_bSearchBarBeforePreview);
    // The source view is checked first, since it may be gone while the preview was shown.
    if (m_pPreviewSource) {
        m_pPreviewSource->ScrollBack();
        m_pPreviewSource->viewport()->repaint();
    }
    m_pPreviewSource.clear();
    RequestIdleUpdate();
}

bool CMainFrame::RunCommand(int nID) {
    return SendCommand(nID);
}

CLangPreviewView* CMainFrame::GetPreviewView() const {
    // Null when there is no print job, and so no preview.
    return m_pPrint ? m_pPrint->PreviewView() : nullptr;
}

void CMainFrame::ClosePreview(bool bThenPrint) {
    m_pPrint->ClosePreview(bThenPrint);
}
