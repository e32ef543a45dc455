#pragma once

// Runs one capture in a worker process ("movrel-capture --worker"), which renders the page with
// the web engine off screen and writes the capture folder. The engine never runs inside
// モヴレル itself: a page that hangs or crashes the engine cannot take the program with it, and
// cancelling is ending that process.
//
// The worker reports on its standard output, one line each:
//   tempdir <path>    the outer temporary folder it made (removed here on failure or cancel)
//   progress <n> <text>
//   notice <text>     a message for the user; the capture goes on
//   error <text>      a message for the user; no capture
//   folder <path>     the finished capture folder

#include "CaptureOptions.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;
class QTemporaryDir;

class CCaptureRunner : public QObject {
    Q_OBJECT
public:
    explicit CCaptureRunner(QObject* pParent = nullptr);
    ~CCaptureRunner() override;

    // The capture tool: $MOVREL_CAPTURE, else movrel-capture beside this program, else on PATH.
    static QString ToolPath();

    // Starts the worker; false (with Error() set) when it cannot be started.
    bool Start(const QString& strTool, const CaptureOptions& options);
    // Ends the worker and removes what it wrote; finished(false) follows.
    void Cancel();
    bool IsRunning() const;

    bool WasCancelled() const { return m_bCancelled; }
    const QString& Folder() const { return m_strFolder; }
    const QString& Error() const { return m_strError; }
    const QStringList& Notices() const { return m_notices; }

signals:
    void progress(int nPercent, const QString& strText);
    void finished(bool bOk);

private:
    void OnReadyRead();
    void OnLine(const QString& strLine);
    void OnFinished(int nExitCode, int nStatus);
    void Fail(const QString& strError);

    void RemoveEngineTemp();

    QProcess* m_pProcess = nullptr;
    // The worker's own temporary folder: the engine keeps scratch files there (and may leave
    // some when it ends); removed when the worker has ended.
    std::unique_ptr<QTemporaryDir> m_pEngineTemp;
    QByteArray m_pending;
    QString m_strTempRoot;
    QString m_strFolder;
    QString m_strError;
    QStringList m_notices;
    bool m_bCancelled = false;
    bool m_bDone = false;
};
