/*
 * Runs the capture as a command-line tool. It parses the arguments and has CCaptureRunner start
 * this same executable as the worker. It then waits in a local event loop for finished before
 * reporting notices and printing or handing over the folder. Exit code 2 means bad arguments, 1 a
 * failed capture or hand-over.
 */
#include "CaptureTool.h"

#include "capture/CCaptureRunner.h"
#include "capture/CaptureOptions.h"
#include "capture/HandOver.h"
#include "controls/CPrompt.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>

namespace {

// The offscreen and minimal platforms have no screen for a message box, so messages there go to
// standard error only.
bool HasDisplay() {
    const QString strPlatform = QGuiApplication::platformName();
    return strPlatform != QLatin1String("offscreen") && strPlatform != QLatin1String("minimal");
}

void Tell(const QString& strText, bool bError) {
    std::fprintf(stderr, "movrel-capture: %s\n", strText.toLocal8Bit().constData());
    if (!HasDisplay())
        return;
    if (bError)
        CPrompt::Error(nullptr, strText);
    else
        CPrompt::Show(nullptr, strText);
}

} // namespace

int RunCaptureTool(int argc, char** argv) {
    // Without any display the messages still reach standard error.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    CaptureOptions options;
    QString strError;
    // mid(1) drops the program's own path before parsing.
    if (!ParseCaptureArguments(app.arguments().mid(1), options, strError)) {
        Tell(strError, true);
        return 2;
    }

    CCaptureRunner runner;
    QObject::connect(&runner, &CCaptureRunner::progress, [](int nPercent, const QString& strText) {
        std::fprintf(stderr, "%3d%% %s\n", nPercent, strText.toLocal8Bit().constData());
    });
    QEventLoop loop;
    QObject::connect(&runner, &CCaptureRunner::finished, &loop, &QEventLoop::quit);
    // The worker is this very program.
    if (runner.Start(QCoreApplication::applicationFilePath(), options))
        loop.exec();
    for (const QString& strNotice : runner.Notices())
        Tell(strNotice, false);
    if (runner.Folder().isEmpty()) {
        Tell(runner.Error().isEmpty() ? QStringLiteral("Webページを取り込めませんでした。")
                                      : runner.Error(),
             true);
        return 1;
    }
    // The folder path alone goes to standard output; every other message goes to standard error.
    if (!options.bHandOver) {
        std::printf("%s\n", runner.Folder().toLocal8Bit().constData());
        return 0;
    }
    if (!HandOverCapture(runner.Folder(), strError)) {
        Tell(strError, true);
        return 1;
    }
    return 0;
}
