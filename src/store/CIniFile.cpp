#include "CIniFile.h"

#include "RegularFile.h"
#include "ScrapStore.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <iconv.h>

namespace {

// One line of the file. Lines the write does not touch go back byte for byte, whatever their
// encoding: only `bChanged` lines are encoded again.
struct IniLine {
    QString strText;
    QByteArray raw; // the line as read, without its line end
    QByteArray eol; // its line end as read, in the file's encoding
    bool bChanged = false;
};

struct IniDocument {
    QList<IniLine> lines;
    QByteArray original;
    QByteArray tail; // an odd last byte of a UTF-16 file: no character holds it, it stays last
    bool bUtf16 = false;
};

QString FromAnsiBytes(const QByteArray& bytes) {
    bool bAscii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            bAscii = false;
            break;
        }
    }
    if (bAscii)
        return QString::fromLatin1(bytes);
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLocal8Bit(bytes);
    QByteArray in = bytes;
    QByteArray out(in.size() * 3 + 4, '\0');
    char* pIn = in.data();
    size_t nIn = static_cast<size_t>(in.size());
    char* pOut = out.data();
    size_t nOut = static_cast<size_t>(out.size());
    while (nIn > 0) {
        if (iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1)) {
            // Undecodable byte: keep a replacement and go on with the next one.
            if (nOut < 3)
                break;
            *pOut++ = '?';
            --nOut;
            ++pIn;
            --nIn;
        }
    }
    iconv_close(cd);
    out.truncate(static_cast<int>(out.size() - static_cast<int>(nOut)));
    return QString::fromUtf8(out);
}

QByteArray Encode(const IniDocument& doc, const QString& strText) {
    if (!doc.bUtf16)
        return ToAnsiBytes(strText);
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder(strText);
}

QString Decode(const IniDocument& doc, const QByteArray& raw) {
    if (!doc.bUtf16)
        return FromAnsiBytes(raw);
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder(raw);
}

// Splits the bytes into lines at CR LF, CR or LF: single bytes in the ANSI code page (no CP932
// trail byte is a CR or LF), code units in UTF-16.
IniDocument ReadDocument(const QString& strFile, bool* pbExists = nullptr) {
    IniDocument doc;
    QFile file;
    if (!OpenRegularFile(file, strFile)) {
        if (pbExists)
            *pbExists = false;
        return doc;
    }
    if (pbExists)
        *pbExists = true;
    doc.original = file.readAll();
    const QByteArray& bytes = doc.original;
    qsizetype nStart = 0;
    qsizetype nEndAll = bytes.size();
    int nUnit = 1;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.bUtf16 = true;
        nUnit = 2;
        nStart = 2;
        if ((nEndAll - nStart) % 2 != 0) {
            doc.tail = bytes.right(1);
            --nEndAll;
        }
    }
    const auto unitAt = [&](qsizetype i) {
        return nUnit == 1 ? ushort(static_cast<unsigned char>(bytes[i]))
                          : ushort(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    while (nStart < nEndAll) {
        qsizetype nEnd = nStart;
        while (nEnd < nEndAll && unitAt(nEnd) != u'\r' && unitAt(nEnd) != u'\n')
            nEnd += nUnit;
        IniLine line;
        line.raw = bytes.mid(nStart, nEnd - nStart);
        line.strText = Decode(doc, line.raw);
        qsizetype nNext = nEnd;
        if (nEnd < nEndAll) {
            nNext += nUnit;
            if (unitAt(nEnd) == u'\r' && nNext < nEndAll && unitAt(nNext) == u'\n')
                nNext += nUnit;
        }
        line.eol = bytes.mid(nEnd, nNext - nEnd);
        doc.lines.append(line);
        nStart = nNext;
    }
    return doc;
}

// A line without an end gets CR LF before something is written after it.
void EndLine(IniDocument& doc, IniLine& line) {
    if (!line.eol.isEmpty())
        return;
    line.eol = Encode(doc, QStringLiteral("\r\n"));
}

IniLine NewLine(const IniDocument& doc, const QString& strText) {
    IniLine line;
    line.strText = strText;
    line.eol = Encode(doc, QStringLiteral("\r\n"));
    line.bChanged = true;
    return line;
}

// True for a "[name]" line; strName gets the name.
bool IsSectionLine(const QString& strLine, QString& strName) {
    QString s = strLine.trimmed();
    if (!s.startsWith(u'['))
        return false;
    int nClose = s.indexOf(u']');
    strName = (nClose < 0 ? s.mid(1) : s.mid(1, nClose - 1)).trimmed();
    return true;
}

bool SplitKey(const QString& strLine, QString& strKey, QString& strValue) {
    int nEq = strLine.indexOf(u'=');
    if (nEq < 0)
        return false;
    strKey = strLine.left(nEq).trimmed();
    strValue = strLine.mid(nEq + 1).trimmed();
    if (strValue.size() >= 2 && ((strValue.startsWith(u'"') && strValue.endsWith(u'"')) ||
                                 (strValue.startsWith(u'\'') && strValue.endsWith(u'\''))))
        strValue = strValue.mid(1, strValue.size() - 2);
    return true;
}

bool SameName(const QString& a, const QString& b) {
    return CompareNoCase(a, b) == 0;
}

// Index range [first line after the header, end) of the first section of that name; -1 when none.
int FindSection(const IniDocument& doc, const QString& strSection, int& nEnd) {
    for (int i = 0; i < doc.lines.size(); ++i) {
        QString strName;
        if (!IsSectionLine(doc.lines[i].strText, strName) || !SameName(strName, strSection))
            continue;
        int j = i + 1;
        while (j < doc.lines.size() && !IsSectionLine(doc.lines[j].strText, strName))
            ++j;
        nEnd = j;
        return i + 1;
    }
    return -1;
}

} // namespace

