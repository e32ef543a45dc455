#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QRect>
#include <atomic>
#include <memory>
#include <vector>

// Pre-shrunk copies of a display picture at 1/2, 1/4, ... 1/64 of its size, each pixel the
// average of the 2 x 2 pixels under it one level up. A shrunk view averages the whole area each
// screen pixel covers (thin rules and small text stay visible) while reading at most about four
// level pixels per screen pixel, whatever the zoom: the fitted whole page repaints as cheaply as
// 50 %. The levels are made off the user-interface thread; a change of the display remakes only
// the part under it.
class CDisplayLevels : public QObject {
    Q_OBJECT

public:
    // Down to 1/64: the smallest zoom, 1 %, shrinks a hundredfold.
    static constexpr int LEVEL_COUNT = 6;

    explicit CDisplayLevels(QObject* pParent = nullptr);
    ~CDisplayLevels() override;

    // Drops the levels and abandons a build under way.
    void Clear();
    // Starts making the levels of display in the background, unless they are made or being
    // made from display as it is now.
    void Build(const QImage& display);
    // display changed inside rcDisplay (display pixels): remakes that part of every level, or
    // everything when the levels are of another picture or still being made.
    void Update(const QImage& display, const QRect& rcDisplay);
    // Whether the levels were made from display as it is now.
    bool IsCurrent(const QImage& display) const;
    bool IsBuilding() const { return m_bBuilding; }
    // Waits for a build under way and takes its levels.
    void WaitForBuild();
    // Level n, 1 = half size; null before the levels are made.
    const QImage& Level(int n) const;

    // The view part rcShown of a state showing rcSource of display at nZoom (below 100), every
    // pixel the average of the display area it covers: view pixel x covers display pixels
    // rcSource.left + x * 100 / nZoom up to rcSource.left + (x + 1) * 100 / nZoom, likewise y.
    // Null when the zoom needs levels that are not current. The picture lives in a buffer of
    // this object, valid until the next Shrink.
    QImage Shrink(const QImage& display, const QRect& rcSource, int nZoom,
                  const QRect& rcShown) const;
    // The level a shrink to nZoom reads from: the smallest one still at least as large.
    static int LevelForZoom(int nZoom);
    // Next level of source: each pixel the rounded average of the 2 x 2 pixels under it (the
    // last row and column repeat themselves on an odd size). Only rcTarget of target is made.
    static void HalveInto(const QImage& source, QImage& target, const QRect& rcTarget);

signals:
    // A build finished: views showing a shrunk page repaint.
    void built();

private:
    using Levels = std::vector<QImage>;
    static Levels MakeLevels(const QImage& display, const std::atomic<bool>& bCancel);
    void TakeBuild();

    Levels m_levels;         // [0] unused; [n] = 1/2^n
    qint64 m_nKey = 0;       // cacheKey of the display the levels are of
    qint64 m_nBuildKey = 0;  // cacheKey of the display being built from
    qint64 m_nFailedKey = 0; // a display whose levels found no memory
    bool m_bBuilding = false;
    std::shared_ptr<std::atomic<bool>> m_pCancel; // of the build under way
    QFutureWatcher<Levels> m_watcher;
    mutable std::vector<quint32> m_scratch; // what Shrink returns, and its running sums
};
