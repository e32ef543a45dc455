#pragma once

// Drives chromium over its DevTools protocol on a pipe (--remote-debugging-pipe): requests go to
// its descriptor 3, answers and events come from its descriptor 4, each message ended by a zero
// byte. A small shell line maps the two onto the process's standard input and output. Waiting
// for an answer runs the event loop, so a server in the same program keeps serving. Used by the
// browser test and the capture benchmark.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QStringList>

class CDevToolsPipe : public QObject {
public:
    ~CDevToolsPipe() override { Stop(); }

    bool Start(const QString& strChromium, const QStringList& args,
               const QProcessEnvironment& env) {
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this]() {
            m_pending += m_process.readAllStandardOutput();
            int nEnd;
            while ((nEnd = m_pending.indexOf('\0')) >= 0) {
                const QJsonObject message = QJsonDocument::fromJson(m_pending.left(nEnd)).object();
                m_pending.remove(0, nEnd + 1);
                if (message.contains(QLatin1String("id")))
                    m_answers.insert(message.value(QLatin1String("id")).toInt(), message);
            }
        });
        m_process.start(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" \"$@\" 3<&0 4>&1 </dev/null >/dev/null"),
                        strChromium} +
                args);
        return m_process.waitForStarted(10000);
    }

    void Stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        Call(QStringLiteral("Browser.close"), {}, {}, 5000);
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // One command; its "result", or an object with "error" (also on a time-out).
    QJsonObject Call(const QString& strMethod, const QJsonObject& params = {},
                     const QString& strSession = {}, int nTimeoutMs = 30000) {
        const int nId = ++m_nLastId;
        QJsonObject message{{QStringLiteral("id"), nId},
                            {QStringLiteral("method"), strMethod},
                            {QStringLiteral("params"), params}};
        if (!strSession.isEmpty())
            message.insert(QStringLiteral("sessionId"), strSession);
        m_process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0');
        QElapsedTimer timer;
        timer.start();
        while (!m_answers.contains(nId) && timer.elapsed() < nTimeoutMs &&
               m_process.state() == QProcess::Running)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QJsonObject answer = m_answers.take(nId);
        if (answer.isEmpty())
            return QJsonObject{{QStringLiteral("error"), QStringLiteral("no answer")}};
        if (answer.contains(QLatin1String("error")))
            return QJsonObject{{QStringLiteral("error"), answer.value(QLatin1String("error"))}};
        return answer.value(QLatin1String("result")).toObject();
    }

    // A script's value in a session (awaited when it is a promise). When there is none,
    // *pWhy (if given) says why: the browser's error, no answer in time, or what the script
    // threw.
    QJsonValue Evaluate(const QString& strSession, const QString& strExpression,
                        int nTimeoutMs = 30000, QString* pWhy = nullptr) {
        const QJsonObject result = Call(QStringLiteral("Runtime.evaluate"),
                                        {{QStringLiteral("expression"), strExpression},
                                         {QStringLiteral("awaitPromise"), true},
                                         {QStringLiteral("returnByValue"), true}},
                                        strSession, nTimeoutMs);
        if (pWhy) {
            pWhy->clear();
            if (result.contains(QLatin1String("error"))) {
                const QJsonValue error = result.value(QLatin1String("error"));
                *pWhy = error.isString()
                            ? error.toString()
                            : QString::fromUtf8(
                                  QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact));
                if (m_process.state() != QProcess::Running)
                    *pWhy += QStringLiteral(" (the browser has ended)");
            } else if (result.contains(QLatin1String("exceptionDetails"))) {
                const QJsonObject details =
                    result.value(QLatin1String("exceptionDetails")).toObject();
                const QString strThrown = details.value(QLatin1String("exception"))
                                              .toObject()
                                              .value(QLatin1String("description"))
                                              .toString();
                *pWhy = QStringLiteral("the script threw: ") +
                        (strThrown.isEmpty() ? details.value(QLatin1String("text")).toString()
                                             : strThrown);
            }
        }
        return result.value(QLatin1String("result")).toObject().value(QLatin1String("value"));
    }

    // Attaches to a target; the session, or empty.
    QString Attach(const QString& strTargetId) {
        return Call(QStringLiteral("Target.attachToTarget"),
                    {{QStringLiteral("targetId"), strTargetId}, {QStringLiteral("flatten"), true}})
            .value(QLatin1String("sessionId"))
            .toString();
    }

    // The target of the first service worker whose address starts with strPrefix, or empty.
    QString FindWorker(const QString& strPrefix) {
        const QJsonArray targets =
            Call(QStringLiteral("Target.getTargets")).value(QLatin1String("targetInfos")).toArray();
        for (const QJsonValue& info : targets) {
            if (info[QLatin1String("type")].toString() == QLatin1String("service_worker") &&
                info[QLatin1String("url")].toString().startsWith(strPrefix))
                return info[QLatin1String("targetId")].toString();
        }
        return QString();
    }

private:
    QProcess m_process;
    QByteArray m_pending;
    QHash<int, QJsonObject> m_answers;
    int m_nLastId = 0;
};
