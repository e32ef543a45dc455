#include "page/CDisplayLevels.h"

#include "page/PageTypes.h"

#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace {

// Two 8-bit channels of a 32-bit pixel side by side in 16-bit lanes: red and blue, or (after
// a shift by 8) alpha and green. A lane holds a channel times a share of at most 256.
constexpr quint32 kLanes = 0x00FF00FFu;
constexpr quint32 kHalf = 0x00800080u; // rounding of a sum of shares of 256

inline quint32 Average4(quint32 a, quint32 b, quint32 c, quint32 d) {
    const quint32 rb =
        ((a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u) >> 2;
    const quint32 ag = (((a >> 8) & kLanes) + ((b >> 8) & kLanes) + ((c >> 8) & kLanes) +
                        ((d >> 8) & kLanes) + 0x00020002u) >>
                       2;
    return (rb & kLanes) | ((ag & kLanes) << 8);
}

bool IsFourBytes(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

// The pixels along one axis that one screen pixel covers, with their shares out of 256.
struct Taps {
    int nFirst = 0;
    int nCount = 0;
    quint32 w[3] = {};
};

// Taps of nCount screen pixels from view coordinate nFrom on: screen pixel i covers
// [dOrigin + (nFrom + i) * dScale, dOrigin + (nFrom + i + 1) * dScale) of the axis, cut at dEnd.
// dScale lies in [1, 2), so a screen pixel touches at most three pixels.
std::vector<Taps> MakeTaps(int nFrom, int nCount, double dOrigin, double dScale, double dEnd) {
    std::vector<Taps> taps(size_t(qMax(0, nCount)));
    const int nLast = qMax(0, int(std::ceil(dEnd)) - 1);
    for (int i = 0; i < nCount; ++i) {
        Taps& t = taps[size_t(i)];
        const double a = dOrigin + double(nFrom + i) * dScale;
        const double b = qMin(a + dScale, dEnd);
        if (!(b > a)) {
            // Past the end (a view rounded up by a pixel): the last pixel.
            t.nFirst = qMin(int(a), nLast);
            t.nCount = 1;
            t.w[0] = 256;
            continue;
        }
        t.nFirst = int(std::floor(a));
        const int nEnd = qMin(int(std::ceil(b)), t.nFirst + 3);
        t.nCount = nEnd - t.nFirst;
        // Cumulative rounding: the shares add up to exactly 256.
        int nDone = 0;
        for (int j = 0; j < t.nCount; ++j) {
            const double dCovered = (qMin(b, double(t.nFirst + j + 1)) - a) / (b - a);
            const int nUpTo = j + 1 == t.nCount ? 256 : int(std::lround(dCovered * 256.0));
            t.w[j] = quint32(nUpTo - nDone);
            nDone = nUpTo;
        }
    }
    return taps;
}

} // namespace

CDisplayLevels::CDisplayLevels(QObject* pParent) : QObject(pParent) {
    connect(&m_watcher, &QFutureWatcher<Levels>::finished, this, &CDisplayLevels::TakeBuild);
}

CDisplayLevels::~CDisplayLevels() {
    // The worker reads pixels this object does not own: it must be gone first.
    StopBuild();
}

QImage CDisplayLevels::Pixels::View() const {
    return QImage(pBits, size.width(), size.height(), nStride, format);
}

CDisplayLevels::Pixels CDisplayLevels::PixelsOf(const QImage& display) {
    Pixels pixels;
    // constBits(): reading where the pixels are never detaches the page's picture.
    pixels.pBits = display.constBits();
    pixels.size = display.size();
    pixels.nStride = display.bytesPerLine();
    pixels.format = display.format();
    return pixels;
}

void CDisplayLevels::StopBuild() {
    if (!m_bBuilding)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pGate->mutex);
        m_pGate->bCancel = true;
        m_pGate->bEditing = false;
    }
    m_pGate->changed.notify_all();
    // A cancelled worker stops at its next band; one not started yet runs here and returns at
    // once.
    m_watcher.waitForFinished();
    m_bBuilding = false;
    m_pGate.reset();
    m_edited.clear();
}

