#pragma once

// Fetches the pictures a captured page shows into its Images folder. Only http, https and data
// addresses are fetched, redirects only to http and https; every picture and the whole set are
// size-limited. Names come from the addresses, cleaned and made unique (CapturePictureName);
// pictures of types the images tab does not list are kept as PNG when they can be decoded.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class CPictureFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_PICTURES = 300;
    static constexpr qint64 MAX_PICTURE_BYTES = 30 * 1024 * 1024;
    static constexpr qint64 MAX_TOTAL_BYTES = 400 * 1024 * 1024;
    static constexpr int PARALLEL = 4;

    CPictureFetcher(const QString& strImagesFolder, QObject* pParent = nullptr);

    // Fetches every address once; finished() follows (also for an empty list).
    void Start(const QList<QUrl>& urls);

signals:
    void progress(int nDone, int nTotal);
    void finished();

private:
    void StartNext();
    void OnReplyFinished(QNetworkReply* pReply, const QUrl& original);
    void Save(const QUrl& url, const QByteArray& bytes);

    QString m_strFolder;
    QNetworkAccessManager* m_pManager;
    QList<QUrl> m_queue;
    QSet<QString> m_taken;
    int m_nTotal = 0;
    int m_nDone = 0;
    int m_nRunning = 0;
    qint64 m_nTotalBytes = 0;
};
