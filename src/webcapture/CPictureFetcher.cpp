/*
 * Downloads a page's picture addresses into the capture writer, with at most PARALLEL requests at
 * a time. Start keeps only distinct http, https and data addresses, up to the writer's picture
 * cap, and then starts the first requests. Each finished reply hands its bytes to the writer under
 * the address first asked for. A failed transfer or a refused write is counted, progress is
 * reported and the next queued address is started. finished is emitted when the queue is empty and
 * no reply is still running; SetPage must come before Start, because each request reads the page
 * address and user agent as it is made.
 */
#include "CPictureFetcher.h"

#include "capture/CCaptureWriter.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

namespace {

bool IsFetchable(const QUrl& url) {
    const QString strScheme = url.scheme();
    return strScheme == QLatin1String("http") || strScheme == QLatin1String("https") ||
           strScheme == QLatin1String("data");
}

// Keeps scheme, host and port, so two addresses on the same site compare equal whatever their
// paths or queries.
QUrl Origin(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                        QUrl::RemoveUserInfo);
}

// What a browser sends as the Referer by default: the whole address within the page's origin,
// the origin alone to other sites, nothing from https to http.
QByteArray RefererFor(const QUrl& page, const QUrl& target) {
    // A page that is not http or https, such as a file or data address, sends no Referer at all.
    if (!page.isValid() ||
        (page.scheme() != QLatin1String("http") && page.scheme() != QLatin1String("https")))
        return QByteArray();
    if (page.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http"))
        return QByteArray();
    if (Origin(page) == Origin(target))
        return page.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    return Origin(page).toEncoded() + '/';
}

} // namespace

CPictureFetcher::CPictureFetcher(CCaptureWriter& writer, QObject* pParent)
    : QObject(pParent), m_writer(writer), m_pManager(new QNetworkAccessManager(this)) {
    // Under this policy each redirect waits for redirectAllowed, which the lambda in StartNext
    // gives only to http and https targets.
    m_pManager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

void CPictureFetcher::SetPage(const QUrl& page, const QByteArray& userAgent,
                              QNetworkCookieJar* pCookies) {
    m_page = page;
    m_userAgent = userAgent;
    if (pCookies)
        m_pManager->setCookieJar(pCookies);
}

void CPictureFetcher::Start(const QList<QUrl>& urls) {
    QSet<QUrl> seen;
    for (const QUrl& url : urls) {
        // The cap counts addresses kept, so duplicates and unfetchable schemes do not use up
        // places.
        if (m_queue.size() >= CCaptureWriter::MAX_PICTURES)
            break;
        if (IsFetchable(url) && !seen.contains(url)) {
            seen.insert(url);
            m_queue.append(url);
        }
    }
    m_nTotal = m_queue.size();
    // Queued rather than emitted, so finished arrives after Start returns, as it does when there
    // are requests.
    if (m_nTotal == 0) {
        QTimer::singleShot(0, this, &CPictureFetcher::finished);
        return;
    }
    // Calls beyond the queue's length only return, because m_nRunning is already above zero.
    for (int i = 0; i < PARALLEL; ++i)
        StartNext();
}

void CPictureFetcher::StartNext() {
    if (m_queue.isEmpty()) {
        if (m_nRunning == 0)
            emit finished();
        return;
    }
    const QUrl url = m_queue.takeFirst();
    QNetworkRequest request(url);
    // A data address is decoded locally, so it gets no Referer or user agent.
    if (url.scheme() != QLatin1String("data")) {
        const QByteArray referer = RefererFor(m_page, url);
        if (!referer.isEmpty())
            request.setRawHeader("Referer", referer);
        if (!m_userAgent.isEmpty())
            request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    }
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(15000);
    QNetworkReply* pReply = m_pManager->get(request);
    ++m_nRunning;
    connect(pReply, &QNetworkReply::redirected, pReply, [pReply](const QUrl& target) {
        const QString strScheme = target.scheme();
        if (strScheme == QLatin1String("http") || strScheme == QLatin1String("https"))
            emit pReply->redirectAllowed();
        else
            pReply->abort();
    });
    // Aborting ends the reply with an error, so OnReplyFinished counts the oversized picture as
    // failed.
    connect(pReply, &QNetworkReply::downloadProgress, pReply, [pReply](qint64 nReceived) {
        if (nReceived > CCaptureWriter::MAX_PICTURE_BYTES)
            pReply->abort();
    });
    connect(pReply, &QNetworkReply::finished, this,
            [this, pReply, url]() { OnReplyFinished(pReply, url); });
}

void CPictureFetcher::OnReplyFinished(QNetworkReply* pReply, const QUrl& original) {
    // deleteLater, because this runs inside the reply's own finished signal.
    pReply->deleteLater();
    --m_nRunning;
    ++m_nDone;
    // The name comes from the address the page asked for, not a redirect's target.
    if (pReply->error() != QNetworkReply::NoError ||
        !m_writer.AddPicture(original, pReply->readAll()))
        ++m_nFailed;
    emit progress(m_nDone, m_nTotal);
    StartNext();
}
