#include "CPostingLists.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// A chunk: the address of the next one, then the gaps. Sizes of 32 bytes doubling to 4 KB:
// short lists waste little, long ones are few chunks.
constexpr size_t kHeader = sizeof(uint8_t*);
constexpr int kTopLevel = 7;
constexpr size_t kBlockBytes = size_t(32) << 20;
// Entries held back before they are appended (16 MB), and the keys of one run: the states of
// a run's lists and the chunks they write stay in the second-level cache.
constexpr size_t kBatchEntries = size_t(4) << 20;
constexpr int kRunBits = 10;

inline size_t ChunkBytes(int nLevel) {
    return size_t(32) << nLevel;
}
inline size_t Capacity(int nLevel) {
    return ChunkBytes(nLevel) - kHeader;
}

// Zeroed memory of the system's, in large pages where it gives them: the lists are reached
// at random, and a page-table walk for each would cost as much as the write.
void* MapZeroed(size_t nBytes) {
    void* p = ::mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, nBytes, MADV_HUGEPAGE);
    return p;
}

} // namespace

CPostingLists::CPostingLists(uint32_t nKeys, uint32_t nFirstKey)
    : m_nKeys(nKeys), m_nFirstKey(nFirstKey) {
    static_assert(sizeof(List) == 16, "a list's state is one quarter of a cache line");
    int nKeyBits = 0;
    while (nKeyBits < 32 && (uint64_t(1) << nKeyBits) < nKeys)
        ++nKeyBits;
    assert(nKeyBits <= 20 && "a batch spans at least a few thousand ids");
    m_nIdBits = 32 - nKeyBits;
    m_batch.reserve(kBatchEntries);
    m_pLists = static_cast<List*>(MapZeroed(sizeof(List) * nKeys));
    try {
        m_pHeads = static_cast<uint8_t**>(MapZeroed(sizeof(uint8_t*) * nKeys));
    } catch (...) {
        ::munmap(m_pLists, sizeof(List) * nKeys);
        throw;
    }
}

CPostingLists::~CPostingLists() {
    for (void* pBlock : m_blocks)
        ::munmap(pBlock, kBlockBytes);
    ::munmap(m_pHeads, sizeof(uint8_t*) * m_nKeys);
    ::munmap(m_pLists, sizeof(List) * m_nKeys);
}

uint8_t* CPostingLists::Allocate(size_t nBytes) {
    if (size_t(m_pEnd - m_pCursor) < nBytes) {
        m_blocks.reserve(m_blocks.size() + 1);
        m_pCursor = static_cast<uint8_t*>(MapZeroed(kBlockBytes));
        m_blocks.push_back(m_pCursor);
        m_pEnd = m_pCursor + kBlockBytes;
    }
    uint8_t* p = m_pCursor;
    m_pCursor += nBytes;
    return p;
}

void CPostingLists::Grow(List& list, uint32_t nKey) {
    if (!list.pTail) {
        list.pTail = Allocate(ChunkBytes(0));
        list.nLevel = 0;
        m_pHeads[nKey] = list.pTail;
    } else {
        const int nLevel = std::min<int>(list.nLevel + 1, kTopLevel);
        uint8_t* pChunk = Allocate(ChunkBytes(nLevel));
        std::memcpy(list.pTail, &pChunk, kHeader);
        list.pTail = pChunk;
        list.nLevel = static_cast<uint8_t>(nLevel);
    }
    list.nUsed = 0;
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
    for (uint32_t r = 0; r < nRuns; ++r) {
        if (starts[r] == starts[r + 1])
            continue;
        // The chunks this run writes, fetched before it starts.
        const uint32_t nFirst = r << kRunBits;
        const uint32_t nEnd = std::min(m_nKeys, nFirst + (1u << kRunBits));
        for (uint32_t nKey = nFirst; nKey < nEnd; ++nKey) {
            const List& list = m_pLists[nKey];
            if (list.pTail)
                __builtin_prefetch(list.pTail + kHeader + list.nUsed, 1);
        }
        for (size_t i = starts[r]; i < starts[r + 1]; ++i)
            Append(keyOf(m_sorted[i]), m_nBase + (m_sorted[i] & nIdMask));
    }
    m_batch.clear();
}

void CPostingLists::Append(uint32_t nKey, uint32_t nId) {
    List& list = m_pLists[nKey];
    uint32_t nGap = nId - list.nLast;
    list.nLast = nId;
    for (;;) {
        if (!list.pTail || list.nUsed == Capacity(list.nLevel))
            Grow(list, nKey);
        const uint8_t nByte = nGap >= 0x80 ? uint8_t(nGap | 0x80) : uint8_t(nGap);
        list.pTail[kHeader + list.nUsed++] = nByte;
        nGap >>= 7;
        if (!(nByte & 0x80))
            break;
    }
}

void CPostingLists::AppendList(uint32_t nKey, std::vector<char>& out) const {
    nKey -= m_nFirstKey;
    const List& list = m_pLists[nKey];
    const uint8_t* p = m_pHeads[nKey];
    for (int nLevel = 0; p; nLevel = std::min(nLevel + 1, kTopLevel)) {
        const uint8_t* pData = p + kHeader;
        if (p == list.pTail) {
            out.insert(out.end(), pData, pData + list.nUsed);
            return;
        }
        out.insert(out.end(), pData, pData + Capacity(nLevel));
        std::memcpy(&p, p, kHeader);
    }
}
