#include "CPostingLists.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <sys/mman.h>

namespace {

// Entries held back before they are written (32 MB), and the keys of one run: a run's
// entries and counters stay in the second-level cache while it is sorted.
constexpr size_t kBatchEntries = size_t(8) << 20;
constexpr int kRunBits = 10;
// A gap takes at most five bytes.
constexpr size_t kMaxGapBytes = 5;
constexpr size_t kLargePage = size_t(2) << 20;

// Memory of the system's, in large pages where it gives them (fewer faults while a segment is
// written); pages never written cost nothing.
uint8_t* Map(size_t nBytes) {
    void* p = ::mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, nBytes, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(p);
}

} // namespace

CPostingLists::CPostingLists(uint32_t nKeys, uint32_t nFirstKey)
    : m_nKeys(nKeys), m_nFirstKey(nFirstKey), m_lasts(nKeys, 0) {
    int nKeyBits = 0;
    while (nKeyBits < 32 && (uint64_t(1) << nKeyBits) < nKeys)
        ++nKeyBits;
    assert(nKeyBits <= 20 && "a batch spans at least a few thousand ids");
    m_nIdBits = 32 - nKeyBits;
    m_batch.reserve(kBatchEntries);
}

CPostingLists::~CPostingLists() {
    for (const Segment& segment : m_segments)
        ::munmap(segment.pData, segment.nMapped);
}

void CPostingLists::Add(const uint32_t* pKeys, size_t nKeys, uint32_t nId) {
    const uint32_t nIdMask = m_nIdBits == 32 ? ~0u : (1u << m_nIdBits) - 1;
    if (m_batch.size() + nKeys > kBatchEntries || nId - m_nBase > nIdMask)
        Flush();
    if (m_batch.empty())
        m_nBase = nId;
    const uint32_t nOffset = nId - m_nBase;
    const size_t nOld = m_batch.size();
    m_batch.resize(nOld + nKeys);
    uint32_t* pOut = m_batch.data() + nOld;
    for (size_t i = 0; i < nKeys; ++i)
        pOut[i] = m_nIdBits == 32 ? nOffset : ((pKeys[i] - m_nFirstKey) << m_nIdBits) | nOffset;
}

void CPostingLists::Flush() {
    if (m_batch.empty())
        return;
    const int nIdBits = m_nIdBits;
    const uint32_t nIdMask = nIdBits == 32 ? ~0u : (1u << nIdBits) - 1;
    auto keyOf = [nIdBits](uint32_t nEntry) { return nIdBits == 32 ? 0u : nEntry >> nIdBits; };
    // Into runs of neighbouring keys, each run in the order of its entries (rising ids).
    const uint32_t nRuns = ((m_nKeys - 1) >> kRunBits) + 1;
    std::vector<size_t> starts(nRuns + 1, 0);
    for (uint32_t nEntry : m_batch)
        ++starts[(keyOf(nEntry) >> kRunBits) + 1];
    for (uint32_t r = 0; r < nRuns; ++r)
        starts[r + 1] += starts[r];
    m_sorted.resize(m_batch.size());
    {
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (uint32_t nEntry : m_batch)
            m_sorted[next[keyOf(nEntry) >> kRunBits]++] = nEntry;
    }

    Segment segment;
    segment.nMapped = kMaxGapBytes * m_batch.size();
    segment.pData = Map(segment.nMapped);
    try {
        segment.starts.resize(size_t(m_nKeys) + 1);
    } catch (...) {
        ::munmap(segment.pData, segment.nMapped);
        throw;
    }
    uint8_t* const pData = segment.pData;
    size_t nPos = 0;
    uint32_t counts[(1u << kRunBits) + 1];
    for (uint32_t r = 0; r < nRuns; ++r) {
        // The run's ids by key, each key's in the order they came.
        const uint32_t nFirst = r << kRunBits;
        const uint32_t nEnd = std::min(m_nKeys, nFirst + (1u << kRunBits));
        const uint32_t nRunKeys = nEnd - nFirst;
        std::fill(counts, counts + nRunKeys + 1, 0u);
        for (size_t i = starts[r]; i < starts[r + 1]; ++i)
            ++counts[keyOf(m_sorted[i]) - nFirst + 1];
        for (uint32_t k = 0; k < nRunKeys; ++k)
            counts[k + 1] += counts[k];
        m_runIds.resize(starts[r + 1] - starts[r]);
        for (size_t i = starts[r]; i < starts[r + 1]; ++i)
            m_runIds[counts[keyOf(m_sorted[i]) - nFirst]++] = m_sorted[i] & nIdMask;
        // counts[k] is now where key k's ids end.
        uint32_t nBegin = 0;
        for (uint32_t k = 0; k < nRunKeys; ++k) {
            segment.starts[nFirst + k] = static_cast<uint32_t>(nPos);
            uint32_t nLast = m_lasts[nFirst + k];
            for (uint32_t j = nBegin; j < counts[k]; ++j) {
                const uint32_t nId = m_nBase + m_runIds[j];
                uint32_t nGap = nId - nLast;
                nLast = nId;
                while (nGap >= 0x80) {
                    pData[nPos++] = uint8_t(nGap | 0x80);
                    nGap >>= 7;
                }
                pData[nPos++] = uint8_t(nGap);
            }
            m_lasts[nFirst + k] = nLast;
            nBegin = counts[k];
        }
    }
    segment.starts[m_nKeys] = static_cast<uint32_t>(nPos);
    // The room no gap took goes back.
    const size_t nKeep = std::max(kLargePage, (nPos + kLargePage - 1) / kLargePage * kLargePage);
    if (nKeep < segment.nMapped) {
        ::munmap(pData + nKeep, segment.nMapped - nKeep);
        segment.nMapped = nKeep;
    }
    m_batch.clear();
    try {
        m_segments.push_back(std::move(segment));
    } catch (...) {
        ::munmap(segment.pData, segment.nMapped);
        throw;
    }
}

void CPostingLists::AppendList(uint32_t nKey, std::vector<char>& out) const {
    nKey -= m_nFirstKey;
    for (const Segment& segment : m_segments)
        out.insert(out.end(), segment.pData + segment.starts[nKey],
                   segment.pData + segment.starts[nKey + 1]);
}