void CDisplayLevels::BeforeEdit() {
    if (!m_bBuilding)
        return;
    std::unique_lock<std::mutex> lock(m_pGate->mutex);
    m_pGate->bEditing = true;
    // At most the band being read: a few hundred display rows.
    m_pGate->changed.wait(lock, [this] { return !m_pGate->bReading; });
}

void CDisplayLevels::EndEdit() {
    if (!m_pGate)
        return;
    {
        std::lock_guard<std::mutex> lock(m_pGate->mutex);
        if (!m_pGate->bEditing)
            return;
        m_pGate->bEditing = false;
    }
    m_pGate->changed.notify_all();
}

void CDisplayLevels::Clear() {
    StopBuild();
    m_levels.clear();
    m_nRowsMade = 0;
    m_pixels = Pixels();
    m_nGeneration = 0;
    m_nFailedGeneration = 0;
}

void CDisplayLevels::Build(const QImage& display, quint64 nGeneration) {
    if (display.isNull() || !IsFourBytes(display)) {
        Clear();
        return;
    }
    m_nLatest = nGeneration;
    const Pixels pixels = PixelsOf(display);
    if (m_bBuilding ? (m_buildPixels == pixels && m_nBuildGeneration == nGeneration)
                    : (!m_levels.empty() && m_pixels == pixels && m_nGeneration == nGeneration &&
                       m_nRowsMade == display.height()))
        return;
    if (nGeneration == m_nFailedGeneration)
        return; // no memory for them last time: the view shrinks without them
    StartBuild(pixels, nGeneration);
}

void CDisplayLevels::StartBuild(const Pixels& pixels, quint64 nGeneration) {
    StopBuild();
    auto pGate = std::make_shared<Gate>();
    m_pGate = pGate;
    m_buildPixels = pixels;
    m_nBuildGeneration = nGeneration;
    m_bBuilding = true;
    m_watcher.setFuture(QtConcurrent::run([pixels, pGate] { return MakeLevels(pixels, *pGate); }));
}

void CDisplayLevels::Update(const QImage& display, const QRect& rcDisplay, quint64 nGeneration) {
    // The edit is written: the worker may read the display again.
    EndEdit();
    if (display.isNull())
        return;
    const quint64 nBefore = m_nLatest;
    m_nLatest = nGeneration;
    const QRect rc = rcDisplay & display.rect();
    const Pixels pixels = PixelsOf(display);
    const qint64 nArea = qint64(display.width()) * display.height();
    if (m_bBuilding) {
        if (pixels != m_buildPixels || m_nBuildGeneration != nBefore) {
            // The pixels moved or changed unseen under the build: start again from them.
            StartBuild(pixels, nGeneration);
            return;
        }
        // The worker may have read the old pixels there: remade when the build is in.
        m_edited.push_back(rc);
        m_nBuildGeneration = nGeneration;
        qint64 nEdited = 0;
        for (const QRect& r : m_edited)
            nEdited += qint64(r.width()) * r.height();
        if (nEdited * 4 > nArea)
            StartBuild(pixels, nGeneration);
        return;
    }
    const bool bSameShape =
        !m_levels.empty() &&
        m_levels[1].size() == QSize((display.width() + 1) / 2, (display.height() + 1) / 2) &&
        m_levels[1].format() == display.format();
    // Levels of another picture, or of this one with changes they did not follow, or a large
    // change: made again in the background like a new picture.
    if (!bSameShape || pixels != m_pixels || m_nGeneration != nBefore ||
        qint64(rc.width()) * rc.height() * 4 > nArea) {
        Build(display, nGeneration);
        return;
    }
    RemakeUnder(display, rc);
    m_nGeneration = nGeneration;
}

