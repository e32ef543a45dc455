#include "CIniFile.h"

#include "ScrapStore.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <iconv.h>

namespace {

// One line of the file with its own line end, so untouched lines are written back as read.
struct IniLine {
    QString strText;
    QByteArray eol;
};

struct IniDocument {
    QList<IniLine> lines;
    QByteArray original;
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

IniDocument ReadDocument(const QString& strFile, bool* pbExists = nullptr) {
    IniDocument doc;
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (pbExists)
            *pbExists = false;
        return doc;
    }
    if (pbExists)
        *pbExists = true;
    QByteArray bytes = file.readAll();
    doc.original = bytes;
    QString strAll;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.bUtf16 = true;
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        strAll = decoder(bytes.mid(2));
    } else {
        strAll = FromAnsiBytes(bytes);
    }
    int nStart = 0;
    while (nStart < strAll.size()) {
        int nEnd = nStart;
        while (nEnd < strAll.size() && strAll[nEnd] != u'\r' && strAll[nEnd] != u'\n')
            ++nEnd;
        IniLine line;
        line.strText = strAll.mid(nStart, nEnd - nStart);
        if (nEnd < strAll.size()) {
            if (strAll[nEnd] == u'\r' && nEnd + 1 < strAll.size() && strAll[nEnd + 1] == u'\n') {
                line.eol = "\r\n";
                nEnd += 2;
            } else {
                line.eol = strAll[nEnd] == u'\r' ? "\r" : "\n";
                nEnd += 1;
            }
        }
        doc.lines.append(line);
        nStart = nEnd;
    }
    return doc;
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

bool CIniFile::WriteString(const QString& strFile, const QString& strSection, const QString& strKey,
                           const QString& strValue) {
    bool bExists = false;
    IniDocument doc = ReadDocument(strFile, &bExists);
    if (!bExists && QFile::exists(strFile))
        return false; // there but unreadable: do not replace what we could not read
    const IniLine newLine{strKey + u'=' + strValue, "\r\n"};

    int nEnd = 0;
    int nBegin = FindSection(doc, strSection, nEnd);
    bool bDone = false;
    if (nBegin >= 0) {
        for (int i = nBegin; i < nEnd; ++i) {
            QString strName;
            QString strOld;
            if (SplitKey(doc.lines[i].strText, strName, strOld) && SameName(strName, strKey)) {
                if (strOld == strValue)
                    return true; // unchanged: the line keeps its own spelling
                doc.lines[i].strText = strName + u'=' + strValue;
                if (doc.lines[i].eol.isEmpty())
                    doc.lines[i].eol = "\r\n";
                bDone = true;
                break;
            }
        }
        if (!bDone) {
            // New key after the section's last non-blank line.
            int nAt = nEnd;
            while (nAt > nBegin && doc.lines[nAt - 1].strText.trimmed().isEmpty())
                --nAt;
            if (nAt > 0 && doc.lines[nAt - 1].eol.isEmpty())
                doc.lines[nAt - 1].eol = "\r\n";
            doc.lines.insert(nAt, newLine);
        }
    } else {
        if (!doc.lines.isEmpty() && doc.lines.last().eol.isEmpty())
            doc.lines.last().eol = "\r\n";
        doc.lines.append(IniLine{u'[' + strSection + u']', "\r\n"});
        doc.lines.append(newLine);
    }

    QByteArray bytes;
    if (doc.bUtf16) {
        bytes.append("\xFF\xFE", 2);
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        for (const IniLine& line : doc.lines) {
            bytes.append(encoder(line.strText));
            bytes.append(encoder(QString::fromLatin1(line.eol)));
        }
    } else {
        for (const IniLine& line : doc.lines) {
            bytes.append(ToAnsiBytes(line.strText));
            bytes.append(line.eol);
        }
    }
    // Same bytes: leave the file alone, so closing a large tree does not rewrite every folder.
    if (bExists && bytes == doc.original)
        return true;
    QSaveFile file(strFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CIniFile::WriteInt(const QString& strFile, const QString& strSection, const QString& strKey,
                        int nValue) {
    return WriteString(strFile, strSection, strKey, QString::number(nValue));
}
