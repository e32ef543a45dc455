/*
 * Serves fixed HTTP answers from a loopback TCP server and builds the band page and the small
 * pictures that the capture tests load. CTestServer listens on a port the system picks. It takes
 * each request path verbatim from the request line, percent escapes and query included, and looks
 * it up among the answers registered through Add. The answer's flags then choose a normal reply, a
 * 403, no reply at all, or a body shorter than its Content-Length. BandColour ties the colours
 * BandPageHtml paints to the colours the tests expect to read back from a capture.
 */
#include "capture_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QTcpSocket>

CTestServer::CTestServer(QObject* pParent) : QObject(pParent) {
    // Connected in the constructor, so connections arriving any time after Listen are handled.
    connect(&m_server, &QTcpServer::newConnection, this, &CTestServer::OnConnection);
}

bool CTestServer::Listen() {
    // Port 0 lets the system choose a free port; Url reads it back through serverPort, so Url only
    // gives a usable address after Listen returned true.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString CTestServer::Url(const QString& strPath) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(strPath);
}

void CTestServer::OnConnection() {
    // Drains every pending connection, since one signal may stand for several; each socket is
    // parented to the server, so any still open go with it, and each is deleted once the peer
    // disconnects.
    while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
        pSocket->setParent(this);
        connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket]() { OnReadyRead(pSocket); });
        connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
    }
}

void CTestServer::OnReadyRead(QTcpSocket* pSocket) {
    // A request may arrive over several reads, so the bytes so far are kept on the socket itself
    // in a dynamic property until the blank line ending the headers shows up; a request body is
    // never read.
    QByteArray request = pSocket->property("request").toByteArray() + pSocket->readAll();
    pSocket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // Emptied before answering so a further request on the same connection starts from nothing.
    pSocket->setProperty("request", QByteArray());
    // From "GET /pics/b.gif?v=1 HTTP/1.1" the second field, "/pics/b.gif?v=1", is the key, so
    // answers must be registered under the raw request target, not a decoded path.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString strPath = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
    Answer answer;
    if (m_answers.contains(strPath)) {
        answer = m_answers.value(strPath);
        // A once answer is removed before the needed check, so even a refused request uses it up
        // and the next request for that path gets 404.
        if (answer.bOnce)
            m_answers.remove(strPath);
        // The needed text is searched in the whole header block, so it can be a cookie value or a
        // complete "Referer: ..." line.
        if (!answer.needed.isEmpty() && !request.contains(answer.needed)) {
            answer = Answer();
            answer.nStatus = 403;
            answer.body = "<html><body>見せられません</body></html>";
        }
    } else {
        // Unregistered paths are logged and answered 404, so a mistyped key shows in the test
        // output.
        qWarning("test server: no answer for %s", qPrintable(strPath));
        answer.nStatus = 404;
        answer.body = "<html><body>見つかりません</body></html>";
    }
    // A hanging answer writes nothing and leaves the socket open, so the client only gives up
    // through its own time-out.
    if (answer.bHang)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.nStatus) + " X\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    // A partial answer promises more than it sends.
    head += "Content-Length: " +
            QByteArray::number(answer.body.size() + (answer.bPartial ? 100000 : 0)) + "\r\n";
    // Pasted in as they are, so each extra header must end with its own \r\n.
    head += answer.extraHeaders;
    head += "Cache-Control: no-store\r\n\r\n";
    pSocket->write(head + answer.body);
}

QRgb BandColour(int nBand) {
    static const QRgb s_colours[] = {qRgb(230, 40, 40),  qRgb(40, 200, 40),  qRgb(40, 40, 230),
                                     qRgb(230, 230, 40), qRgb(40, 220, 220), qRgb(220, 40, 220),
                                     qRgb(240, 140, 20), qRgb(120, 60, 20),  qRgb(130, 130, 130)};
    // Colours repeat every nine bands: band 10 gets band 1's green.
    return s_colours[nBand % 9];
}

QByteArray BandPageHtml() {
    QByteArray html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                      "<title>帯のページ/テスト</title>"
                      "<style>body{margin:0} .band{height:1000px;position:relative}"
                      " .band span{position:absolute;left:8px;top:200px;font-size:16px}"
                      " img{position:absolute;left:8px;top:400px;width:40px;height:40px}</style>"
                      "</head><body>"
                      "<div style=\"position:fixed;top:0;left:0;right:0;height:60px;"
                      "background:#000;z-index:5\">固定ヘッダー</div>"
                      "<div style=\"position:fixed;bottom:0;left:0;right:0;height:60px;"
                      "background:#f0f;z-index:5\">クッキーのお知らせ</div>";
    // Nine bands of 1000 pixels make the page 9000 pixels tall; band n covers rows n*1000 to
    // n*1000+999.
    for (int n = 0; n < 9; ++n) {
        const QRgb c = BandColour(n);
        html += QStringLiteral("<div class=\"band\" style=\"background:rgb(%1,%2,%3)\">"
                               "<span>日本語の帯 %4 番</span>")
                    .arg(qRed(c))
                    .arg(qGreen(c))
                    .arg(qBlue(c))
                    .arg(n)
                    .toUtf8();
        if (n == 1)
            html += "<img src=\"/pics/%E8%B5%A4.png\">";
        if (n == 3)
            html += "<img src=\"/pics/b.gif?v=1\">";
        if (n == 5)
            html += "<img src=\"/pics/..%2F..%2Fevil.png\">";
        if (n == 6)
            html += "<img src=\"/pics/fake.jpg\"><img style=\"left:60px\" src=\"/pics/w.webp\">";
        if (n == 8)
            html += "<img loading=\"lazy\" src=\"/pics/lazy.png\">";
        html += "</div>";
    }
    html += "</body></html>";
    return html;
}

QByteArray PictureBytes(const char* pszFormat, QRgb colour) {
    if (qstrcmp(pszFormat, "GIF") == 0) {
        // Qt writes no GIF: a 1 x 1 picture by hand (the colour does not matter here).
        static const char s_gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00"
                                    "\x00!\xf9\x04\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01"
                                    "\x00\x01\x00\x00\x02\x02D\x01\x00;";
        // The size minus one leaves out the terminating zero of the literal.
        return QByteArray(s_gif, sizeof(s_gif) - 1);
    }
    // Every other format goes through Qt's image writers; when Qt cannot write the format, save
    // fails and the returned bytes stay empty, which the WebP setup checks.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, pszFormat);
    return bytes;
}