void CDisplayLevels::RemakeUnder(const QImage& display, const QRect& rcDisplay) {
    QRect rcPart = rcDisplay & display.rect();
    const QImage* pSource = &display;
    for (int n = 1; n <= LEVEL_COUNT && !rcPart.isEmpty(); ++n) {
        rcPart = RectFromEdges(rcPart.left() / 2, rcPart.top() / 2, (RectRight(rcPart) + 1) / 2,
                               (RectBottom(rcPart) + 1) / 2);
        HalveInto(*pSource, m_levels[size_t(n)], rcPart);
        pSource = &m_levels[size_t(n)];
    }
}

void CDisplayLevels::Grow(const QImage& display, int nRows, quint64 nGeneration) {
    if (display.isNull() || !IsFourBytes(display))
        return;
    const Pixels pixels = PixelsOf(display);
    nRows = qBound(0, nRows, display.height());
    if (m_bBuilding || pixels != m_pixels || m_levels.empty() || m_nGeneration != nGeneration) {
        // A new picture: levels of its size, made from the top as its rows come.
        StopBuild();
        Levels levels(size_t(LEVEL_COUNT) + 1);
        QSize size = display.size();
        for (int n = 1; n <= LEVEL_COUNT; ++n) {
            size = QSize((size.width() + 1) / 2, (size.height() + 1) / 2);
            levels[size_t(n)] = QImage(size, display.format());
            if (levels[size_t(n)].isNull()) {
                Clear(); // no memory: shrunk views sample the display
                return;
            }
        }
        m_levels = std::move(levels);
        m_pixels = pixels;
        m_nGeneration = nGeneration;
        m_nLatest = nGeneration;
        m_nRowsMade = 0;
    }
    if (nRows <= m_nRowsMade)
        return;
    const bool bWhole = nRows == display.height();
    const QImage* pSource = &display;
    for (int n = 1; n <= LEVEL_COUNT; ++n) {
        QImage& level = m_levels[size_t(n)];
        // A level row is made once both rows under it are final (the last one of an odd
        // height repeats itself, so it waits for the whole picture).
        const int nFrom = m_nRowsMade >> n;
        const int nTo = bWhole ? level.height() : (nRows >> n);
        if (nTo > nFrom)
            HalveInto(*pSource, level, QRect(0, nFrom, level.width(), nTo - nFrom));
        pSource = &level;
    }
    // Whole rows of the smallest level only: a partial one would be made again.
    m_nRowsMade = bWhole ? nRows : ((nRows >> LEVEL_COUNT) << LEVEL_COUNT);
}

bool CDisplayLevels::IsCurrent(const QImage& display) const {
    return !m_levels.empty() && !display.isNull() && m_nGeneration == m_nLatest &&
           PixelsOf(display) == m_pixels;
}

void CDisplayLevels::WaitForBuild() {
    if (!m_bBuilding)
        return;
    EndEdit(); // a worker waiting for an edit would wait for ever
    m_watcher.waitForFinished();
    TakeBuild();
}

const QImage& CDisplayLevels::Level(int n) const {
    static const QImage s_none;
    return (n >= 1 && size_t(n) < m_levels.size()) ? m_levels[size_t(n)] : s_none;
}

void CDisplayLevels::TakeBuild() {
    if (!m_bBuilding || !m_watcher.future().isFinished())
        return;
    m_bBuilding = false;
    // Taken out of the future, so the first partial remake does not copy a whole level.
    Levels levels = m_watcher.future().takeResult();
    m_pGate.reset();
    std::vector<QRect> edited;
    edited.swap(m_edited);
    if (levels.empty()) {
        m_nFailedGeneration = m_nBuildGeneration;
        m_levels.clear();
        m_nGeneration = 0;
        m_nRowsMade = 0;
        return;
    }
    m_levels = std::move(levels);
    m_pixels = m_buildPixels;
    m_nRowsMade = m_pixels.size.height();
    m_nGeneration = m_nBuildGeneration;
    // Edits made while the worker ran: their pixels are read again, now that nobody else does.
    if (!edited.empty()) {
        const QImage display = m_pixels.View();
        for (const QRect& rc : edited)
            RemakeUnder(display, rc);
    }
    emit built();
}

