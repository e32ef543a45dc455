#include "CPostingLists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

// A chunk: the address of the next one, then the gaps. Sizes of 32 bytes doubling to 4 KB:
// short lists waste little, long ones are few chunks.
constexpr size_t kHeader = sizeof(uint8_t*);
constexpr int kTopLevel = 7;
constexpr size_t kBlockBytes = size_t(32) << 20;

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

CPostingLists::CPostingLists(uint32_t nKeys) : m_nKeys(nKeys) {
    static_assert(sizeof(List) == 16, "a list's state is one quarter of a cache line");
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
    constexpr size_t kAhead = 64;
    for (size_t i = 0; i < nKeys; ++i) {
        // Two steps ahead: a list's state, then (once it is here) where it writes next.
        if (i + kAhead < nKeys)
            __builtin_prefetch(&m_pLists[pKeys[i + kAhead]], 1);
        if (i + kAhead / 2 < nKeys) {
            const List& ahead = m_pLists[pKeys[i + kAhead / 2]];
            if (ahead.pTail)
                __builtin_prefetch(ahead.pTail + kHeader + ahead.nUsed, 1);
        }
        const uint32_t nKey = pKeys[i];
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
}

void CPostingLists::AppendList(uint32_t nKey, std::vector<char>& out) const {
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
