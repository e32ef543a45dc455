#pragma once

// One page sent by the browser extension, message by message, into a capture folder:
//   {"type":"begin", "url", "title", "text", "width", "height"}   the page (CSS pixels)
//   {"type":"slice", "top", "data"}     a PNG or JPEG (base64) of the page from row "top" down,
//                                       scaled to the page's width when taken at another scale
//   {"type":"picture", "url", "data"}   one picture the page shows, as the page fetched it
//   {"type":"end", "missing"}           write Main.jpg and Content.txt; the capture is done
//                                       ("missing": pictures the browser could not fetch)
// Anything else, out of order or out of bounds ends the session with a Japanese message and
// removes what was written.

#include "capture/CCaptureWriter.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QUrl>

class CHostSession {
public:
    enum class State { Waiting, Open, Done, Failed };

    static constexpr int MAX_WIDTH = 4096;
    static constexpr int MAX_HEIGHT = 65500; // the tallest JPEG
    static constexpr int MAX_TEXT_CHARS = 16 * 1024 * 1024;

    // Takes one message. False when the session has failed (Error() says why).
    bool Take(const QByteArray& message);
    // After "end": the capture folder, now the caller's.
    QString TakeFolder();

    State GetState() const { return m_state; }
    const QString& Error() const { return m_strError; }
    // Pictures the page showed that were not kept.
    int PicturesFailed() const { return m_writer.Failed() + m_nMissing; }
    int PicturesSaved() const { return m_writer.Saved(); }
    // The page was taller than a picture can be and was cut.
    bool WasCut() const { return m_bCut; }

private:
    bool Begin(const QJsonObject& message);
    bool Slice(const QJsonObject& message);
    bool Picture(const QJsonObject& message);
    bool End(const QJsonObject& message);
    bool Fail(const QString& strError);

    State m_state = State::Waiting;
    QString m_strError;
    CCaptureWriter m_writer;
    QImage m_page;
    QString m_strText;
    QString m_strFolder;
    bool m_bSliced = false;
    bool m_bCut = false;
    int m_nMissing = 0;
};
