#pragma once

// What the benchmarks share: the tall test page and timing against outside programs.

#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSize>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 20000;
inline constexpr int kRuns = 5;
inline const QSize kViewport(1000, 800);

// A page that looks like a captured web page: lines of text, coloured bars and photographs.
inline QImage MakePage(int nHeight = kHeight) {
    QImage page(kWidth, nHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter dc(&page);
    QRandomGenerator rng(20261215);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    dc.setFont(font);
    const QString strLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ 0123456789 ");
    int y = 0;
    while (y < nHeight) {
        const int nKind = int(rng.bounded(10));
        if (nKind == 0) {
            // A photograph: smooth colour gradients with grain.
            const int w = 300 + int(rng.bounded(700)), h = 200 + int(rng.bounded(300));
            const int x = int(rng.bounded(kWidth - w));
            QLinearGradient gradient(x, y, x + w, y + h);
            gradient.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 160, 220));
            gradient.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 90));
            dc.fillRect(x, y, w, qMin(h, nHeight - y), gradient);
            for (int i = 0; i < w * h / 40; ++i) {
                const int px = x + int(rng.bounded(w)), py = y + int(rng.bounded(h));
                if (py < nHeight)
                    page.setPixel(
                        px, py,
                        qRgb(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))));
            }
            y += h + 20;
        } else if (nKind == 1) {
            dc.fillRect(0, y, kWidth, 32, QColor::fromHsv(int(rng.bounded(360)), 90, 200));
            y += 40;
        } else {
            QString strLine;
            const int nChars = 40 + int(rng.bounded(120));
            for (int i = 0; i < nChars; ++i)
                strLine += strLetters[int(rng.bounded(strLetters.size()))];
            dc.setPen(nKind == 2 ? QColor(30, 60, 200) : QColor(20, 20, 20));
            dc.drawText(40, y + 15, strLine);
            y += 20;
        }
    }
    return page;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall time of a run of an outside program, in milliseconds (median of kRuns).
inline double TimeProgram(const QString& strProgram, const QStringList& args) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(strProgram, args);
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(strProgram),
                         process.readAllStandardError().constData());
            return -1;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

// One run of an outside program, wall time in milliseconds; -1 when it failed.
inline double RunProgramOnce(const QString& strProgram, const QStringList& args) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(strProgram, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(strProgram),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Reference and program timed in turn (R P R P ...), so that a machine that gets busier or
// quieter during the benchmark weighs on both sides alike. One untimed warm-up of each first.
// Each function returns its wall time in milliseconds, or a negative number on failure.
struct Alternated {
    std::vector<double> reference, program;
    bool bOk = true;
    double Reference() const { return Median(reference); }
    double Program() const { return Median(program); }
    double Ratio() const { return Program() / Reference(); }
};

inline Alternated Alternate(const std::function<double()>& reference,
                            const std::function<double()>& program, int nRuns = kRuns) {
    Alternated result;
    result.bOk = reference() >= 0 && program() >= 0;
    for (int i = 0; i < nRuns && result.bOk; ++i) {
        const double dReference = reference();
        const double dProgram = program();
        result.bOk = dReference >= 0 && dProgram >= 0;
        result.reference.push_back(dReference);
        result.program.push_back(dProgram);
    }
    return result;
}

// "name: ratio  (program x ms / reference y ms, ...)": the figure with both raw medians beside.
inline void PrintAlternated(const char* pszFigure, const Alternated& a, const char* pszProgram,
                            const char* pszReference) {
    std::printf("%s: %.3f  (%s %.1f ms / %s %.1f ms, medians of %zu alternated runs, wall clock)\n",
                pszFigure, a.Ratio(), pszProgram, a.Program(), pszReference, a.Reference(),
                a.program.size());
}

inline double TimeIt(const std::function<void()>& fn, int nRuns = kRuns) {
    std::vector<double> times;
    for (int i = 0; i < nRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

} // namespace bench