CDisplayLevels::Levels CDisplayLevels::MakeLevels(const Pixels& pixels, Gate& gate) {
    const QImage display = pixels.View();
    Levels levels(size_t(LEVEL_COUNT) + 1);
    const QImage* pSource = &display;
    for (int n = 1; n <= LEVEL_COUNT; ++n) {
        QImage& level = levels[size_t(n)];
        level = QImage((pSource->width() + 1) / 2, (pSource->height() + 1) / 2, display.format());
        if (level.isNull())
            return Levels(); // out of memory
        // In bands, so an abandoned build stops soon and an edit waits for one band at most.
        // The first level reads the display: only while no edit writes it. The others read
        // levels of this build, which nobody else sees.
        const bool bReadsDisplay = n == 1;
        constexpr int kBand = 64;
        for (int y = 0; y < level.height(); y += kBand) {
            {
                std::unique_lock<std::mutex> lock(gate.mutex);
                if (bReadsDisplay)
                    gate.changed.wait(lock, [&gate] { return !gate.bEditing || gate.bCancel; });
                if (gate.bCancel)
                    return Levels();
                gate.bReading = bReadsDisplay;
            }
            HalveInto(*pSource, level, QRect(0, y, level.width(), qMin(kBand, level.height() - y)));
            if (bReadsDisplay) {
                {
                    std::lock_guard<std::mutex> lock(gate.mutex);
                    gate.bReading = false;
                }
                gate.changed.notify_all();
            }
        }
        pSource = &level;
    }
    return levels;
}

void CDisplayLevels::HalveInto(const QImage& source, QImage& target, const QRect& rcTarget) {
    const QRect rc = rcTarget & target.rect();
    if (rc.isEmpty() || source.isNull())
        return;
    const int nLastX = source.width() - 1, nLastY = source.height() - 1;
    for (int y = rc.top(); y < RectBottom(rc); ++y) {
        const auto* p0 =
            reinterpret_cast<const quint32*>(source.constScanLine(qMin(2 * y, nLastY)));
        const auto* p1 =
            reinterpret_cast<const quint32*>(source.constScanLine(qMin(2 * y + 1, nLastY)));
        auto* pOut = reinterpret_cast<quint32*>(target.scanLine(y));
        // Inside: both columns exist; the odd last column pairs with itself.
        const int nInside = qMin(RectRight(rc), (nLastX + 1) / 2);
        int x = rc.left();
        for (; x < nInside; ++x)
            pOut[x] = Average4(p0[2 * x], p0[2 * x + 1], p1[2 * x], p1[2 * x + 1]);
        for (; x < RectRight(rc); ++x) {
            const int x0 = qMin(2 * x, nLastX), x1 = qMin(2 * x + 1, nLastX);
            pOut[x] = Average4(p0[x0], p0[x1], p1[x0], p1[x1]);
        }
    }
}

int CDisplayLevels::LevelForZoom(double dZoom) {
    int n = 0;
    while (n < LEVEL_COUNT && dZoom > 0 && dZoom * double(2 << n) <= 100.0)
        ++n;
    return n;
}

