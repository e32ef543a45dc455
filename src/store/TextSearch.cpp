#include "TextSearch.h"

#include "RegularFile.h"
#include "ScrapStore.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

char16_t* ReadContentUnits(const QString& strFolder, std::vector<char>& buffer, qsizetype& nUnits,
                           struct stat* pStat) {
    // Regular files only, opened without waiting: a pipe named Content.txt never blocks.
    struct stat st;
    const int fd = OpenRegularFd(QFile::encodeName(strFolder + u'/' + ScrapFiles::Content), &st);
    if (fd < 0)
        return nullptr;
    // One byte more than the size says, so that a file that grew is noticed in one read.
    const size_t nWant = static_cast<size_t>(st.st_size) + 2;
    if (buffer.size() < nWant)
        buffer.resize(nWant);
    size_t nSize = 0;
    for (;;) {
        if (nSize == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(fd, buffer.data() + nSize, buffer.size() - nSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        nSize += static_cast<size_t>(n);
    }
    ::close(fd);
    if (pStat)
        *pStat = st;
    size_t nStart = 0;
    if (nSize >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF &&
        static_cast<unsigned char>(buffer[1]) == 0xFE)
        nStart = 2;
    nUnits = static_cast<qsizetype>((nSize - nStart) / 2);
    // The buffer's start is aligned and nStart even, so the units can be worked on where they lie.
    auto* pUnits = reinterpret_cast<char16_t*>(buffer.data() + nStart);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (qsizetype i = 0; i < nUnits; ++i)
        pUnits[i] = qFromLittleEndian(pUnits[i]);
#endif
    const qsizetype nNul = QStringView(pUnits, nUnits).indexOf(QChar(0));
    if (nNul >= 0)
        nUnits = nNul;
    return pUnits;
}

CTextMatcher::CTextMatcher(const QString& strPattern, bool bMatchCase)
    : m_strPattern(strPattern), m_bMatchCase(bMatchCase) {
    // Folding only ever turns A-Z into a-z: a word without a Latin letter matches the folded
    // text exactly where it matches the text itself, so files are searched as they are.
    m_bFoldFiles =
        !m_bMatchCase && std::any_of(m_strPattern.cbegin(), m_strPattern.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        });
    if (!m_bMatchCase)
        FoldAsciiCase(reinterpret_cast<char16_t*>(m_strPattern.data()), m_strPattern.size());
    m_bCheckEdges = !m_strPattern.isEmpty() && (IsLow(m_strPattern.front().unicode()) ||
                                                IsHigh(m_strPattern.back().unicode()));
}

void CTextMatcher::FoldAsciiCase(char16_t* p, qsizetype n) {
    // Branch-free so that the compiler can run it over many units at once.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        p[i] = static_cast<char16_t>(c + ((static_cast<char16_t>(c - u'A') < 26) << 5));
    }
}

QStringView CTextMatcher::Prepare(QStringView text, std::vector<char16_t>& buffer) const {
    if (m_bMatchCase)
        return text;
    buffer.assign(text.utf16(), text.utf16() + text.size());
    FoldAsciiCase(buffer.data(), text.size());
    return QStringView(buffer.data(), text.size());
}

bool CTextMatcher::IsWhole(QStringView text, qsizetype nPos) const {
    if (!m_bCheckEdges)
        return true;
    const qsizetype nEnd = nPos + m_strPattern.size();
    if (nPos > 0 && IsLow(text[nPos].unicode()) && IsHigh(text[nPos - 1].unicode()))
        return false;
    if (nEnd < text.size() && IsHigh(text[nEnd - 1].unicode()) && IsLow(text[nEnd].unicode()))
        return false;
    return true;
}

qsizetype CTextMatcher::IndexIn(QStringView prepared, qsizetype nFrom) const {
    if (m_strPattern.isEmpty())
        return -1;
    nFrom = std::max<qsizetype>(nFrom, 0);
    while (nFrom <= prepared.size() - m_strPattern.size()) {
        const qsizetype nPos = prepared.indexOf(m_strPattern, nFrom, Qt::CaseSensitive);
        if (nPos < 0 || IsWhole(prepared, nPos))
            return nPos;
        nFrom = nPos + 1;
    }
    return -1;
}

qsizetype CTextMatcher::LastIndexIn(QStringView prepared, qsizetype nLast) const {
    if (m_strPattern.isEmpty())
        return -1;
    nLast = std::min(nLast, prepared.size() - m_strPattern.size());
    // A negative start would count from the end of the text.
    while (nLast >= 0) {
        const qsizetype nPos = prepared.lastIndexOf(m_strPattern, nLast, Qt::CaseSensitive);
        if (nPos < 0 || IsWhole(prepared, nPos))
            return nPos;
        nLast = nPos - 1;
    }
    return -1;
}

bool CTextMatcher::Contains(QStringView text, std::vector<char16_t>& buffer) const {
    return IndexIn(Prepare(text, buffer), 0) >= 0;
}

int CTextMatcher::TestContentFile(const QString& strFolder) const {
    // One buffer per thread: the files are read one after another, mostly of similar size.
    thread_local std::vector<char> buffer;
    qsizetype nUnits = 0;
    char16_t* pUnits = ReadContentUnits(strFolder, buffer, nUnits);
    if (!pUnits)
        return -1;
    const QStringView text(pUnits, nUnits);
    if (m_bFoldFiles)
        FoldAsciiCase(pUnits, text.size());
    return IndexIn(text, 0) >= 0 ? 1 : 0;
}
