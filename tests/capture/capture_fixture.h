#pragma once

// A small web server on 127.0.0.1 for the capture tests: it lives as long as the test object
// and serves fixed answers by path.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

class CTestServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int nStatus = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray extraHeaders;
        bool bHang = false;    // send nothing at all, keep the connection open
        bool bPartial = false; // send the headers and the body, but never finish
        QByteArray needed;     // a request without this text (e.g. a cookie) gets 403
        bool bOnce = false;    // answered once, then 404
    };

    explicit CTestServer(QObject* pParent = nullptr);
    bool Listen();
    QString Url(const QString& strPath) const;
    void Add(const QString& strPath, const Answer& answer) { m_answers.insert(strPath, answer); }

private:
    void OnConnection();
    void OnReadyRead(QTcpSocket* pSocket);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
};

// The 9000-pixel test page: a fixed black header, a fixed magenta bar at the bottom (a cookie
// notice), nine coloured bands of 1000 pixels with Japanese text, and pictures (one loaded lazily
// near the bottom, a PNG under a .jpg address, a WebP).
QByteArray BandPageHtml();
// The colour of the fixed bar at the bottom of the band page.
inline constexpr QRgb kBottomBarColour = 0xffff00ff;
// The colour of band n (0-8).
QRgb BandColour(int nBand);
// A small PNG or GIF of one colour.
QByteArray PictureBytes(const char* pszFormat, QRgb colour);
