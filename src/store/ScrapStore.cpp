#include "ScrapStore.h"

#include "CIniFile.h"
#include "CPartialCopyDir.h"
#include "CStoreEvents.h"
#include "RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool IsAsciiNoCase(const QString& strName, QLatin1String strWanted) {
    if (strName.size() != strWanted.size())
        return false;
    for (int i = 0; i < strName.size(); ++i) {
        ushort a = strName.at(i).unicode();
        ushort b = static_cast<unsigned char>(strWanted.at(i).toLatin1());
        if (a >= 'A' && a <= 'Z')
            a = a + ('a' - 'A');
        if (b >= 'A' && b <= 'Z')
            b = b + ('a' - 'A');
        if (a != b)
            return false;
    }
    return true;
}

// Lower-cases the single-byte letters of CP932 text, stepping over double-byte characters.
QByteArray AnsiLower(QByteArray bytes) {
    for (int i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            bytes[i] = static_cast<char>(c + ('a' - 'A'));
    }
    return bytes;
}

QString ScrapIniPath(const QString& strNodePath) {
    return strNodePath + u'/' + ScrapFiles::ScrapIni;
}

} // namespace

QString GetScrapbookRoot(const QString& strDocuments) {
    if (strDocuments.isEmpty())
        return QString();
    QString strDocs = strDocuments;
    while (strDocs.size() > 1 && strDocs.endsWith(u'/'))
        strDocs.chop(1);
    if (strDocs == QLatin1String("/"))
        return u'/' + ScrapFiles::ProductName;
    return strDocs + u'/' + ScrapFiles::ProductName;
}

