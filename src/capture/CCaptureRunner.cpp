/*
 * Runs one worker process per capture and turns its output into a result. Start resets the
 * previous run's state, builds the worker's environment and connects its signals. OnReadyRead
 * splits standard output into lines that OnLine sorts into temp root, progress, notices, error and
 * folder. OnFinished or Fail then settles the result exactly once, guarded by m_bDone, removes the
 * scratch folders and emits finished. Cancel only kills the process and lets the finished signal
 * report the failure.
 */
#include "CCaptureRunner.h"

#include "CaptureFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Used both when the tool path is not executable and when the process fails to start.
const QString kNoWorker = QStringLiteral("Webページを取り込むプログラム (movrel-capture) を起動"
                                         "できませんでした。");
const QString kWorkerFailed = QStringLiteral("Webページを取り込めませんでした。");

} // namespace

CCaptureRunner::CCaptureRunner(QObject* pParent) : QObject(pParent) {}

CCaptureRunner::~CCaptureRunner() {
    if (IsRunning()) {
        // Disconnecting first keeps the kill from reaching OnFinished, which would emit finished
        // while this object is being destroyed; the temp root is removed here instead.
        m_pProcess->disconnect(this);
        m_pProcess->kill();
        // Waits at most three seconds for the worker to end before its folders are removed.
        m_pProcess->waitForFinished(3000);
        RemoveCaptureTempRoot(m_strTempRoot);
    }
    RemoveEngineTemp();
}

void CCaptureRunner::RemoveEngineTemp() {
    m_pEngineTemp.reset(); // removes the folder with everything in it
}

QString CCaptureRunner::ToolPath() {
    const QString strEnv = qEnvironmentVariable("MOVREL_CAPTURE");
    if (!strEnv.isEmpty() && QFileInfo(strEnv).isExecutable())
        return strEnv;
    const QString strBeside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/movrel-capture");
    if (QFileInfo(strBeside).isExecutable())
        return strBeside;
    // Empty when none of the three places holds the tool; Start then fails with kNoWorker.
    return QStandardPaths::findExecutable(QStringLiteral("movrel-capture"));
}

bool CCaptureRunner::Start(const QString& strTool, const CaptureOptions& options) {
    // Every result field is reset so a runner can be started again, and Folder(), Error() and
    // Notices() describe only this run.
    m_pending.clear();
    m_strTempRoot.clear();
    m_strFolder.clear();
    m_strError.clear();
    m_notices.clear();
    m_bCancelled = false;
    m_bDone = false;
    if (strTool.isEmpty() || !QFileInfo(strTool).isExecutable()) {
        m_strError = kNoWorker;
        return false;
    }
    delete m_pProcess;
    m_pProcess = new QProcess(this);
    // The worker renders off screen whatever display this program uses.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_pEngineTemp =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/movrel-engine-XXXXXX"));
    // When the scratch folder cannot be made, the worker keeps the inherited TMPDIR and gets no
    // capture-temp variable.
    if (m_pEngineTemp->isValid()) {
        env.insert(QStringLiteral("TMPDIR"), m_pEngineTemp->path());
        // Capture folders must go to this program's temporary folder, because the worker's own
        // TMPDIR is the scratch folder removed when it ends.
        env.insert(QString::fromLatin1(kCaptureTempVariable), QDir::tempPath());
    }
    m_pProcess->setProcessEnvironment(env);
    // The engine's own chatter is of no use to the user (MOVREL_CAPTURE_DEBUG shows it).
    if (qEnvironmentVariableIsSet("MOVREL_CAPTURE_DEBUG"))
        m_pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        m_pProcess->setStandardErrorFile(QProcess::nullDevice());
    connect(m_pProcess, &QProcess::readyReadStandardOutput, this, &CCaptureRunner::OnReadyRead);
    connect(m_pProcess, &QProcess::finished, this,
            [this](int nCode, QProcess::ExitStatus status) { OnFinished(nCode, status); });
    // Only FailedToStart is handled here: a crash still ends in finished, which OnFinished judges
    // by its exit status.
    connect(m_pProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Fail(kNoWorker);
    });
    QStringList args{QStringLiteral("--worker")};
    args << options.ToArguments() << QString::fromLatin1(options.url.toEncoded());
    m_pProcess->start(strTool, args);
    // True only means the start was requested; a start that fails arrives later through
    // errorOccurred as finished(false).
    return true;
}