QImage CDisplayLevels::Shrink(const QImage& display, const QRect& rcSource, double dZoom,
                              const QRect& rcShown, const QPointF& ptShift) const {
    if (!(dZoom > 0) || dZoom >= 100 || rcShown.isEmpty() || rcSource.isEmpty() ||
        !IsFourBytes(display))
        return QImage();
    const int n = LevelForZoom(dZoom);
    if (n > 0 && !IsCurrent(display))
        return QImage();
    const QImage& level = n == 0 ? display : m_levels[size_t(n)];
    const QRect rcInside = rcSource & display.rect();
    if (rcInside.isEmpty())
        return QImage();

    // Level coordinates: display pixel p lies at p / 2^n.
    const double dUnit = double(1 << n);
    const double dScale = 100.0 / (dZoom * dUnit);
    const std::vector<Taps> cols =
        MakeTaps(rcShown.left(), rcShown.width(), rcSource.left() / dUnit + ptShift.x() * dScale,
                 dScale, qMin(RectRight(rcInside) / dUnit, double(level.width())));
    const std::vector<Taps> rows =
        MakeTaps(rcShown.top(), rcShown.height(), rcSource.top() / dUnit + ptShift.y() * dScale,
                 dScale, qMin(RectBottom(rcInside) / dUnit, double(level.height())));
    const int nColFirst = cols.front().nFirst;
    const int nColEnd = cols.back().nFirst + cols.back().nCount;
    const int nSpan = nColEnd - nColFirst;
    if (nColFirst < 0 || nColEnd > level.width() || rows.front().nFirst < 0 ||
        rows.back().nFirst + rows.back().nCount > level.height())
        return QImage();

    // One buffer for the shown part and one line, kept between paints: fresh memory of that
    // size costs more in page faults than the averaging itself. Two spare pixels after the line
    // let every pixel read three taps (unused ones weigh 0).
    const size_t nShown = size_t(rcShown.width()) * size_t(rcShown.height());
    if (m_scratch.size() < nShown + size_t(nSpan) + 2)
        m_scratch.resize(nShown + size_t(nSpan) + 2);
    quint32* const pShown = m_scratch.data();
    quint32* __restrict const line = pShown + nShown;
    line[nSpan] = line[nSpan + 1] = 0;
    for (int y = 0; y < rcShown.height(); ++y) {
        // Down first: the covered rows into one line of the covered columns.
        const Taps& down = rows[size_t(y)];
        const auto rowAt = [&level, &down, nColFirst](int j) {
            return reinterpret_cast<const quint32*>(
                       level.constScanLine(down.nFirst + qMin(j, down.nCount - 1))) +
                   nColFirst;
        };
        const quint32* __restrict const p0 = rowAt(0);
        const quint32* __restrict const p1 = rowAt(1);
        const quint32* __restrict const p2 = rowAt(2);
        const quint32 w0 = down.w[0], w1 = down.w[1], w2 = down.w[2];
        for (int c = 0; c < nSpan; ++c) {
            const quint32 rb =
                (p0[c] & kLanes) * w0 + (p1[c] & kLanes) * w1 + (p2[c] & kLanes) * w2;
            const quint32 ag = ((p0[c] >> 8) & kLanes) * w0 + ((p1[c] >> 8) & kLanes) * w1 +
                               ((p2[c] >> 8) & kLanes) * w2;
            line[c] = (((rb + kHalf) >> 8) & kLanes) | ((ag + kHalf) & ~kLanes);
        }
        // Then across.
        quint32* __restrict const pOut = pShown + size_t(y) * size_t(rcShown.width());
        for (int x = 0; x < rcShown.width(); ++x) {
            const Taps& across = cols[size_t(x)];
            const quint32* p = line + (across.nFirst - nColFirst);
            const quint32 rb = (p[0] & kLanes) * across.w[0] + (p[1] & kLanes) * across.w[1] +
                               (p[2] & kLanes) * across.w[2];
            const quint32 ag = ((p[0] >> 8) & kLanes) * across.w[0] +
                               ((p[1] >> 8) & kLanes) * across.w[1] +
                               ((p[2] >> 8) & kLanes) * across.w[2];
            pOut[x] = (((rb + kHalf) >> 8) & kLanes) | ((ag + kHalf) & ~kLanes);
        }
    }
    return QImage(reinterpret_cast<const uchar*>(pShown), rcShown.width(), rcShown.height(),
                  qsizetype(rcShown.width()) * 4, display.format());
}
