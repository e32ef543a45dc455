// The main frame's printing of the whole-page picture: the print command, the preview that
// takes the client area, and the print settings dialog.
#include "CMainFrame.h"
#include "CMovrelApp.h"
#include "CPrintToolBar.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "print/CLangPreviewView.h"
#include "print/CPagePrinter.h"
#include "print/CPrintSettingDlg.h"

#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>

namespace {

const QString kCannotStart = QStringLiteral("印刷ジョブを開始できませんでした。");
const int kPreviewDpi = 80;

} // namespace

QPageLayout CMainFrame::DefaultPdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void CMainFrame::OnFilePrint() {
    CSBImage* pImage = m_pDoc->GetCurImage();
    if (!pImage || !m_pDoc->IsLoaded())
        return;
    const PrintSettings settings = m_pDoc->m_printSettings;
    CPagePrinter job(CPagePrinter::MakePrintPicture(pImage), settings);
    if (!job.HasPicture()) {
        CPrompt::Error(this, kCannotStart);
        return;
    }
    CMovrelApp::m_bPortrait = settings.Orientation == 0;
    QPrinter printer(QPrinter::HighResolution);
    CMovrelApp::SelectRememberedPrinter(printer, CMovrelApp::m_bPortrait);
    // The spooler lists the job by the scrap's title; a PDF printer writes it as the Title.
    printer.setDocName(m_pDoc->GetTitle());
    // The page range offered: one sheet in mode 0, the sheets as set in mode 2, and what the
    // printer's paper gives in the others.
    job.Prepare(printer);
    const int nMax = settings.FitMode == PRINT_FIT_ONE_PAGE ? 1 : job.PageCount();
    printer.setFromTo(1, settings.FitMode == PRINT_FIT_PAGES ? nMax : 1);
    if (settings.FitMode == PRINT_FIT_PAGES)
        printer.setPrintRange(QPrinter::PageRange);
    if (m_pPrintAsk->PrintDialog(printer, this, 1, nMax) != QDialog::Accepted)
        return;
    int nFrom = 0, nTo = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        nFrom = printer.fromPage();
        nTo = printer.toPage();
    }
    if (!job.Print(printer, nFrom, nTo))
        CPrompt::Error(this, kCannotStart);
}

void CMainFrame::OnFilePrintPreview() {
    if (m_pPreview)
        return;
    CSBImage* pImage = m_pDoc->GetCurImage();
    CAllView* pView = m_pDoc->GetCurView();
    if (!pImage || !pView || !m_pDoc->IsLoaded())
        return;
    if (!MakePreviewJob(0)) {
        CPrompt::Error(this, QStringLiteral("コマンドの実行に失敗しました。"));
        return;
    }
    auto pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    CMovrelApp::SelectRememberedPrinter(*pPrinter, CMovrelApp::m_bPortrait);
    pPrinter->setDocName(m_pDoc->GetTitle());
    pView->m_ptSavedScroll = pView->ScrollPosition();
    m_pPreviewSource = pView;

    m_pPreview = new CLangPreviewView(std::move(pPrinter), this);
    m_pPreview->SetSheets(
        [this](const QSize& sizePrintable, int nDpiX, int nDpiY) {
            return m_pPreviewJob ? m_pPreviewJob->PrepareFor(sizePrintable, nDpiX, nDpiY) : 0;
        },
        [this](QPainter& dc, int nSheet) {
            if (m_pPreviewJob)
                m_pPreviewJob->PrintPage(dc, nSheet);
        });
    // Each step in doubles the detail the pages are drawn with.
    connect(m_pPreview, &CLangPreviewView::zoomChanged, this, [this](int nState) {
        if (!m_pPreviewJob || !m_pPreview)
            return;
        m_pPreviewJob->SetMaxPictureDpi(kPreviewDpi << nState);
        m_pPreview->RefreshPages();
    });
    connect(m_pPreview, &CLangPreviewView::closeRequested, this, [this] { ClosePreview(false); });
    connect(m_pPreview, &CLangPreviewView::printRequested, this, [this] { ClosePreview(true); });
    m_bToolBarBeforePreview = !m_pToolBar->isHidden();
    m_bSearchBarBeforePreview = !m_pSearchBar->isHidden();
    m_pToolBar->hide();
    m_pSearchBar->hide();
    takeCentralWidget()->hide();
    setCentralWidget(m_pPreview);
    // Showing the preview lays its pages out once.
    m_pPreview->show();
    RequestIdleUpdate();
}

bool CMainFrame::MakePreviewJob(int nZoomState) {
    auto pJob = std::make_unique<CPagePrinter>(
        CPagePrinter::MakePrintPicture(m_pDoc->GetCurImage()), m_pDoc->m_printSettings);
    if (!pJob->HasPicture())
        return false;
    m_pPreviewJob = std::move(pJob);
    // Enough for the preview's largest zoom on a screen; every page is held in memory.
    m_pPreviewJob->SetMaxPictureDpi(kPreviewDpi << nZoomState);
    CMovrelApp::m_bPortrait = m_pDoc->m_printSettings.Orientation == 0;
    return true;
}

void CMainFrame::ClosePreview(bool bThenPrint) {
    if (!m_pPreview)
        return;
    CLangPreviewView* pPreview = m_pPreview;
    m_pPreview = nullptr;
    m_pPreviewJob.reset();
    // The preview goes once its button has finished with it; the client area is the
    // splitter's again at once.
    takeCentralWidget();
    pPreview->hide();
    pPreview->deleteLater();
    setCentralWidget(m_pSplitter);
    m_pSplitter->show();
    m_pToolBar->setVisible(m_bToolBarBeforePreview);
    m_pSearchBar->setVisible(m_bSearchBarBeforePreview);
    if (m_pPreviewSource) {
        m_pPreviewSource->ScrollBack();
        m_pPreviewSource->viewport()->repaint();
    }
    m_pPreviewSource.clear();
    RequestIdleUpdate();
    if (bThenPrint)
        SendCommand(ID_FILE_PRINT);
}

void CMainFrame::OnPrintSettings() {
    CPrintSettingDlg dialog(this);
    dialog.m_settings = m_pDoc->m_printSettings;
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pDoc->m_printSettings = dialog.m_settings;
    // An open preview shows what its 印刷 would print: the pages of the new settings.
    if (m_pPreview && MakePreviewJob(m_pPreview->ZoomState())) {
        m_pPreview->SetOrientation(CMovrelApp::m_bPortrait ? QPageLayout::Portrait
                                                           : QPageLayout::Landscape);
        m_pPreview->RefreshPages();
    }
}
