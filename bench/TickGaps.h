#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>

// The longest wall-clock gap between ticks of a short timer: how long the user-interface
// thread was kept from its event loop.
class CTickGaps : public QObject {
public:
    CTickGaps() {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 nNow = m_clock.nsecsElapsed();
            const qint64 nGap = nNow - m_nLast;
            if (nGap > 50000000 && qEnvironmentVariableIsSet("MOVREL_BENCH_TRACE"))
                std::fprintf(stderr, "  gap of %.1f ms at %.1f ms\n", double(nGap) / 1e6,
                             double(nNow) / 1e6);
            m_nLongest = std::max(m_nLongest, nGap);
            m_nLast = nNow;
        });
    }
    void Begin() {
        m_clock.start();
        m_nLast = 0;
        m_nLongest = 0;
        m_timer.start(5);
    }
    // The longest gap in milliseconds, the one up to now included.
    double End() {
        m_nLongest = std::max(m_nLongest, m_clock.nsecsElapsed() - m_nLast);
        m_timer.stop();
        return double(m_nLongest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nLast = 0;
    qint64 m_nLongest = 0;
};
