#include "CPictureFetcher.h"

#include "capture/CaptureFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

bool IsFetchable(const QUrl& url) {
    const QString strScheme = url.scheme();
    return strScheme == QLatin1String("http") || strScheme == QLatin1String("https") ||
           strScheme == QLatin1String("data");
}

// The picture's real type from its bytes, as a file ending ("" when not a picture).
QString SuffixOf(const QByteArray& bytes, QString& strFormat) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    strFormat = QString::fromLatin1(QImageReader::imageFormat(&buffer));
    if (strFormat == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (strFormat == QLatin1String("tiff"))
        return QStringLiteral("tif");
    return strFormat;
}

} // namespace

CPictureFetcher::CPictureFetcher(const QString& strImagesFolder, QObject* pParent)
    : QObject(pParent), m_strFolder(strImagesFolder), m_pManager(new QNetworkAccessManager(this)) {
    m_pManager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

void CPictureFetcher::Start(const QList<QUrl>& urls) {
    QSet<QUrl> seen;
    for (const QUrl& url : urls) {
        if (m_queue.size() >= MAX_PICTURES)
            break;
        if (IsFetchable(url) && !seen.contains(url)) {
            seen.insert(url);
            m_queue.append(url);
        }
    }
    m_nTotal = m_queue.size();
    if (m_nTotal == 0) {
        QTimer::singleShot(0, this, &CPictureFetcher::finished);
        return;
    }
    QDir().mkpath(m_strFolder);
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
    connect(pReply, &QNetworkReply::downloadProgress, pReply, [this, pReply](qint64 nReceived) {
        if (nReceived > MAX_PICTURE_BYTES || m_nTotalBytes + nReceived > MAX_TOTAL_BYTES)
            pReply->abort();
    });
    connect(pReply, &QNetworkReply::finished, this,
            [this, pReply, url]() { OnReplyFinished(pReply, url); });
}

void CPictureFetcher::OnReplyFinished(QNetworkReply* pReply, const QUrl& original) {
    pReply->deleteLater();
    --m_nRunning;
    ++m_nDone;
    if (pReply->error() == QNetworkReply::NoError) {
        const QByteArray bytes = pReply->readAll();
        if (bytes.size() <= MAX_PICTURE_BYTES && m_nTotalBytes + bytes.size() <= MAX_TOTAL_BYTES) {
            m_nTotalBytes += bytes.size();
            // The name comes from the address the page asked for, not a redirect's target.
            Save(original, bytes);
        }
    }
    emit progress(m_nDone, m_nTotal);
    StartNext();
}

void CPictureFetcher::Save(const QUrl& url, const QByteArray& bytes) {
    QString strFormat;
    const QString strSuffix = SuffixOf(bytes, strFormat);
    if (strFormat.isEmpty())
        return; // not a picture at all (an error page, a script)
    QByteArray data = bytes;
    QString strName = CapturePictureName(url, strSuffix, m_taken);
    if (strName.isEmpty()) {
        // A type the images tab does not list (WebP, AVIF...): kept as PNG when Qt can read it.
        QImage image;
        if (!image.loadFromData(bytes))
            return;
        QBuffer buffer(&data);
        data.clear();
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return;
        strName = CapturePictureName(url, QStringLiteral("png"), m_taken);
        if (strName.isEmpty())
            return;
    }
    // The name is a single cleaned component: it cannot leave the folder. NewOnly never
    // replaces anything that might already be there.
    QFile file(m_strFolder + u'/' + strName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    if (file.write(data) != data.size()) {
        file.remove();
        return;
    }
}
