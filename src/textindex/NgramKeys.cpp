#include "NgramKeys.h"

#include <algorithm>

namespace NgramKeys {

namespace {

// A pattern of more than this many characters is narrowed by this many of its triples, spread
// over it: more keys cost more lists to read and rarely remove a candidate.
constexpr size_t kMaxPatternKeys = 12;

inline uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

inline uint32_t Fold(uint32_t c) {
    return c - 'A' < 26 ? c + 32 : c;
}

// The three kinds of key are hashed apart so that a character never shares a key with a pair.
inline uint32_t Key1(uint32_t c) {
    return Mix(c * 3 + 0x51ed27u) & (kBuckets - 1);
}
inline uint32_t Key2(uint32_t a, uint32_t b) {
    return Mix(a * 0x9E3779B1u ^ (b + 0x632be5abu)) & (kBuckets - 1);
}
inline uint32_t Key3(uint32_t a, uint32_t b, uint32_t c) {
    return Mix((a * 0x9E3779B1u + b) * 0x85ebca77u ^ (c + 0x27d4eb2fu)) & (kBuckets - 1);
}

inline bool IsHigh(uint32_t c) {
    return c - 0xD800u < 0x400u;
}
inline bool IsLow(uint32_t c) {
    return c - 0xDC00u < 0x400u;
}

} // namespace

CCollector::CCollector() : m_bits(kBuckets / 64, 0) {}

size_t CCollector::Collect(const char16_t* pText, size_t nUnits, std::vector<uint32_t>& keys) {
    m_halves[0].clear();
    m_halves[1].clear();
    // The previous two characters; 0xFFFFFFFF before the start (never a character).
    uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
    for (size_t i = 0; i < nUnits; ++i) {
        uint32_t c = Fold(pText[i]);
        // A pair of halves is one character; a half on its own stands for itself, and no
        // pattern the index narrows holds one.
        if (IsHigh(c) && i + 1 < nUnits && IsLow(pText[i + 1])) {
            c = 0x10000u + ((c - 0xD800u) << 10) + (pText[i + 1] - 0xDC00u);
            ++i;
        }
        Add(Key1(c));
        if (b != 0xFFFFFFFFu) {
            Add(Key2(b, c));
            if (a != 0xFFFFFFFFu)
                Add(Key3(a, b, c));
        }
        a = b;
        b = c;
    }
    keys.assign(m_halves[0].begin(), m_halves[0].end());
    keys.insert(keys.end(), m_halves[1].begin(), m_halves[1].end());
    // The bitmap is left empty for the next text.
    for (uint32_t nKey : keys)
        m_bits[nKey >> 6] = 0;
    return m_halves[0].size();
}

bool PatternKeys(QStringView pattern, std::vector<uint32_t>& keys) {
    keys.clear();
    std::vector<uint32_t> chars;
    chars.reserve(static_cast<size_t>(pattern.size()));
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const uint32_t c = pattern[i].unicode();
        if (IsHigh(c) && i + 1 < pattern.size() && IsLow(pattern[i + 1].unicode())) {
            chars.push_back(0x10000u + ((c - 0xD800u) << 10) +
                            (pattern[i + 1].unicode() - 0xDC00u));
            ++i;
        } else if (IsHigh(c) || IsLow(c)) {
            return false;
        } else {
            chars.push_back(Fold(c));
        }
    }
    const size_t n = chars.size();
    if (n == 0)
        return false;
    if (n == 1) {
        keys.push_back(Key1(chars[0]));
    } else if (n == 2) {
        keys.push_back(Key2(chars[0], chars[1]));
    } else {
        const size_t nTriples = n - 2;
        const size_t nTake = std::min(nTriples, kMaxPatternKeys);
        for (size_t k = 0; k < nTake; ++k) {
            // Evenly spread, the first and the last triple always among them.
            const size_t i = nTake == 1 ? 0 : k * (nTriples - 1) / (nTake - 1);
            keys.push_back(Key3(chars[i], chars[i + 1], chars[i + 2]));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return true;
}

} // namespace NgramKeys
