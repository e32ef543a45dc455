#include "CaptureWorker.h"

#include "CPageCapture.h"
#include "capture/CaptureOptions.h"

#include <QApplication>
#include <cstdio>
#include <unistd.h>

namespace {

// One report line; a line break inside a message is sent as "\n".
void Report(const char* pszKey, const QString& strValue) {
    QString strLine = strValue;
    strLine.replace(u'\n', QLatin1String("\\n"));
    std::printf("%s %s\n", pszKey, strLine.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int RunCaptureWorker(int argc, char** argv) {
    // Rendered off screen, in software, at one device pixel per CSS pixel.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    // The engine's sandbox cannot start as root (as in CI); anyone else keeps it, whatever the
    // environment asked for.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");

    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    args.removeAll(QStringLiteral("--worker"));
    CaptureOptions options;
    QString strError;
    if (!ParseCaptureArguments(args, options, strError)) {
        Report("error", strError);
        return 2;
    }

    CPageCapture capture(options);
    int nExit = 1;
    QObject::connect(&capture, &CPageCapture::tempRootMade,
                     [](const QString& strPath) { Report("tempdir", strPath); });
    QObject::connect(&capture, &CPageCapture::progress, [](int nPercent, const QString& strText) {
        Report("progress", QString::number(nPercent) + u' ' + strText);
    });
    QObject::connect(&capture, &CPageCapture::notice,
                     [](const QString& strText) { Report("notice", strText); });
    QObject::connect(&capture, &CPageCapture::failed, &app, [&](const QString& strText) {
        Report("error", strText);
        nExit = 1;
        app.quit();
    });
    QObject::connect(&capture, &CPageCapture::finished, &app, [&](const QString& strFolder) {
        Report("folder", strFolder);
        nExit = 0;
        app.quit();
    });
    capture.Start();
    app.exec();
    return nExit;
}
