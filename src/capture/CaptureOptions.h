#pragma once

// What a capture is asked to do, and the checks on what the user typed.

#include <QString>
#include <QStringList>
#include <QUrl>

struct CaptureOptions {
    // Bigger pictures cannot be written as JPEG (libjpeg's largest side).
    static constexpr int MAX_HEIGHT = 65500;
    static constexpr int MIN_WIDTH = 320;
    static constexpr int MAX_WIDTH = 4096;

    QUrl url;
    int nWidth = 1280;           // layout width of the page and width of Main.jpg
    int nTimeoutSeconds = 30;    // a page still loading then is captured as far as it came
    int nMaxHeight = MAX_HEIGHT; // a taller page is cut here (with a message)
    int nSliceHeight = 8192;     // the tallest piece the engine renders at once
    bool bHandOver = true;       // give the capture to モヴレル (the command-line tool only)

    // The options as command-line arguments (without the address).
    QStringList ToArguments() const;
};

// Reads "[--width N] [--timeout S] [--max-height H] [--slice-height S] [--no-handover] URL".
// False with a Japanese message in strError for anything else. The address is checked by
// CheckCaptureAddress.
bool ParseCaptureArguments(const QStringList& args, CaptureOptions& options, QString& strError);

// Only http and https addresses with a host are captured. A bare "example.com" is taken as
// http. False with a Japanese message in strError otherwise.
bool CheckCaptureAddress(const QString& strText, QUrl& url, QString& strError);