QString CIniFile::GetString(const QString& strFile, const QString& strSection,
                            const QString& strKey, const QString& strDefault, int nMaxChars) {
    const IniDocument doc = ReadDocument(strFile);
    int nEnd = 0;
    int nBegin = FindSection(doc, strSection, nEnd);
    QString strResult = strDefault;
    if (nBegin >= 0) {
        for (int i = nBegin; i < nEnd; ++i) {
            QString strName;
            QString strValue;
            if (SplitKey(doc.lines[i].strText, strName, strValue) && SameName(strName, strKey)) {
                strResult = strValue;
                break;
            }
        }
    }
    if (nMaxChars > 0 && strResult.size() > nMaxChars - 1)
        strResult.truncate(nMaxChars - 1);
    return strResult;
}

int CIniFile::GetInt(const QString& strFile, const QString& strSection, const QString& strKey,
                     int nDefault, int nMaxChars) {
    QString strValue = GetString(strFile, strSection, strKey, QString(), nMaxChars);
    if (strValue.isEmpty())
        return nDefault;
    return AtoI(strValue.toLatin1());
}

namespace {

// Sets the key in the document (adding section and key at the ends when missing).
void SetValue(IniDocument& doc, const CIniFile::Value& value) {
    const QString strNewLine = value.strKey + u'=' + value.strValue;
    int nEnd = 0;
    int nBegin = FindSection(doc, value.strSection, nEnd);
    if (nBegin < 0) {
        if (!doc.lines.isEmpty())
            EndLine(doc, doc.lines.last());
        doc.lines.append(NewLine(doc, u'[' + value.strSection + u']'));
        doc.lines.append(NewLine(doc, strNewLine));
        return;
    }
    for (int i = nBegin; i < nEnd; ++i) {
        QString strName;
        QString strOld;
        if (SplitKey(doc.lines[i].strText, strName, strOld) && SameName(strName, value.strKey)) {
            if (strOld == value.strValue)
                return; // unchanged: the line keeps its own spelling
            doc.lines[i].strText = strName + u'=' + value.strValue;
            doc.lines[i].bChanged = true;
            EndLine(doc, doc.lines[i]);
            return;
        }
    }
    // New key after the section's last non-blank line.
    int nAt = nEnd;
    while (nAt > nBegin && doc.lines[nAt - 1].strText.trimmed().isEmpty())
        --nAt;
    if (nAt > 0)
        EndLine(doc, doc.lines[nAt - 1]);
    doc.lines.insert(nAt, NewLine(doc, strNewLine));
}

} // namespace

bool CIniFile::WriteValues(const QString& strFile, const QList<Value>& values, QString* pError) {
    bool bExists = false;
    IniDocument doc = ReadDocument(strFile, &bExists);
    if (!bExists && QFile::exists(strFile)) {
        // There but unreadable: do not replace what we could not read.
        if (pError)
            *pError = QStringLiteral("設定ファイルを読むことができません。");
        return false;
    }
    for (const Value& value : values)
        SetValue(doc, value);

    QByteArray bytes;
    if (doc.bUtf16)
        bytes.append("\xFF\xFE", 2);
    for (const IniLine& line : doc.lines) {
        bytes.append(line.bChanged ? Encode(doc, line.strText) : line.raw);
        bytes.append(line.eol);
    }
    bytes.append(doc.tail);
    // Same bytes: leave the file alone, so closing a large tree does not rewrite every folder.
    if (bExists && bytes == doc.original)
        return true;
    return WriteFileAtomically(strFile, bytes, pError);
}

bool CIniFile::WriteString(const QString& strFile, const QString& strSection, const QString& strKey,
                           const QString& strValue, QString* pError) {
    return WriteValues(strFile, {{strSection, strKey, strValue}}, pError);
}

bool CIniFile::WriteInt(const QString& strFile, const QString& strSection, const QString& strKey,
                        int nValue, QString* pError) {
    return WriteString(strFile, strSection, strKey, QString::number(nValue), pError);
}
