#pragma once

#include <QWebEnginePage>

// The page a capture loads: it goes only to http and https addresses, opens no windows and
// grants nothing it asks for (the engine refuses permissions it is not given).
class CCapturePage : public QWebEnginePage {
    Q_OBJECT
public:
    CCapturePage(QWebEngineProfile* pProfile, QObject* pParent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool bMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& strMessage,
                                  int nLine, const QString& strSource) override;
};
