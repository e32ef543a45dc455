// Conversions to the Japanese ANSI code page (CP932) and the byte-level rules built on it.
#include "ScrapStore.h"

#include <cerrno>
#include <iconv.h>

namespace {

// CP932 lead bytes of double-byte characters.
bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Converts one character (a surrogate pair counts as one) to CP932; any conversion failure yields
// the single byte "?", so an unconvertible character still takes exactly one byte.
QByteArray ConvertOne(iconv_t cd, const QString& strChar) {
    QByteArray in = strChar.toUtf8();
    char out[16];
    char* pIn = in.data();
    size_t nIn = static_cast<size_t>(in.size());
    char* pOut = out;
    size_t nOut = sizeof(out);
    // Resets the converter's state before each character, so nothing a failed call left behind
    // carries into this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1))
        return QByteArray("?");
    // The bytes produced are the buffer's size less the room iconv left unused.
    return QByteArray(out, static_cast<int>(sizeof(out) - nOut));
}

} // namespace

QByteArray ToAnsiBytes(const QString& strText) {
    bool bAscii = true;
    for (QChar c : strText) {
        if (c.unicode() >= 0x80) {
            bAscii = false;
            break;
        }
    }
    // Text with no code unit at or above 0x80 skips iconv; its bytes are its Latin-1 form.
    if (bAscii)
        return strText.toLatin1();

    // The converter is opened for each call and closed once the loop ends.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: half-width characters take one byte, everything else two.
        QByteArray bytes;
        // Half-width katakana map arithmetically, e.g. U+FF61 becomes 0xA1; any other non-ASCII
        // character becomes the same two bytes.
        for (QChar c : strText) {
            ushort u = c.unicode();
            if (u < 0x80)
                bytes.append(static_cast<char>(u));
            else if (u >= 0xFF61 && u <= 0xFF9F)
                bytes.append(static_cast<char>(u - 0xFF61 + 0xA1));
            else
                bytes.append("\x81\x48", 2);
        }
        return bytes;
    }
    QByteArray bytes;
    bytes.reserve(strText.size() * 2);
    for (int i = 0; i < strText.size(); ++i) {
        // A high surrogate with a unit after it is converted together with that unit; one at the
        // very end goes alone.
        int nLen = (strText.at(i).isHighSurrogate() && i + 1 < strText.size()) ? 2 : 1;
        QString strChar = strText.mid(i, nLen);
        // Skips the second unit of a pair, which was taken with the first.
        i += nLen - 1;
        ushort u = strChar.at(0).unicode();
        if (u < 0x80)
            bytes.append(static_cast<char>(u));
        else
            bytes.append(ConvertOne(cd, strChar));
    }
    iconv_close(cd);
    return bytes;
}

// Pairs a lead byte with the byte after it into one 16-bit code, lead byte high; a lead byte at
// the end stays a single code.
QVector<quint16> AnsiCharCodes(const QString& strText) {
    const QByteArray bytes = ToAnsiBytes(strText);
    QVector<quint16> codes;
    codes.reserve(bytes.size());
    for (int i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(c) && i + 1 < bytes.size()) {
            codes.append(quint16((c << 8) | static_cast<unsigned char>(bytes[i + 1])));
            ++i;
        } else {
            codes.append(c);
        }
    }
    return codes;
}

// Returns -1, 0 or 1; only ASCII A to Z are folded, and when one string runs out first the longer
// one compares greater.
int CompareNoCase(const QString& a, const QString& b) {
    const QByteArray ba = ToAnsiBytes(a);
    const QByteArray bb = ToAnsiBytes(b);
    int i = 0;
    int j = 0;
    while (i < ba.size() && j < bb.size()) {
        auto ca = static_cast<unsigned char>(ba[i]);
        auto cb = static_cast<unsigned char>(bb[j]);
        // Double-byte characters compare by their code; single bytes without ASCII case.
        unsigned int va = ca;
        unsigned int vb = cb;
        if (IsLeadByte(ca) && i + 1 < ba.size()) {
            va = (ca << 8) | static_cast<unsigned char>(ba[i + 1]);
            i += 2;
        } else {
            if (ca >= 'A' && ca <= 'Z')
                va = ca + ('a' - 'A');
            i += 1;
        }
        if (IsLeadByte(cb) && j + 1 < bb.size()) {
            vb = (cb << 8) | static_cast<unsigned char>(bb[j + 1]);
            j += 2;
        } else {
            if (cb >= 'A' && cb <= 'Z')
                vb = cb + ('a' - 'A');
            j += 1;
        }
        if (va != vb)
            return va < vb ? -1 : 1;
    }
    if (i < ba.size())
        return 1;
    if (j < bb.size())
        return -1;
    return 0;
}

// Skips leading space and tab to carriage return, takes one optional sign and then digits up to
// the first non-digit; no digits gives 0.
int AtoI(const QByteArray& bytes) {
    int i = 0;
    const int n = bytes.size();
    while (i < n && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < n && (bytes[i] == '+' || bytes[i] == '-')) {
        bNegative = bytes[i] == '-';
        ++i;
    }
    long long nValue = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
        nValue = nValue * 10 + (bytes[i] - '0');
        // Capping at 2^31 lets "-2147483648" negate to the int minimum exactly, while positive
        // values past 0x7FFFFFFF are clamped below.
        if (nValue > 0x80000000LL)
            nValue = 0x80000000LL; // saturate instead of overflowing
        ++i;
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue > 0x7FFFFFFFLL)
        nValue = 0x7FFFFFFFLL;
    return static_cast<int>(nValue);
}
