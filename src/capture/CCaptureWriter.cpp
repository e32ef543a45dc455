#include "CCaptureWriter.h"

#include "CaptureFolder.h"
#include "store/CAtomicFile.h"
#include "store/ScrapStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace {

// The picture's real type from its bytes, as a file ending ("" when not a picture).
QString SuffixOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format == "jpeg")
        return QStringLiteral("jpg");
    if (format == "tiff")
        return QStringLiteral("tif");
    return QString::fromLatin1(format);
}

} // namespace

CCaptureWriter::~CCaptureWriter() {
    Abort();
}

bool CCaptureWriter::Begin(const QString& strTitle, const QUrl& url, QString& strError) {
    Abort();
    m_strTitle = strTitle;
    m_url = url;
    m_strFolder = MakeCaptureFolder(strTitle, url, m_strTempRoot);
    if (m_strFolder.isEmpty()) {
        strError = QStringLiteral("一時フォルダを作ることができませんでした。");
        return false;
    }
    return true;
}

bool CCaptureWriter::WriteMain(const QImage& picture, QString& strError) {
    // Encoded in memory, then written by the checked writer: a full disk is told, not hidden.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    QString strReason;
    if (m_strFolder.isEmpty() || picture.isNull() || !writer.write(picture) ||
        !WriteFileAtomically(m_strFolder + u'/' + ScrapFiles::Main, jpeg, &strReason)) {
        strError = QStringLiteral("ページの画像を保存できませんでした。");
        if (!strReason.isEmpty())
            strError += u'\n' + strReason;
        return false;
    }
    return true;
}

bool CCaptureWriter::WriteContent(const QString& strText, QString& strError) {
    QString strReason;
    if (m_strFolder.isEmpty() ||
        !WriteContentText(m_strFolder, CaptureContentText(m_url, m_strTitle, strText),
                          &strReason)) {
        strError = QStringLiteral("ページのテキストを保存できませんでした。");
        if (!strReason.isEmpty())
            strError += u'\n' + strReason;
        return false;
    }
    return true;
}

bool CCaptureWriter::AddPicture(const QUrl& url, const QByteArray& bytes) {
    if (m_strFolder.isEmpty() || m_nSaved >= MAX_PICTURES || bytes.size() > MAX_PICTURE_BYTES ||
        m_nTotalBytes + bytes.size() > MAX_TOTAL_BYTES) {
        ++m_nFailed;
        return false;
    }
    const QString strSuffix = SuffixOf(bytes);
    QString strName = strSuffix.isEmpty() ? QString() : CapturePictureName(url, strSuffix, m_taken);
    QByteArray data = bytes;
    if (!strSuffix.isEmpty() && strName.isEmpty()) {
        // A type the images tab does not list: kept as PNG when it can be read.
        QImage image;
        data.clear();
        QBuffer buffer(&data);
        if (image.loadFromData(bytes) && buffer.open(QIODevice::WriteOnly) &&
            image.save(&buffer, "PNG"))
            strName = CapturePictureName(url, QStringLiteral("png"), m_taken);
    }
    if (strName.isEmpty() || !Store(strName, data)) {
        ++m_nFailed;
        return false;
    }
    m_nTotalBytes += bytes.size();
    ++m_nSaved;
    return true;
}

bool CCaptureWriter::Store(const QString& strName, const QByteArray& bytes) {
    const QString strImages = m_strFolder + u'/' + ScrapFiles::Images;
    if (!QDir().mkpath(strImages))
        return false;
    // The name is a single cleaned component: it cannot leave the folder. CreateNew never
    // replaces anything that might already be there, and a picture is there whole or not at all.
    return WriteFileAtomically(strImages + u'/' + strName, bytes, nullptr, CAtomicFile::CreateNew);
}

QString CCaptureWriter::Finish() {
    const QString strFolder = m_strFolder;
    m_strFolder.clear();
    m_strTempRoot.clear();
    return strFolder;
}

void CCaptureWriter::Abort() {
    if (!m_strTempRoot.isEmpty())
        RemoveCaptureTempRoot(m_strTempRoot);
    m_strFolder.clear();
    m_strTempRoot.clear();
    m_taken.clear();
    m_nTotalBytes = 0;
    m_nSaved = 0;
    m_nFailed = 0;
}
