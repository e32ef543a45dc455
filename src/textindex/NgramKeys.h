#pragma once

// The keys of the text index: every character, pair of characters and run of three characters
// of a text, with A-Z folded to a-z, hashed into a fixed number of buckets. A text that holds a
// string holds every key of the string, so the documents that hold all of its keys are a
// superset of the documents that match; a collision of two keys only adds candidates.

#include <QStringView>
#include <cstdint>
#include <vector>

namespace NgramKeys {

constexpr int kBucketBits = 20;
constexpr uint32_t kBuckets = 1u << kBucketBits;

// Collects the distinct keys of one text at a time (one per thread: it holds a bitmap of every
// bucket).
class CCollector {
public:
    CCollector();
    // The distinct keys of the UTF-16 text into keys, unsorted but for the keys of the lower
    // half of the buckets coming first; returns how many those are. The text is read as it
    // lies (fold first when it is not folded yet).
    size_t Collect(const char16_t* pText, size_t nUnits, std::vector<uint32_t>& keys);

private:
    void Add(uint32_t nKey) {
        uint64_t& word = m_bits[nKey >> 6];
        const uint64_t mask = uint64_t(1) << (nKey & 63);
        if (!(word & mask)) {
            word |= mask;
            m_halves[nKey >> (kBucketBits - 1)].push_back(nKey);
        }
    }

    std::vector<uint64_t> m_bits;
    std::vector<uint32_t> m_halves[2];
};

// The keys a text must hold to match the pattern (folded or not, the keys are of the folded
// pattern), sorted and distinct. False when the index cannot narrow the search for this
// pattern (it is empty or holds half of a surrogate pair): every document is a candidate.
bool PatternKeys(QStringView pattern, std::vector<uint32_t>& keys);

} // namespace NgramKeys
