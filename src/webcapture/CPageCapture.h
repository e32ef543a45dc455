#pragma once

// Renders one page with the web engine and writes its capture folder: Main.jpg (the whole page
// at the asked width, rendered in slices no taller than the engine's surfaces, fixed and sticky
// elements only once, lazily loaded pictures loaded), Content.txt and Images/.
//
// Every step waits for the engine by events, never by a fixed pause: a page script runs in an
// isolated world (the page cannot see or change it), and a frame is known to be on screen when a
// one-pixel marker of a new colour shows in the rendered picture.

#include "capture/CCaptureWriter.h"
#include "capture/CaptureOptions.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QNetworkCookieJar;
class QTimer;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;
class CCapturePage;
class CPictureFetcher;

class CPageCapture : public QObject {
    Q_OBJECT
public:
    explicit CPageCapture(const CaptureOptions& options, QObject* pParent = nullptr);
    ~CPageCapture() override;

    void Start();

signals:
    void tempRootMade(const QString& strPath);
    void progress(int nPercent, const QString& strText);
    void notice(const QString& strText);
    // The end: a capture folder, or a message and nothing written.
    void failed(const QString& strText);
    void finished(const QString& strFolder);

private:
    enum class State { Loading, Failing, Preparing, Capturing, Done };

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnLoadFinished(bool bOk);
    void OnLoadTimeout();
    void OnDownload(QWebEngineDownloadRequest* pDownload);
    void Prepare();
    void WaitForPictures(int nRounds);
    void Measure(int nRound);
    void ReadPage();
    void CaptureSlice(int nIndex);
    void WriteCapture();
    void Fail(const QString& strText);

    // Runs a script in the isolated world and calls back with its result.
    void Run(const QString& strScript, std::function<void(const QVariant&)> callback);
    // Calls back once a frame drawn after every change made so far is on screen.
    void SyncFrame(std::function<void()> callback);
    void PollMarker(QRgb colour, bool bShown, int nTries, std::function<void()> callback);
    void ResizeView(int nHeight);

    CaptureOptions m_options;
    std::unique_ptr<QWebEngineProfile> m_pProfile;
    std::unique_ptr<QWebEngineView> m_pView;
    CCapturePage* m_pPage = nullptr; // owned by m_pView
    QTimer* m_pLoadTimer;
    QTimer* m_pWatchdog;
    QTimer* m_pScriptTimer; // a script's answer is due
    State m_state = State::Loading;
    bool m_bDownload = false;
    int m_nHttpStatus = 0;
    bool m_bLoadFailed = false;
    int m_nSync = 0;
    int m_nViewHeight = 0;
    int m_nPageHeight = 0;
    int m_nSlices = 0;
    QImage m_picture;
    QString m_strTitle;
    QString m_strText;
    QStringList m_pictures;
    CCaptureWriter m_writer;
    CPictureFetcher* m_pFetcher = nullptr;
    QNetworkCookieJar* m_pCookies = nullptr; // handed to the fetcher
};
