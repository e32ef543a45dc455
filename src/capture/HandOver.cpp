/*
 * Finds the モヴレル executable and starts it detached on a finished capture folder. HandOverCapture
 * relies on MovrelProgramPath to choose the program and returns false, with a message naming the
 * folder, when none is found or it cannot be started.
 */
#include "HandOver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString MovrelProgramPath() {
    // An environment value that is set but not executable is passed over, and the search goes on
    // to the copy beside this program.
    const QString strEnv = qEnvironmentVariable("MOVREL_PROGRAM");
    if (!strEnv.isEmpty() && QFileInfo(strEnv).isExecutable())
        return strEnv;
    const QString strBeside = QCoreApplication::applicationDirPath() + QStringLiteral("/movrel");
    if (QFileInfo(strBeside).isExecutable())
        return strBeside;
    // findExecutable gives an empty string when movrel is not on PATH, and HandOverCapture takes
    // that as "cannot start".
    return QStandardPaths::findExecutable(QStringLiteral("movrel"));
}

bool HandOverCapture(const QString& strFolder, QString& strError) {
    const QString strProgram = MovrelProgramPath();
    // The folder is one argument of its own: no shell sees it.
    if (strProgram.isEmpty() ||
        !QProcess::startDetached(strProgram, {QStringLiteral("/FromIE"), strFolder})) {
        strError = QStringLiteral("モヴレルを起動できませんでした。取り込んだページは次のフォルダに"
                                  "あります。\n%1")
                       .arg(strFolder);
        return false;
    }
    return true;
}
