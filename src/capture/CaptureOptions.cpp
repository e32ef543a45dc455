/*
 * Turns capture options into the worker's command line and reads them back. ToArguments writes
 * each number as a flag and value pair. ParseCaptureArguments walks the arguments, checks each
 * number against its range and takes a single address, then hands it to CheckCaptureAddress, which
 * adds a missing scheme and accepts only http or https with a host. Any failure returns false with
 * a message for the user in strError.
 */
#include "CaptureOptions.h"

namespace {

// Reads the value after the flag at args[i] and moves i onto it; fails when the flag is last, the
// value is no integer or lies outside nMin..nMax, leaving nValue unchanged. For example,
// "--timeout 0" fails against 1..3600.
bool ReadNumber(const QStringList& args, int& i, int nMin, int nMax, int& nValue) {
    if (i + 1 >= args.size())
        return false;
    bool bOk = false;
    const int n = args.at(++i).toInt(&bOk);
    if (!bOk || n < nMin || n > nMax)
        return false;
    nValue = n;
    return true;
}

} // namespace

QStringList CaptureOptions::ToArguments() const {
    QStringList args{QStringLiteral("--width"),        QString::number(nWidth),
                     QStringLiteral("--timeout"),      QString::number(nTimeoutSeconds),
                     QStringLiteral("--max-height"),   QString::number(nMaxHeight),
                     QStringLiteral("--slice-height"), QString::number(nSliceHeight)};
    // The parser changes bHandOver only on this flag, so it is written only when false.
    if (!bHandOver)
        args << QStringLiteral("--no-handover");
    return args;
}

bool ParseCaptureArguments(const QStringList& args, CaptureOptions& options, QString& strError) {
    QString strAddress;
    // ReadNumber advances i, so the loop steps over each value it consumed.
    for (int i = 0; i < args.size(); ++i) {
        const QString& strArg = args.at(i);
        bool bOk = true;
        if (strArg == QLatin1String("--width"))
            bOk = ReadNumber(args, i, CaptureOptions::MIN_WIDTH, CaptureOptions::MAX_WIDTH,
                             options.nWidth);
        else if (strArg == QLatin1String("--timeout"))
            bOk = ReadNumber(args, i, 1, 3600, options.nTimeoutSeconds);
        else if (strArg == QLatin1String("--max-height"))
            bOk = ReadNumber(args, i, 100, CaptureOptions::MAX_HEIGHT, options.nMaxHeight);
        else if (strArg == QLatin1String("--slice-height"))
            bOk = ReadNumber(args, i, 256, 16384, options.nSliceHeight);
        else if (strArg == QLatin1String("--no-handover"))
            options.bHandOver = false;
        else if (strArg.startsWith(QLatin1String("--")) || !strAddress.isEmpty())
            bOk = false;
        else
            strAddress = strArg;
        // Every argument error gives the same usage text.
        if (!bOk) {
            strError = QStringLiteral("使い方: movrel-capture [--width 幅] [--timeout 秒] "
                                      "[--max-height 高さ] [--no-handover] アドレス");
            return false;
        }
    }
    if (strAddress.isEmpty()) {
        strError = QStringLiteral("取り込むWebページのアドレスを指定してください。");
        return false;
    }
    // options.url is set only when the address passes.
    return CheckCaptureAddress(strAddress, options.url, strError);
}

bool CheckCaptureAddress(const QString& strText, QUrl& url, QString& strError) {
    const QString strAddress = strText.trimmed();
    if (strAddress.isEmpty()) {
        strError = QStringLiteral("取り込むWebページのアドレスを入力してください。");
        return false;
    }
    // "example.com/page" has no scheme: the user means a web page.
    // "localhost:8080/page" is a host and a port, not the scheme "localhost".
    QUrl candidate(strAddress, QUrl::StrictMode);
    if (!strAddress.contains(QLatin1String("://"))) {
        const int nColon = strAddress.indexOf(u':');
        const bool bHostPort =
            nColon > 0 && nColon + 1 < strAddress.size() && strAddress.at(nColon + 1).isDigit();
        if (candidate.scheme().isEmpty() || bHostPort)
            candidate = QUrl(QStringLiteral("http://") + strAddress, QUrl::StrictMode);
    }
    const QString strScheme = candidate.scheme().toLower();
    if (strScheme != QLatin1String("http") && strScheme != QLatin1String("https")) {
        strError = QStringLiteral("取り込めるのは http または https で始まるWebページのアドレス"
                                  "だけです。\n%1")
                       .arg(strAddress);
        return false;
    }
    if (!candidate.isValid() || candidate.host().isEmpty()) {
        strError = QStringLiteral("Webページのアドレスが正しくありません。\n%1").arg(strAddress);
        return false;
    }
    // url stays untouched on every failure.
    url = candidate;
    return true;
}
