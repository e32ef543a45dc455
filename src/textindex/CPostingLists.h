#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The posting lists of every key while a full build of the text index collects them: ids
// come in rising order and are kept as varint gaps (the first gap from 0), each list in
// chunks of one arena that grow with the list. A build appends about as many entries as the
// scrapbook has characters, spread over a million lists: what costs is reaching a list. So
// the entries of a few thousand documents are held back, sorted into runs of neighbouring
// keys, and appended a run at a time, while the run's lists are in the cache; a list's state
// is 16 bytes.
class CPostingLists {
public:
    // The lists of the keys nFirstKey to nFirstKey + nKeys - 1 (at most 2^20 of them).
    explicit CPostingLists(uint32_t nKeys, uint32_t nFirstKey = 0);
    ~CPostingLists();
    CPostingLists(const CPostingLists&) = delete;
    CPostingLists& operator=(const CPostingLists&) = delete;

    // Adds nId to the list of each key (distinct keys, any order). Ids rise from call to call.
    void Add(const uint32_t* pKeys, size_t nKeys, uint32_t nId);
    // Appends what Add holds back: once after the last Add, before the lists are read.
    void Finish() { Flush(); }
    // The list of nKey as it is stored: its gaps, appended to out.
    void AppendList(uint32_t nKey, std::vector<char>& out) const;

private:
    struct List {
        uint8_t* pTail;   // the chunk being written; none before the first id
        uint32_t nLast;   // the last id added
        uint16_t nUsed;   // bytes written in the tail chunk
        uint8_t nLevel;   // the tail chunk's size class
        uint8_t nPadding; // the state stays 16 bytes
    };

    void Flush();
    void Append(uint32_t nKey, uint32_t nId);
    void Grow(List& list, uint32_t nKey);
    uint8_t* Allocate(size_t nBytes);

    uint32_t m_nKeys;
    uint32_t m_nFirstKey;
    // Entries held back: the key in the high bits, the id's distance from m_nBase in the low.
    int m_nIdBits;
    std::vector<uint32_t> m_batch;
    std::vector<uint32_t> m_sorted;
    uint32_t m_nBase = 0;
    List* m_pLists;
    uint8_t** m_pHeads; // each list's first chunk
    std::vector<void*> m_blocks;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
};
