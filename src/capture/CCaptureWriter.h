#pragma once

// Writes one capture folder, whoever captured the page (movrel-capture's engine or the browser
// extension through movrel-host): Main.jpg, Content.txt and Images/ in a fresh folder of its own
// (MakeCaptureFolder), ready to be handed to モヴレル with "/FromIE".
//
// Pictures are named by what they really hold (not by their address's ending) and types the
// images tab does not list (WebP, AVIF...) are kept as PNG. Their number and size are capped.
// Until Finish() the writer owns what it made: a failed or abandoned capture is removed whole.

#include <QSet>
#include <QString>
#include <QUrl>

class QByteArray;
class QImage;

class CCaptureWriter {
public:
    static constexpr int MAX_PICTURES = 300;
    static constexpr qint64 MAX_PICTURE_BYTES = 30 * 1024 * 1024;
    static constexpr qint64 MAX_TOTAL_BYTES = 400 * 1024 * 1024;

    CCaptureWriter() = default;
    ~CCaptureWriter(); // removes an unfinished capture
    CCaptureWriter(const CCaptureWriter&) = delete;
    CCaptureWriter& operator=(const CCaptureWriter&) = delete;

    // Makes the capture folder named after the title. False with a Japanese message.
    bool Begin(const QString& strTitle, const QUrl& url, QString& strError);
    // Main.jpg from the whole-page picture.
    bool WriteMain(const QImage& picture, QString& strError);
    // Content.txt: the address between the markers, the title, the page's text.
    bool WriteContent(const QString& strText, QString& strError);
    // One picture of the page, by the address it was shown from. False when it was not kept (not
    // a picture, over a cap, not writable); the count goes to Failed().
    bool AddPicture(const QUrl& url, const QByteArray& bytes);
    // The capture folder, now the caller's; Images/ only when a picture was kept.
    QString Finish();
    // Removes everything written.
    void Abort();

    const QString& Folder() const { return m_strFolder; }
    const QString& TempRoot() const { return m_strTempRoot; }
    int Saved() const { return m_nSaved; }
    int Failed() const { return m_nFailed; }

private:
    bool Store(const QString& strName, const QByteArray& bytes);

    QString m_strFolder;
    QString m_strTempRoot;
    QString m_strTitle;
    QUrl m_url;
    QSet<QString> m_taken;
    qint64 m_nTotalBytes = 0;
    int m_nSaved = 0;
    int m_nFailed = 0;
};
