#pragma once

// Fetches the pictures a captured page shows into its Images folder, as the page's own loads
// would: with the page's cookies (the engine's cookie jar, copied as it fills), its user agent and
// its address as the Referer (the origin only across sites, none from https to http). Only http,
// https and data addresses are fetched, redirects only to http and https; the capture's writer
// names, converts and caps what arrives.

#include <QList>
#include <QObject>
#include <QUrl>

class CCaptureWriter;
class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

class CPictureFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int PARALLEL = 4;

    CPictureFetcher(CCaptureWriter& writer, QObject* pParent = nullptr);

    // The page the pictures belong to; the jar becomes the fetcher's (it may be filled on).
    void SetPage(const QUrl& page, const QByteArray& userAgent, QNetworkCookieJar* pCookies);
    // Fetches every address once; finished() follows (also for an empty list).
    void Start(const QList<QUrl>& urls);
    // Pictures that could not be fetched or kept.
    int Failed() const { return m_nFailed; }

signals:
    void progress(int nDone, int nTotal);
    void finished();

private:
    void StartNext();
    void OnReplyFinished(QNetworkReply* pReply, const QUrl& original);

    CCaptureWriter& m_writer;
    QNetworkAccessManager* m_pManager;
    QList<QUrl> m_queue;
    QUrl m_page;
    QByteArray m_userAgent;
    int m_nTotal = 0;
    int m_nDone = 0;
    int m_nRunning = 0;
    int m_nFailed = 0;
};
