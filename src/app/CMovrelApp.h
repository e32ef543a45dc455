#pragma once

#include <QApplication>
#include <QString>
#include <memory>

class CMainFrame;
class CSingleInstance;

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

    const QString& GetHandOverPath() const { return m_strHandOverPath; }
    const QString& GetRootPath() const { return m_strRoot; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }

    // Orientation to force on the printer: true portrait, false landscape.
    bool m_bPortrait = false;

private:
    void OnHandOverReceived(const QString& strPath);

    QString m_strHandOverPath;
    QString m_strRoot;
    std::unique_ptr<CSingleInstance> m_pInstance;
    std::unique_ptr<CMainFrame> m_pMainFrame;
};