void CCaptureRunner::Cancel() {
    if (!IsRunning())
        return;
    // m_bCancelled makes OnFinished count the run as failed without adding an error message.
    m_bCancelled = true;
    m_pProcess->kill();
}

bool CCaptureRunner::IsRunning() const {
    // m_bDone ends the running state as soon as a result was emitted, even before QProcess reaches
    // NotRunning.
    return m_pProcess && m_pProcess->state() != QProcess::NotRunning && !m_bDone;
}

void CCaptureRunner::OnReadyRead() {
    // Output comes in arbitrary chunks: "progress 5 A\nfol" emits one line and keeps "fol" until
    // its newline arrives.
    m_pending += m_pProcess->readAllStandardOutput();
    int nEnd;
    while ((nEnd = m_pending.indexOf('\n')) >= 0) {
        const QString strLine = QString::fromUtf8(m_pending.left(nEnd));
        m_pending.remove(0, nEnd + 1);
        OnLine(strLine);
    }
}

void CCaptureRunner::OnLine(const QString& strLine) {
    const int nSpace = strLine.indexOf(u' ');
    const QString strKey = nSpace < 0 ? strLine : strLine.left(nSpace);
    QString strValue = nSpace < 0 ? QString() : strLine.mid(nSpace + 1);
    // A backslash followed by n in a value becomes a real line break, so one line can carry a
    // multi-line message.
    strValue.replace(QLatin1String("\\n"), QLatin1String("\n"));
    if (strKey == QLatin1String("tempdir")) {
        // A temp root is accepted only when it looks like one MakeCaptureFolder makes, since it is
        // later removed with everything in it.
        if (IsCaptureTempRoot(strValue))
            m_strTempRoot = strValue;
    } else if (strKey == QLatin1String("progress")) {
        const int nSecond = strValue.indexOf(u' ');
        // "progress 40 Loading" gives 40 and "Loading"; "progress 40" gives 40 and empty text; a
        // non-number gives 0.
        emit progress(strValue.left(nSecond).toInt(),
                      nSecond < 0 ? QString() : strValue.mid(nSecond + 1));
    } else if (strKey == QLatin1String("notice")) {
        m_notices << strValue;
    } else if (strKey == QLatin1String("error")) {
        m_strError = strValue;
    } else if (strKey == QLatin1String("folder")) {
        m_strFolder = strValue;
    }
}

void CCaptureRunner::OnFinished(int nExitCode, int nStatus) {
    // A second call, such as finished arriving after Fail, is ignored.
    if (m_bDone)
        return;
    // Reads what is still in the pipe, so a folder line written just before the exit is not lost.
    OnReadyRead();
    // Success needs a normal exit with code 0 and an existing folder strictly inside the reported
    // temp root; with tempdir /tmp/movrel-capture-ab, the folder /tmp/movrel-capture-abc/x fails
    // because of the added slash.
    const bool bOk = !m_bCancelled && nStatus == QProcess::NormalExit && nExitCode == 0 &&
                     !m_strFolder.isEmpty() && !m_strTempRoot.isEmpty() &&
                     m_strFolder.startsWith(m_strTempRoot + u'/') && QFileInfo(m_strFolder).isDir();
    if (!bOk) {
        // A failure without an error line still gets a message; a cancel stays silent.
        if (!m_bCancelled && m_strError.isEmpty())
            m_strError = kWorkerFailed;
        m_strFolder.clear();
        // Only a failed run loses the worker's folders; on success the temp root stays for the
        // import.
        RemoveCaptureTempRoot(m_strTempRoot);
    }
    RemoveEngineTemp();
    m_bDone = true;
    emit finished(bOk);
}

void CCaptureRunner::Fail(const QString& strError) {
    // Reached when the process never started, so there is no temp root to remove yet.
    if (m_bDone)
        return;
    m_strError = strError;
    RemoveEngineTemp();
    m_bDone = true;
    emit finished(false);
}
