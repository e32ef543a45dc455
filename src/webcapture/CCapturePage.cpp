#include "CCapturePage.h"

CCapturePage::CCapturePage(QWebEngineProfile* pProfile, QObject* pParent)
    : QWebEnginePage(pProfile, pParent) {}

bool CCapturePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool bMainFrame) {
    const QString strScheme = url.scheme();
    if (strScheme == QLatin1String("http") || strScheme == QLatin1String("https"))
        return true;
    // Frames may show inline content; the page itself never leaves the web.
    return !bMainFrame &&
           (strScheme == QLatin1String("about") || strScheme == QLatin1String("data") ||
            strScheme == QLatin1String("blob"));
}

QWebEnginePage* CCapturePage::createWindow(WebWindowType) {
    return nullptr;
}

void CCapturePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                            const QString&) {
    // The page's console output is not ours to print.
}