QString GetScrapbookRoot() {
    return GetScrapbookRoot(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

bool IsScrapFolder(const QString& strPath) {
    if (strPath.isEmpty())
        return false;
    // The usual spelling answers with one lookup; other spellings need the listing.
    if (QFileInfo::exists(strPath + u'/' + ScrapFiles::Main))
        return true;
    DIR* pDir = ::opendir(QFile::encodeName(strPath).constData());
    if (!pDir)
        return false;
    bool bFound = false;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (::strcasecmp(pEntry->d_name, "main.jpg") == 0) {
            bFound = true;
            break;
        }
    }
    ::closedir(pDir);
    return bFound;
}

bool IsSyncToolName(const QString& strName) {
    // Only the exact shapes the tool itself makes: "x.part", "~$x" or ".stversions" may well be
    // a name the user gave a scrap.
    const auto isTemporary = [&strName](QLatin1String prefix) {
        return strName.size() > prefix.size() + 4 && strName.startsWith(prefix) &&
               strName.endsWith(QLatin1String(".tmp"));
    };
    return isTemporary(QLatin1String(".syncthing.")) || isTemporary(QLatin1String("~syncthing~")) ||
           strName == QLatin1String(".stfolder");
}

bool IsConflictCopyOf(const QString& strName, const QString& strFile) {
    const int nDot = strFile.lastIndexOf(u'.');
    const QString strBase = nDot > 0 ? strFile.left(nDot) : strFile;
    const QString strExt = nDot > 0 ? strFile.mid(nDot) : QString();
    if (strName.size() <= strFile.size() || !strName.startsWith(strBase, Qt::CaseInsensitive) ||
        !strName.endsWith(strExt, Qt::CaseInsensitive))
        return false;
    const QString strMiddle =
        strName.mid(strBase.size(), strName.size() - strBase.size() - strExt.size());
    if (strMiddle.startsWith(QLatin1String(".sync-conflict-")))
        return true;
    return strMiddle.startsWith(QLatin1String(" (")) && strMiddle.endsWith(u')') &&
           strMiddle.contains(QLatin1String("conflicted copy"), Qt::CaseInsensitive);
}

QStringList ListChildNodes(const QString& strPath, bool bTidy) {
    QStringList children;
    if (strPath.isEmpty())
        return children;
    // Read straight from the directory: the entry's type comes with its name, so a folder of
    // twenty thousand scraps is listed without a look-up per entry.
    const QByteArray path = QFile::encodeName(strPath);
    DIR* pDir = ::opendir(path.constData());
    if (!pDir)
        return children;
    const QString strPrefix = strPath.endsWith(u'/') ? strPath : strPath + u'/';
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* pName = pEntry->d_name;
        if (pName[0] == '.' && (pName[1] == 0 || (pName[1] == '.' && pName[2] == 0)))
            continue;
        unsigned char nType = pEntry->d_type;
        if (nType == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(pDir), pName, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            nType = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        // Linked folders are not followed: a link back up the tree would never end.
        if (nType != DT_DIR)
            continue;
        const QString strName = QFile::decodeName(pName);
        if (strName.startsWith(ScrapFiles::PartialCopyPrefix)) {
            // Left by a copy that was killed half way, or one another process is still making:
            // only the first kind goes.
            if (bTidy)
                CPartialCopyDir::RemoveIfDead(strPrefix + strName);
            continue;
        }
        if (IsAsciiNoCase(strName, QLatin1String("images")) || IsSyncToolName(strName))
            continue;
        children.append(strPrefix + strName);
    }
    ::closedir(pDir);
    return children;
}

QString MakeUniqueFolderPath(const QString& strParent, const QString& strName) {
    const QByteArray wanted = AnsiLower(ToAnsiBytes(strName));
    const int nLen = wanted.size();
    int nHighest = -1;
    QDirIterator it(strParent, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QByteArray entry = AnsiLower(ToAnsiBytes(it.fileName()));
        if (entry.size() < nLen || !entry.startsWith(wanted))
            continue;
        // Skip the one byte after the match (normally '_') and read the rest as a number.
        int nSuffix = entry.size() > nLen + 1 ? AtoI(entry.mid(nLen + 1)) : 0;
        if (nSuffix > nHighest)
            nHighest = nSuffix;
    }
    if (nHighest < 0)
        return strParent + u'/' + strName;
    return strParent + u'/' + strName + u'_' + QString::number(nHighest + 1);
}

QString CleanScrapName(const QString& strName) {
    QString strResult;
    strResult.reserve(strName.size());
    for (QChar c : strName) {
        switch (c.unicode()) {
        case u'\\':
        case u':':
            break;
        case u'/':
            strResult.append(u'_');
            break;
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            strResult.append(u'~');
            break;
        case 0:
            break; // a NUL would cut the name short anywhere else
        default:
            strResult.append(c);
        }
    }
    while (!strResult.isEmpty()) {
        QChar c = strResult.back();
        if (c == u' ' || c == u'_' || c == u'~')
            strResult.chop(1);
        else
            break;
    }
    // At most 128 bytes of the ANSI encoding, as names made on the original platform are; and
    // few enough bytes in the file system's encoding (UTF-8 here, where half-width kana take three
    // and characters outside CP932 up to four) that the name with the "_<number>" a unique name
    // may add fits the 255-byte limit of a file name. Cut between whole characters.
    constexpr int kMaxAnsiBytes = 128;
    constexpr int kMaxNameBytes = 255 - 11;
    if (ToAnsiBytes(strResult).size() > kMaxAnsiBytes ||
        QFile::encodeName(strResult).size() > kMaxNameBytes) {
        int nAnsi = 0;
        int nBytes = 0;
        int i = 0;
        while (i < strResult.size()) {
            int nLen = (strResult.at(i).isHighSurrogate() && i + 1 < strResult.size()) ? 2 : 1;
            const QString strChar = strResult.mid(i, nLen);
            nAnsi += ToAnsiBytes(strChar).size();
            nBytes += QFile::encodeName(strChar).size();
            if (nAnsi > kMaxAnsiBytes || nBytes > kMaxNameBytes)
                break;
            i += nLen;
        }
        strResult.truncate(i);
    }
    return strResult;
}

bool IsUsableFolderName(const QString& strName) {
    if (strName.isEmpty() || strName == QLatin1String(".") || strName == QLatin1String(".."))
        return false;
    return !strName.contains(u'/') && !strName.contains(QChar(0));
}

namespace {

QByteArray FreshIniBytes(int nSortType, int nCustomSortID) {
    return QByteArray("[SortType]\r\nSortType=") + QByteArray::number(nSortType) +
           "\r\n[CustomSortID]\r\nCustomSortID=" + QByteArray::number(nCustomSortID) + "\r\n";
}

// Reads the file as this program writes it ("[SortType]", "SortType=%d", "[CustomSortID]",
// "CustomSortID=%d", CR LF each) without the general INI reader. False for anything else, and
// for values longer than the 9 characters the reader would take.
bool ParseFreshIni(const QByteArray& bytes, int& nSortType, int& nCustomSortID) {
    static const QByteArray head = "[SortType]\r\nSortType=";
    static const QByteArray middle = "\r\n[CustomSortID]\r\nCustomSortID=";
    if (!bytes.startsWith(head) || !bytes.endsWith("\r\n"))
        return false;
    const int nMiddle = bytes.indexOf(middle, head.size());
    if (nMiddle < 0)
        return false;
    const QByteArray first = bytes.mid(head.size(), nMiddle - head.size());
    const int nSecond = nMiddle + middle.size();
    const QByteArray second = bytes.mid(nSecond, bytes.size() - 2 - nSecond);
    if (first.size() > 9 || second.size() > 9)
        return false;
    bool bOk1 = false;
    bool bOk2 = false;
    nSortType = first.toInt(&bOk1);
    nCustomSortID = second.toInt(&bOk2);
    return bOk1 && bOk2 && bytes == FreshIniBytes(nSortType, nCustomSortID);
}

} // namespace

SortSettings LoadSortSettings(const QString& strNodePath) {
    SortSettings settings;
    if (strNodePath.isEmpty())
        return settings;
    const QString strIni = ScrapIniPath(strNodePath);
    // Most folders have no Scrap.ini (one failed open answers) or one as written here (one read
    // answers); only other files go through the INI reader. Trees of thousands of folders read
    // one per folder.
    QFile ini;
    if (!OpenRegularFile(ini, strIni))
        return settings;
    const QByteArray bytes = ini.read(256);
    ini.close();
    if (ParseFreshIni(bytes, settings.nSortType, settings.nCustomSortID)) {
        settings.bWrittenAsIs = true;
        return settings;
    }
    settings.nSortType =
        CIniFile::GetInt(strIni, QStringLiteral("SortType"), QStringLiteral("SortType"), 1, 10);
    settings.nCustomSortID = CIniFile::GetInt(strIni, QStringLiteral("CustomSortID"),
                                              QStringLiteral("CustomSortID"), 0, 10);
    return settings;
}

namespace {

CIniFile::Value SortTypeValue(int nSortType) {
    return {QStringLiteral("SortType"), QStringLiteral("SortType"), QString::number(nSortType)};
}

CIniFile::Value CustomSortIDValue(int nCustomSortID) {
    return {QStringLiteral("CustomSortID"), QStringLiteral("CustomSortID"),
            QString::number(nCustomSortID)};
}

} // namespace

bool SaveSortSettings(const QString& strNodePath, int nSortType, int nCustomSortID) {
    if (strNodePath.isEmpty() || !QFileInfo(strNodePath).isDir())
        return false;
    return CIniFile::WriteValues(ScrapIniPath(strNodePath),
                                 {SortTypeValue(nSortType), CustomSortIDValue(nCustomSortID)});
}

bool SaveChangedSortSettings(const QString& strNodePath, const SortSettings& read,
                             const SortSettings& wanted) {
    const bool bTypeChanged = wanted.nSortType != read.nSortType;
    const bool bIdChanged = wanted.nCustomSortID != read.nCustomSortID;
    if (!bTypeChanged && !bIdChanged)
        return true;
    if (strNodePath.isEmpty() || !QFileInfo(strNodePath).isDir())
        return false;
    const QString strIni = ScrapIniPath(strNodePath);
    if (!QFileInfo::exists(strIni))
        return SaveSortSettings(strNodePath, wanted.nSortType, wanted.nCustomSortID);
    // Another program (a second copy of this one, a sync tool) may have written the file since
    // it was read: its values are the newer, and only the keys it left as they were take ours.
    const SortSettings disk = LoadSortSettings(strNodePath);
    QList<CIniFile::Value> values;
    if (bTypeChanged && disk.nSortType == read.nSortType)
        values.append(SortTypeValue(wanted.nSortType));
    if (bIdChanged && disk.nCustomSortID == read.nCustomSortID)
        values.append(CustomSortIDValue(wanted.nCustomSortID));
    return values.isEmpty() || CIniFile::WriteValues(strIni, values);
}

QString DecodeContentText(const QByteArray& bytes) {
    int nStart = 0;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        nStart = 2;
    int nLen = (bytes.size() - nStart) & ~1;
    QString strText(nLen / 2, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + nStart;
    int nChars = 0;
    for (; nChars < nLen / 2; ++nChars) {
        ushort u = static_cast<ushort>(p[2 * nChars] | (p[2 * nChars + 1] << 8));
        if (u == 0)
            break;
        strText[nChars] = QChar(u);
    }
    strText.truncate(nChars);
    return strText;
}

bool ReadContentText(const QString& strScrapPath, QString& strText) {
    QFile file;
    if (!OpenRegularFile(file, strScrapPath + u'/' + ScrapFiles::Content))
        return false;
    strText = DecodeContentText(file.readAll());
    return true;
}

bool WriteContentText(const QString& strScrapPath, const QString& strText, QString* pError) {
    const CStoreEvents::Report report(strScrapPath);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + strText.size() * 2);
    for (QChar c : strText) {
        ushort u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    return WriteFileAtomically(strScrapPath + u'/' + ScrapFiles::Content, bytes, pError);
}
