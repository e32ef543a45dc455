#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The posting lists of every key while a full build of the text index collects them: ids
// come in rising order and are kept as varint gaps (the first gap from 0), each list in
// chunks of one arena that grow with the list. A build appends about as many entries as the
// scrapbook has characters, spread over a million lists: what costs is reaching a list, so a
// list's state is 16 bytes and the next lists are fetched while one is written.
class CPostingLists {
public:
    explicit CPostingLists(uint32_t nKeys);
    ~CPostingLists();
    CPostingLists(const CPostingLists&) = delete;
    CPostingLists& operator=(const CPostingLists&) = delete;

    // Adds nId to the list of each key (distinct keys, any order). Ids rise from call to call.
    void Add(const uint32_t* pKeys, size_t nKeys, uint32_t nId);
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

    void Grow(List& list, uint32_t nKey);
    uint8_t* Allocate(size_t nBytes);

    uint32_t m_nKeys;
    List* m_pLists;
    uint8_t** m_pHeads; // each list's first chunk
    std::vector<void*> m_blocks;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
};
