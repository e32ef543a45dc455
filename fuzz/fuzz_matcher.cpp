// The full-text matcher against a brute-force search: any bytes as Content.txt (with or without
// FF FE, odd lengths, NUL units, lone surrogates), any pattern, either case rule. The file
// search, the first match and the last match must agree with trying every position.
#include "FuzzSupport.h"
#include "store/TextSearch.h"

#include <QFile>
#include <vector>

namespace {

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The text as the document reads it: optional FF FE, whole units only, up to the first NUL.
std::vector<char16_t> Decode(const uint8_t* p, size_t n) {
    size_t i = n >= 2 && p[0] == 0xFF && p[1] == 0xFE ? 2 : 0;
    std::vector<char16_t> units;
    for (; i + 1 < n; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (u == 0)
            break;
        units.push_back(u);
    }
    return units;
}

// A match at nPos: the units agree and the match splits no surrogate pair of the text.
bool MatchesAt(const std::vector<char16_t>& text, const std::vector<char16_t>& pattern, size_t nPos,
               bool bMatchCase) {
    if (pattern.empty() || nPos + pattern.size() > text.size())
        return false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char16_t a = bMatchCase ? text[nPos + k] : Fold(text[nPos + k]);
        const char16_t b = bMatchCase ? pattern[k] : Fold(pattern[k]);
        if (a != b)
            return false;
    }
    const size_t nEnd = nPos + pattern.size();
    if (nPos > 0 && IsLow(text[nPos]) && IsHigh(text[nPos - 1]))
        return false;
    if (nEnd < text.size() && IsHigh(text[nEnd - 1]) && IsLow(text[nEnd]))
        return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    if (size < 2)
        return 0;
    // Byte 0: the case rule and where the finds start; byte 1: the pattern's length in units.
    const bool bMatchCase = data[0] & 1;
    const qsizetype nStart = data[0] >> 1;
    const size_t nPatternUnits = data[1] % 16;
    data += 2;
    size -= 2;
    if (size < nPatternUnits * 2)
        return 0;
    std::vector<char16_t> pattern;
    for (size_t i = 0; i < nPatternUnits; ++i)
        pattern.push_back(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    data += nPatternUnits * 2;
    size -= nPatternUnits * 2;

    const QString strPattern(reinterpret_cast<const QChar*>(pattern.data()),
                             qsizetype(pattern.size()));
    const CTextMatcher matcher(strPattern, bMatchCase);
    const std::vector<char16_t> text = Decode(data, size);
    bool bAny = false;
    qsizetype nFirst = -1, nLast = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (MatchesAt(text, pattern, i, bMatchCase)) {
            bAny = true;
            if (nFirst < 0)
                nFirst = qsizetype(i);
            nLast = qsizetype(i);
        }
    }

    // The search over the file.
    fuzz::WriteInput(QStringLiteral("Content.txt"), data, size);
    if (matcher.TestContentFile(fuzz::TempFolder()) != (bAny ? 1 : 0))
        __builtin_trap();

    // The finds of the text view, on the decoded text.
    const QStringView view(text.data(), qsizetype(text.size()));
    std::vector<char16_t> buffer;
    const QStringView prepared = matcher.Prepare(view, buffer);
    if (matcher.IndexIn(prepared, 0) != nFirst)
        __builtin_trap();
    if (matcher.LastIndexIn(prepared, prepared.size()) != nLast)
        __builtin_trap();
    if (matcher.Contains(view, buffer) != bAny)
        __builtin_trap();
    // From a position inside: the first match at or after it, the last at or before it.
    const qsizetype nFrom = nStart % qsizetype(text.size() + 1);
    qsizetype nNext = -1, nPrev = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!MatchesAt(text, pattern, i, bMatchCase))
            continue;
        if (nNext < 0 && qsizetype(i) >= nFrom)
            nNext = qsizetype(i);
        if (qsizetype(i) <= nFrom)
            nPrev = qsizetype(i);
    }
    if (matcher.IndexIn(prepared, nFrom) != nNext || matcher.LastIndexIn(prepared, nFrom) != nPrev)
        __builtin_trap();
    return 0;
}
