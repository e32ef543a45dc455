#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Pre-shrunk copies of a display picture at 1/2, 1/4, ... 1/64 of its size, each pixel the
// average of the 2 x 2 pixels under it one level up. A shrunk view averages the whole area each
// screen pixel covers (thin rules and small text stay visible) while reading at most about four
// level pixels per screen pixel, whatever the zoom: the fitted whole page repaints as cheaply as
// 50 %. The levels are made off the user-interface thread; a change of the display remakes only
// the part under it.
//
// The levels know the display by its pixel buffer and by a generation number the page counts
// up whenever the display changes or is replaced. The worker reads the display's pixels where
// they lie, without holding a reference to them (a reference would make the page's next edit
// copy the whole picture): whoever passes a display keeps its buffer alive and in place until
// Clear(), a build of another buffer or the destructor, each of which waits for the worker.
// Edits during a build announce themselves with BeforeEdit(): the worker finishes the band of
// the display it is reading and reads no more until the edit is reported with Update(), so it
// never reads pixels while they are written. The edited rectangles are remade once the build
// is in (the worker may have read them before the edit).
class CDisplayLevels : public QObject {
    Q_OBJECT

public:
    // Down to 1/64: the smallest zoom, 1 %, shrinks a hundredfold.
    static constexpr int LEVEL_COUNT = 6;

    explicit CDisplayLevels(QObject* pParent = nullptr);
    ~CDisplayLevels() override;

    // Drops the levels; a build under way is stopped and waited for.
    void Clear();
    // Starts making the levels of display (at nGeneration) in the background, unless they are
    // made or being made from it.
    void Build(const QImage& display, quint64 nGeneration);
    // The display is about to be written: returns once a build under way has stopped reading
    // it, and keeps the build from reading it until the next Update().
    void BeforeEdit();
    // display changed inside rcDisplay (display pixels) and is now at nGeneration: remakes that
    // part of every level, notes it for the build under way, or starts a build when the levels
    // are of another picture or the change is large.
    void Update(const QImage& display, const QRect& rcDisplay, quint64 nGeneration);
    // A display arriving top first: its rows [0, nRows) are final now. The levels are made
    // for them here, a band at a time, so a shrunk view of a page still arriving averages as
    // well; when the last row is in they are complete and current without a build.
    void Grow(const QImage& display, int nRows, quint64 nGeneration);
    // Display rows from the top whose levels are made (all of them once the levels are whole).
    int RowsMade() const { return m_nRowsMade; }
    // Whether the levels are made from display at the generation last passed in.
    bool IsCurrent(const QImage& display) const;
    bool IsBuilding() const { return m_bBuilding; }
    // Waits for a build under way and takes its levels.
    void WaitForBuild();
    // Level n, 1 = half size; null before the levels are made.
    const QImage& Level(int n) const;

    // The view part rcShown of a state showing rcSource of display at dZoom percent (below
    // 100), every pixel the average of the display area it covers: view pixel x covers display
    // pixels rcSource.left + (x + ptShift.x) * 100 / dZoom up to rcSource.left + (x + 1 +
    // ptShift.x) * 100 / dZoom, likewise y. The zoom is in device pixels on a high-density
    // screen (the view's zoom times the screen's ratio), and the shift the fraction of a device
    // pixel that a scroll position leaves there. Null when the zoom needs levels that are not
    // current. The picture lives in a buffer of this object, valid until the next Shrink.
    QImage Shrink(const QImage& display, const QRect& rcSource, double dZoom, const QRect& rcShown,
                  const QPointF& ptShift = QPointF()) const;
    // The level a shrink to dZoom reads from: the smallest one still at least as large.
    static int LevelForZoom(double dZoom);
    // Next level of source: each pixel the rounded average of the 2 x 2 pixels under it (the
    // last row and column repeat themselves on an odd size). Only rcTarget of target is made.
    static void HalveInto(const QImage& source, QImage& target, const QRect& rcTarget);

signals:
    // A build finished: views showing a shrunk page repaint.
    void built();

private:
    using Levels = std::vector<QImage>;
    // Where a display's pixels lie; equal buffers are one and the same memory.
    struct Pixels {
        const uchar* pBits = nullptr;
        QSize size;
        qsizetype nStride = 0;
        QImage::Format format = QImage::Format_Invalid;
        bool operator==(const Pixels& other) const {
            return pBits == other.pBits && size == other.size && nStride == other.nStride &&
                   format == other.format;
        }
        bool operator!=(const Pixels& other) const { return !(*this == other); }
        // A read-only picture over these pixels that does not own them.
        QImage View() const;
    };
    static Pixels PixelsOf(const QImage& display);
    // What the worker and the interface thread share during a build: the worker reads the
    // display only while no edit writes it.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool bEditing = false; // the display is being written: the worker waits
        bool bReading = false; // the worker reads a band of the display
        bool bCancel = false;  // the build is abandoned
    };
    static Levels MakeLevels(const Pixels& pixels, Gate& gate);
    void EndEdit();
    void StartBuild(const Pixels& pixels, quint64 nGeneration);
    void StopBuild();
    void RemakeUnder(const QImage& display, const QRect& rcDisplay);
    void TakeBuild();

    Levels m_levels;                 // [0] unused; [n] = 1/2^n
    Pixels m_pixels;                 // of the display the levels are of
    quint64 m_nGeneration = 0;       // of that display when the levels were made (0: none)
    quint64 m_nLatest = 0;           // the generation last passed in
    quint64 m_nFailedGeneration = 0; // a display whose levels found no memory
    int m_nRowsMade = 0;             // display rows the levels cover
    bool m_bBuilding = false;
    Pixels m_buildPixels;           // what the build under way reads
    quint64 m_nBuildGeneration = 0; // the generation it will be current at, edits included
    std::vector<QRect> m_edited;    // changed during the build: remade when it is in
    std::shared_ptr<Gate> m_pGate;  // of the build under way
    QFutureWatcher<Levels> m_watcher;
    mutable std::vector<quint32> m_scratch; // what Shrink returns, and its running sums
};
