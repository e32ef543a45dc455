/*
 * Finds the capture folder handed over on the command line and relates it to other paths. The
 * arguments after the program name are joined into one string, the text after the switch is cut
 * out and stripped of quotes and blanks, and that path is made canonical before a scrap name is
 * read from it or it is compared with another folder.
 */
#include "CommandLine.h"

#include "store/ScrapStore.h"

#include <QFileInfo>

QString JoinCommandLine(const QStringList& arguments) {
    // mid(1) drops the program name; a list holding only that name gives an empty string.
    return arguments.mid(1).join(u' ');
}

QString ReadHandOverSwitch(const QString& strCommandLine) {
    static const QString s_strSwitch = QStringLiteral("/FromIE ");
    const qsizetype nAt = strCommandLine.indexOf(s_strSwitch, 0, Qt::CaseSensitive);
    if (nAt < 0)
        return QString();
    QString strPath = strCommandLine.mid(nAt + s_strSwitch.size());
    auto trimEnd = [&strPath](QChar c) {
        while (strPath.endsWith(c))
            strPath.chop(1);
    };
    auto trimStart = [&strPath](QChar c) {
        qsizetype n = 0;
        while (n < strPath.size() && strPath.at(n) == c)
            ++n;
        strPath.remove(0, n);
    };
    // Quotes are trimmed before blanks, so "\"/tmp/a b\"" becomes /tmp/a b with its inner blank
    // kept.
    trimEnd(u'"');
    trimStart(u'"');
    trimEnd(u' ');
    trimStart(u' ');
    return strPath;
}

QString LongPathName(const QString& strPath) {
    if (strPath.isEmpty())
        return QString();
    const QFileInfo info(strPath);
    // Files and missing paths give empty; canonicalFilePath resolves links and "." or ".." parts.
    if (!info.isDir())
        return QString();
    return info.canonicalFilePath();
}

bool GetProposedScrapName(const QString& strPath, QString& strName) {
    const QString& strProduct = ScrapFiles::ProductName;
    const qsizetype nAt = strPath.indexOf(strProduct, 0, Qt::CaseSensitive);
    if (nAt < 0)
        return false;
    // The one character after the name (normally the separator) is skipped.
    strName = strPath.mid(nAt + strProduct.size() + 1);
    return true;
}

bool IsSameOrBelow(const QString& strPath, const QString& strFolder) {
    if (strPath.isEmpty() || strFolder.isEmpty())
        return false;
    if (strPath == strFolder)
        return true;
    // The added slash keeps "/a/bc" from counting as below "/a/b"; a folder already ending in '/'
    // is used as it is.
    const QString strPrefix = strFolder.endsWith(u'/') ? strFolder : strFolder + u'/';
    return strPath.startsWith(strPrefix);
}
