#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The posting lists of every key while a full build of the text index collects them: ids
// come in rising order and are kept as varint gaps (the first gap from 0). A build adds about
// as many entries as the scrapbook has characters, spread over a million lists, and reaching
// a list at random for each would cost more than the rest of the build. So the entries of a
// few thousand documents are held back, sorted by key (into runs of neighbouring keys, then
// within a run), and written as one segment: the gaps of the first key, then the next key's.
// A list is the concatenation of its slices of every segment.
class CPostingLists {
public:
    // The lists of the keys nFirstKey to nFirstKey + nKeys - 1 (at most 2^20 of them).
    explicit CPostingLists(uint32_t nKeys, uint32_t nFirstKey = 0);
    ~CPostingLists();
    CPostingLists(const CPostingLists&) = delete;
    CPostingLists& operator=(const CPostingLists&) = delete;

    // Adds nId to the list of each key (distinct keys, any order). Ids rise from call to call.
    void Add(const uint32_t* pKeys, size_t nKeys, uint32_t nId);
    // Writes what Add holds back: once after the last Add, before the lists are read.
    void Finish() { Flush(); }
    // The list of nKey as it is stored: its gaps, appended to out.
    void AppendList(uint32_t nKey, std::vector<char>& out) const;

private:
    struct Segment {
        uint8_t* pData = nullptr;
        size_t nMapped = 0;
        std::vector<uint32_t> starts; // where each key's gaps begin; one more for the end
    };

    void Flush();

    uint32_t m_nKeys;
    uint32_t m_nFirstKey;
    // Entries held back: the key in the high bits, the id's distance from m_nBase in the low.
    int m_nIdBits;
    std::vector<uint32_t> m_batch;
    std::vector<uint32_t> m_sorted;
    std::vector<uint32_t> m_runIds;
    uint32_t m_nBase = 0;
    std::vector<uint32_t> m_lasts; // each list's last id, the base of its next gap
    std::vector<Segment> m_segments;
};
