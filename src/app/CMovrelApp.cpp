#include "CMovrelApp.h"

#include "CMainFrame.h"
#include "CSingleInstance.h"
#include "CommandLine.h"
#include "capture/CaptureFolder.h"
#include "controls/CPrompt.h"
#include "controls/SharedFont.h"
#include "dialogs/CAddFolderDlg.h"
#include "dialogs/CTreeImageList.h"
#include "store/CaptureImport.h"
#include "store/ScrapStore.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTranslator>

namespace {

// Kept in memory only, for the life of the process.
QString& RememberedPrinter() {
    static QString s_strName;
    return s_strName;
}

} // namespace

CMovrelApp::CMovrelApp(int& argc, char** argv) : QApplication(argc, argv) {
    // The interface is Japanese whatever the locale: Qt's own dialogs and buttons too.
    auto* pTranslator = new QTranslator(this);
    if (pTranslator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(pTranslator);
    // The program's icon: the scrapbook emblem of the add dialog.
    setWindowIcon(QIcon(CTreeImageList::Emblem()));
}

CMovrelApp::~CMovrelApp() {
    // The window goes before the application object it lives in.
    m_pMainFrame.reset();
}

CMovrelApp* CMovrelApp::Instance() {
    return qobject_cast<CMovrelApp*>(QCoreApplication::instance());
}

int CMovrelApp::Run() {
    if (!InitInstance())
        return 0;
    return exec();
}

bool CMovrelApp::RunImport(QString& strHandOverPath) {
    QString strName;
    if (!GetProposedScrapName(strHandOverPath, strName))
        return true;

    // Taking a scrapbook folder for a capture would empty a scrap (or the scrapbook) on Cancel.
    const QString strRoot = ::GetScrapbookRoot();
    if (!strRoot.isEmpty()) {
        QString strCanonical = QFileInfo(strRoot).canonicalFilePath();
        if (strCanonical.isEmpty())
            strCanonical = QDir::cleanPath(strRoot);
        if (IsSameOrBelow(strHandOverPath, strCanonical) ||
            IsSameOrBelow(strCanonical, strHandOverPath))
            return true;
    }

    CAddFolderDlg dlg;
    dlg.m_strName = strName;
    if (dlg.exec() != QDialog::Accepted) {
        DiscardCapture(strHandOverPath);
        RemoveEmptyCaptureParents(strHandOverPath);
        return false;
    }
    QString strError;
    if (!ImportCapture(strHandOverPath, dlg.m_strPath, &strError) && !strError.isEmpty()) {
        // What could not be copied stays in the capture folder, which is kept.
        CPrompt::Error(nullptr, QStringLiteral("取り込めなかったファイルがあります。\n%1\n"
                                               "残りのファイルは %2 にあります。")
                                    .arg(strError, QDir::toNativeSeparators(strHandOverPath)));
    }
    RemoveEmptyCaptureParents(strHandOverPath);
    // In the same canonical form as the tree's root and as paths handed over by later starts.
    const QString strScrap = LongPathName(dlg.m_strPath);
    strHandOverPath = strScrap.isEmpty() ? dlg.m_strPath : strScrap;
    return true;
}

bool CMovrelApp::InitInstance() {
    // Names in Korean or Chinese fall back to a face that has them, from the first window on.
    UseCjkFallbackFonts();
    // 1-2. The hand-over switch, its long form, and the import of a capture.
    m_strHandOverPath = ReadHandOverSwitch(JoinCommandLine(arguments()));
    if (!m_strHandOverPath.isEmpty()) {
        m_strHandOverPath = LongPathName(m_strHandOverPath);
        // The add dialog is the only window so far: closing it must not end the event loop.
        setQuitOnLastWindowClosed(false);
        const bool bImported = RunImport(m_strHandOverPath);
        setQuitOnLastWindowClosed(true);
        if (!bImported)
            return false;
    }

    // 3. One instance per user: a later start hands its path over and ends.
    m_pInstance = std::make_unique<CSingleInstance>();
    if (!m_pInstance->Start()) {
        CSingleInstance::HandOver(m_strHandOverPath);
        return false;
    }

    // 4. The shared UI font.
    GetSharedUiFont();

    // 6. The settings root: a plain QSettings() reads and writes コヴレーン/モヴレル.
    setOrganizationName(QStringLiteral("コヴレーン"));
    setApplicationName(ScrapFiles::ProductName);

    // 7-9. The main window, the scrapbook root and the folder tree.
    m_pMainFrame = std::make_unique<CMainFrame>();
    m_strRoot = ::GetScrapbookRoot();
    if (!m_strRoot.isEmpty()) {
        QDir().mkpath(m_strRoot);
        // Handed-over paths are canonical; a linked documents folder must still match them.
        const QString strCanonical = LongPathName(m_strRoot);
        if (!strCanonical.isEmpty())
            m_strRoot = strCanonical;
    }
    if (!m_pMainFrame->InitFrame(m_strRoot, m_strHandOverPath))
        return false;
    connect(m_pInstance.get(), &CSingleInstance::handOverReceived, this,
            &CMovrelApp::OnHandOverReceived);

    // 10. Show the main window.
    m_pMainFrame->show();
    return true;
}

void CMovrelApp::OnHandOverReceived(const QString& strPath, const QByteArray& token) {
    if (!m_pMainFrame)
        return;
    m_pMainFrame->BringForward(token);
    if (strPath.isEmpty())
        return;
    m_pMainFrame->OnHandOver(strPath);
}

void CMovrelApp::SelectRememberedPrinter(QPrinter& printer, bool bPortrait) {
    const QString strName = RememberedPrinter();
    const QPrinterInfo info =
        strName.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(strName);
    // A printer that is gone leaves the selection as it was; only the orientation is forced.
    if (!info.isNull()) {
        printer.setPrinterName(info.printerName());
        const QPageSize pageSize = info.defaultPageSize();
        if (pageSize.isValid())
            printer.setPageSize(pageSize);
        printer.setDuplex(info.defaultDuplexMode());
        printer.setColorMode(info.defaultColorMode());
    }
    printer.setPageOrientation(bPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
}

bool CMovrelApp::GetRememberedPrinterDefaults(QPrinter& printer) {
    SelectRememberedPrinter(printer, m_bPortrait);
    return true;
}

int CMovrelApp::ShowPrinterDialog(QPrinter& printer, bool bSetup, QWidget* pParent, int nMinPage,
                                  int nMaxPage) {
    // The dialog reads the printer when it is made: the remembered one goes in first.
    SelectRememberedPrinter(printer, m_bPortrait);
    QPrintDialog dialog(&printer, pParent);
    if (!bSetup && nMaxPage > 0) {
        dialog.setMinMax(nMinPage, qMax(nMinPage, nMaxPage));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    }
    if (bSetup) {
        // Set-up only: no page numbers, no selection, no printing to a file.
        dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
        dialog.setWindowTitle(QStringLiteral("プリンタの設定"));
        // Its OK button sets the printer up; it must not read as if it printed.
        if (auto* pButtons = dialog.findChild<QDialogButtonBox*>()) {
            if (QPushButton* pOK = pButtons->button(QDialogButtonBox::Ok))
                pOK->setText(QStringLiteral("OK"));
        }
    }
    const int nResult = dialog.exec();
    if (nResult == QDialog::Accepted) {
        RememberedPrinter() =
            printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    }
    return nResult;
}

QString CMovrelApp::GetRememberedPrinter() {
    return RememberedPrinter();
}
