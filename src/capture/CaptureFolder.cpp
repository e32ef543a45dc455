#include "CaptureFolder.h"

#include "picture/PictureFormat.h"
#include "store/ScrapStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kTempPrefix = QStringLiteral("movrel-capture-");

// The temporary folder, unless its own path holds the product name (the import would then
// propose a wrong scrap name). A capture worker is told its caller's (its own is the engine's
// private scratch folder).
QString TempBase() {
    const QString strGiven = qEnvironmentVariable(kCaptureTempVariable);
    const QString strTemp =
        !strGiven.isEmpty() && QDir::isAbsolutePath(strGiven) && QFileInfo(strGiven).isDir()
            ? QDir::cleanPath(strGiven)
            : QDir::tempPath();
    if (strTemp.contains(ScrapFiles::ProductName))
        return QStringLiteral("/tmp");
    return strTemp;
}

// Names from the page may not start with a dot (hidden files) and are kept short. Each step can
// uncover what an earlier one looks for (a dot behind a control character and a blank), so they
// are repeated until the name no longer changes.
QString UsableName(QString strName, int nMaxChars) {
    static const QRegularExpression s_controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    for (;;) {
        QString strNext = CleanScrapName(strName);
        strNext.remove(s_controls);
        while (strNext.startsWith(u'.'))
            strNext.remove(0, 1);
        strNext = strNext.left(nMaxChars).trimmed();
        if (strNext == strName)
            break;
        strName = strNext;
    }
    return IsUsableFolderName(strName) ? strName : QString();
}

} // namespace

QString CaptureFolderName(const QString& strTitle, const QUrl& url) {
    QString strName = UsableName(strTitle.simplified(), 100);
    if (strName.isEmpty())
        strName = UsableName(url.host(), 100);
    if (strName.isEmpty())
        strName = QStringLiteral("無題");
    return strName;
}

QString MakeCaptureFolder(const QString& strTitle, const QUrl& url, QString& strTempRoot) {
    QTemporaryDir temp(TempBase() + u'/' + kTempPrefix + QStringLiteral("XXXXXX"));
    if (!temp.isValid())
        return QString();
    const QString strFolder =
        temp.path() + u'/' + ScrapFiles::ProductName + u'/' + CaptureFolderName(strTitle, url);
    if (!QDir().mkpath(strFolder))
        return QString();
    temp.setAutoRemove(false);
    strTempRoot = temp.path();
    return strFolder;
}

bool IsCaptureTempRoot(const QString& strPath) {
    const QFileInfo info(strPath);
    if (!info.isAbsolute() || info.isSymLink() || !info.isDir())
        return false;
    if (!info.fileName().startsWith(kTempPrefix))
        return false;
    const QString strParent = QDir::cleanPath(info.absolutePath());
    return strParent == QDir::cleanPath(TempBase()) ||
           strParent == QDir::cleanPath(QDir::tempPath());
}

bool RemoveCaptureTempRoot(const QString& strPath) {
    if (!IsCaptureTempRoot(strPath))
        return false;
    return QDir(strPath).removeRecursively();
}

void RemoveEmptyCaptureParents(const QString& strCaptureFolder) {
    const QFileInfo capture(QDir::cleanPath(strCaptureFolder));
    const QString strProduct = capture.absolutePath();
    if (QFileInfo(strProduct).fileName() != ScrapFiles::ProductName)
        return;
    const QString strRoot = QFileInfo(strProduct).absolutePath();
    if (!IsCaptureTempRoot(strRoot))
        return;
    // rmdir only removes empty folders: a capture that was not fully taken stays.
    QDir().rmdir(strProduct);
    QDir().rmdir(strRoot);
}

QString CapturePictureName(const QUrl& url, const QString& strSuffix, QSet<QString>& taken) {
    const QString strFile =
        url.scheme() == QLatin1String("data") ? QString() : url.fileName(QUrl::FullyDecoded);
    const int nDot = strFile.lastIndexOf(u'.');
    QString strBase = nDot > 0 ? strFile.left(nDot) : strFile;
    QString strExt = nDot > 0 ? strFile.mid(nDot + 1) : QString();
    // The name says what the file holds: "photo.php", "pic.webp" and a PNG sent as "a.jpg" get
    // the ending of their real type ("photo.JPG" holding a JPEG keeps its own).
    const int nType = strExt.size() > 4 ? 0 : PictureFormatFromName(strExt);
    if (nType == 0 ||
        (!strSuffix.isEmpty() && nType != PictureFormatFromName(QStringLiteral("x.") + strSuffix)))
        strExt = strSuffix;
    strExt = UsableName(strExt, 8);
    if (strExt.isEmpty() || PictureFormatFromName(QStringLiteral("x.") + strExt) == 0)
        return QString();
    strBase = UsableName(strBase, 80);
    if (strBase.isEmpty())
        strBase = QStringLiteral("image");
    QString strName = strBase + u'.' + strExt;
    for (int n = 1; taken.contains(strName.toLower()); ++n)
        strName = QStringLiteral("%1_%2.%3").arg(strBase).arg(n).arg(strExt);
    taken.insert(strName.toLower());
    return strName;
}

QString CaptureContentText(const QUrl& url, const QString& strTitle, const QString& strText) {
    // The encoded form holds no blanks and no "★", so the address reads back whole.
    const QString strAddress = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    const QString strMarker = QStringLiteral("★★★★");
    QString strBody = strText;
    strBody.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    strBody.replace(u'\r', u'\n');
    strBody.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return strMarker + strAddress + strMarker + QStringLiteral("\r\n") + strTitle.simplified() +
           QStringLiteral("\r\n\r\n") + strBody;
}
