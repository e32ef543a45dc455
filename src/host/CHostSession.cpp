/*
 * Turns one browser capture, sent as a series of JSON messages, into a capture folder through a
 * small state machine: Waiting, then Open after "begin", then Done after "end". Take parses each
 * message and dispatches it by its "type". Begin sizes a white page image, Slice paints
 * screenshots onto it, Picture hands images to the writer, and End writes the page and text and
 * takes the folder. Any rejected message goes through Fail, which keeps the first error, drops the
 * page and aborts the writer.
 */
#include "CHostSession.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPainter>
#include <climits>

namespace {

const QString kBadMessage =
    QStringLiteral("ブラウザから届いたデータの形式が正しくないため、取り込みをやめました。");

// A whole number in [nMin, nMax], or false.
bool ReadInt(const QJsonObject& message, const char* pszKey, int nMin, int nMax, int& nValue) {
    const QJsonValue value = message.value(QLatin1String(pszKey));
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    if (d != double(qint64(d)) || d < nMin || d > nMax)
        return false;
    nValue = int(d);
    return true;
}

bool ReadBase64(const QJsonObject& message, QByteArray& bytes) {
    const QJsonValue value = message.value(QLatin1String("data"));
    if (!value.isString())
        return false;
    // AbortOnBase64DecodingErrors makes any invalid character fail the whole value instead of
    // being skipped.
    const auto result = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = *result;
    return true;
}

} // namespace

bool CHostSession::Take(const QByteArray& message) {
    // No message is accepted once the session has finished or failed.
    if (m_state == State::Failed || m_state == State::Done)
        return Fail(kBadMessage);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Fail(kBadMessage);
    const QJsonObject object = document.object();
    const QString strType = object.value(QLatin1String("type")).toString();
    // A "begin" that is not the first message falls through and fails below.
    if (strType == QLatin1String("begin") && m_state == State::Waiting)
        return Begin(object);
    if (m_state != State::Open)
        return Fail(kBadMessage);
    if (strType == QLatin1String("slice"))
        return Slice(object);
    if (strType == QLatin1String("picture"))
        return Picture(object);
    if (strType == QLatin1String("end"))
        return End(object);
    return Fail(kBadMessage);
}

bool CHostSession::Begin(const QJsonObject& message) {
    int nWidth = 0;
    int nHeight = 0;
    const QUrl url(message.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QString strScheme = url.scheme();
    const QJsonValue title = message.value(QLatin1String("title"));
    const QJsonValue text = message.value(QLatin1String("text"));
    if (!ReadInt(message, "width", 1, MAX_WIDTH, nWidth) ||
        !ReadInt(message, "height", 1, INT_MAX, nHeight) || !url.isValid() ||
        (strScheme != QLatin1String("http") && strScheme != QLatin1String("https") &&
         strScheme != QLatin1String("file")) ||
        !title.isString() || !text.isString() || text.toString().size() > MAX_TEXT_CHARS)
        return Fail(kBadMessage);
    // A taller page is cut where a JPEG ends.
    m_bCut = nHeight > MAX_HEIGHT;
    // The height is capped, not rejected: a height of 70000 gives a 65500-row page with m_bCut
    // set. A null image means the allocation failed.
    m_page = QImage(nWidth, qMin(nHeight, MAX_HEIGHT), QImage::Format_RGB32);
    if (m_page.isNull())
        return Fail(QStringLiteral("ページの画像を作るためのメモリが足りません。"));
    // White fill keeps any rows that no slice covers blank.
    m_page.fill(Qt::white);
    m_strText = text.toString();
    QString strError;
    if (!m_writer.Begin(title.toString(), url, strError))
        return Fail(strError);
    // The state moves to Open only after the writer started, so a writer failure leaves nothing
    // open.
    m_state = State::Open;
    return true;
}

bool CHostSession::Slice(const QJsonObject& message) {
    int nTop = 0;
    QByteArray bytes;
    // The top row must lie inside the page image, 0 to height minus 1.
    if (!ReadInt(message, "top", 0, m_page.height() - 1, nTop) || !ReadBase64(message, bytes))
        return Fail(kBadMessage);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Format and size come from the header, so an oversized slice is refused before it is decoded.
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    // A slice is a screenshot: PNG or JPEG, at most a few device pixels per page pixel.
    if ((format != "png" && format != "jpeg") || size.isEmpty() ||
        size.width() > 4 * m_page.width() || size.height() > 4 * MAX_HEIGHT)
        return Fail(kBadMessage);
    const QImage slice = reader.read();
    if (slice.isNull())
        return Fail(kBadMessage);
    // The slice is scaled to the page width while keeping its aspect ratio. A 2000×1600 slice on a
    // 1000-wide page fills 800 rows from nTop. The product is taken in 64 bits.
    const int nRows = int(qint64(slice.height()) * m_page.width() / slice.width());
    QPainter painter(&m_page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // qMax keeps a very flat slice at one row, and painting past the bottom of the page is
    // clipped.
    painter.drawImage(QRect(0, nTop, m_page.width(), qMax(1, nRows)), slice);
    // End requires at least one slice.
    m_bSliced = true;
    return true;
}

bool CHostSession::Picture(const QJsonObject& message) {
    QByteArray bytes;
    const QJsonValue url = message.value(QLatin1String("url"));
    if (!url.isString() || !ReadBase64(message, bytes))
        return Fail(kBadMessage);
    // A picture that is not kept (not a picture, over a cap) is counted, not fatal.
    m_writer.AddPicture(QUrl(url.toString()), bytes);
    return true;
}

bool CHostSession::End(const QJsonObject& message) {
    if (!m_bSliced)
        return Fail(kBadMessage);
    // "missing" is optional, but when present it must be 0 to 1000000. It is added to
    // PicturesFailed.
    if (message.contains(QLatin1String("missing")) &&
        !ReadInt(message, "missing", 0, 1000000, m_nMissing))
        return Fail(kBadMessage);
    QString strError;
    // The text is written only when the page image was written.
    if (!m_writer.WriteMain(m_page, strError) || !m_writer.WriteContent(m_strText, strError))
        return Fail(strError);
    m_page = QImage();
    m_strFolder = m_writer.Finish();
    m_state = State::Done;
    return true;
}

QString CHostSession::TakeFolder() {
    const QString strFolder = m_strFolder;
    // Clearing the folder means a second call returns an empty string.
    m_strFolder.clear();
    return strFolder;
}

bool CHostSession::Fail(const QString& strError) {
    // Only the first error is kept, so a later failure cannot overwrite the reason.
    if (m_state != State::Failed)
        m_strError = strError;
    m_state = State::Failed;
    m_page = QImage();
    m_writer.Abort();
    return false;
}
