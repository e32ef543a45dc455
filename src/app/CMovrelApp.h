#pragma once

#include <QApplication>
#include <QString>
#include <memory>

class CMainFrame;
class CSingleInstance;
class QPrinter;

// The application object: everything before the main window is shown (the hand-over of a
// capture, the single-instance check, the settings root, the main window and the scrapbook
// root) and the services that live as long as the process.
class CMovrelApp : public QApplication {
    Q_OBJECT
public:
    CMovrelApp(int& argc, char** argv);
    ~CMovrelApp() override;

    // The running application object, or none (tests run on a plain QApplication).
    static CMovrelApp* Instance();

    // The whole start-up; false ends the process at once (import cancelled, second instance,
    // main window not created).
    bool InitInstance();
    // InitInstance, then the event loop; the process's exit code.
    int Run();

    // When strHandOverPath holds the product name: asks for a name and a destination and moves
    // the capture into the new scrap folder (strHandOverPath becomes that folder), or discards
    // the capture and returns false when the user cancels. A path of the scrapbook itself is
    // never taken for a capture.
    static bool RunImport(QString& strHandOverPath);

    const QString& GetRootPath() const { return m_strRoot; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }

    // Orientation to force on the printer: true portrait, false landscape. Printing sets it from
    // the open scrap's print settings before it asks for the remembered printer.
    static inline bool m_bPortrait = false;

    // The printer last chosen in a print or printer set-up dialog is remembered for the rest of
    // the process, by name only: every printing starts from that printer's own defaults.
    //
    // Puts the remembered printer (when it still exists) with its default paper, duplex and
    // colour into printer, then forces the orientation.
    static void SelectRememberedPrinter(QPrinter& printer, bool bPortrait);
    // SelectRememberedPrinter with m_bPortrait; always true.
    static bool GetRememberedPrinterDefaults(QPrinter& printer);
    // The print dialog (bSetup: the printer set-up dialog, which chooses a printer and its paper
    // but prints nothing) on printer, started on the remembered printer; after OK the printer
    // chosen is remembered. The dialog's result.
    // nMaxPage > 0 offers the page range nMinPage..nMaxPage.
    static int ShowPrinterDialog(QPrinter& printer, bool bSetup, QWidget* pParent, int nMinPage = 0,
                                 int nMaxPage = 0);
    // The remembered printer's name; empty when none was chosen (or output went to a file).
    static QString GetRememberedPrinter();

private:
    void OnHandOverReceived(const QString& strPath, const QByteArray& token);

    QString m_strHandOverPath;
    QString m_strRoot;
    std::unique_ptr<CSingleInstance> m_pInstance;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
