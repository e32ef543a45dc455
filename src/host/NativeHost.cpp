/*
 * Runs one browser session of the host. It reads messages until CHostSession reports Done and
 * hands the finished folder over with HandOverCapture. It then writes a single JSON answer and
 * returns the exit code. Any failure along the way, whether in the channel, the session or the
 * hand-over, gets its own answer and exit code 1.
 */
#include "NativeHost.h"

#include "CHostSession.h"
#include "CNativeChannel.h"
#include "capture/HandOver.h"

#include <QJsonObject>

namespace {

// Every answer has the same two keys: a bool "ok" and a human-readable "message".
QJsonObject Answer(bool bOk, const QString& strMessage) {
    return QJsonObject{{QStringLiteral("ok"), bOk}, {QStringLiteral("message"), strMessage}};
}

// TooBig and TimedOut each get their own text. Every other non-message result, such as End,
// Truncated or Failed, shares the third text.
QString ChannelError(CNativeChannel::Result result) {
    switch (result) {
    case CNativeChannel::Result::TooBig:
        return QStringLiteral("ブラウザから届いたデータが大きすぎるため、取り込みをやめました。");
    case CNativeChannel::Result::TimedOut:
        return QStringLiteral("ブラウザからのデータが途中で止まったため、取り込みをやめました。");
    default:
        return QStringLiteral("ブラウザからのデータが途中で終わったため、取り込みをやめました。");
    }
}

} // namespace

int RunNativeHost(int nInFd, int nOutFd, int nIdleMs) {
    CNativeChannel channel(nInFd, nOutFd, nIdleMs);
    CHostSession session;
    while (session.GetState() != CHostSession::State::Done) {
        QByteArray message;
        const CNativeChannel::Result result = channel.Read(message);
        if (result != CNativeChannel::Result::Message) {
            // The reason goes out even when the browser has stopped listening.
            channel.Write(Answer(false, ChannelError(result)));
            return 1;
        }
        // When the session rejects a message, its Error() text is sent and the loop stops without
        // reading further.
        if (!session.Take(message)) {
            channel.Write(Answer(false, session.Error()));
            return 1;
        }
    }
    const QString strFolder = session.TakeFolder();
    QString strError;
    if (!HandOverCapture(strFolder, strError)) {
        channel.Write(Answer(false, strError));
        return 1;
    }
    // Notes are appended line by line: one when the page was cut at MAX_HEIGHT, one giving the
    // number of pictures that could not be saved.
    QString strMessage = QStringLiteral("モヴレルに送りました。");
    if (session.WasCut())
        strMessage += QStringLiteral("\nページが長すぎるため、%1 ピクセルで切り取りました。")
                          .arg(CHostSession::MAX_HEIGHT);
    if (session.PicturesFailed() > 0)
        strMessage += QStringLiteral("\nページの画像のうち %1 個を保存できませんでした。")
                          .arg(session.PicturesFailed());
    channel.Write(Answer(true, strMessage));
    return 0;
}
