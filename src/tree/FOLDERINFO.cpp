#include "FOLDERINFO.h"

#include "store/ScrapStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

QByteArray FreshIniBytes(int nSortType, int nCustomSortID) {
    return QByteArray("[SortType]\r\nSortType=") + QByteArray::number(nSortType) +
           "\r\n[CustomSortID]\r\nCustomSortID=" + QByteArray::number(nCustomSortID) + "\r\n";
}

} // namespace

qint64 FolderCreationTime(const QString& strPath) {
    const QFileInfo info(strPath);
    QDateTime time = info.birthTime();
    if (!time.isValid())
        time = info.lastModified();
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

namespace {

// Reads the file as the program writes it ("[SortType]", "SortType=%d", "[CustomSortID]",
// "CustomSortID=%d", CR LF each) without the general INI reader. False for anything else,
// and for values longer than the 9 characters the reader would take.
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
    bool bOk1 = false, bOk2 = false;
    if (first.size() > 9 || second.size() > 9)
        return false;
    nSortType = first.toInt(&bOk1);
    nCustomSortID = second.toInt(&bOk2);
    return bOk1 && bOk2 && bytes == FreshIniBytes(nSortType, nCustomSortID);
}

} // namespace

FOLDERINFO* NewFolderInfo(const QString& strPath) {
    auto* pInfo = new FOLDERINFO;
    pInfo->strPath = strPath;
    // Most folders carry no Scrap.ini (one failed open answers for them) or one as written here
    // (one read answers); anything else goes through the INI reader.
    QFile ini(strPath + u'/' + ScrapFiles::ScrapIni);
    if (!strPath.isEmpty() && ini.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = ini.read(256);
        ini.close();
        if (ParseFreshIni(bytes, pInfo->nSortType, pInfo->nCustomSortID)) {
            pInfo->bStoredAsIs = true;
        } else {
            const SortSettings settings = LoadSortSettings(strPath);
            pInfo->nSortType = settings.nSortType;
            pInfo->nCustomSortID = settings.nCustomSortID;
        }
    }
    pInfo->nStoredSortType = pInfo->nSortType;
    pInfo->nStoredCustomSortID = pInfo->nCustomSortID;
    pInfo->nCreated = FolderCreationTime(strPath);
    return pInfo;
}

void LinkFolderInfo(FOLDERINFO* pParent, FOLDERINFO* pChild) {
    pChild->pParent = pParent;
    pChild->pNextSibling = nullptr;
    if (!pParent)
        return;
    FOLDERINFO** ppLink = &pParent->pFirstChild;
    while (*ppLink)
        ppLink = &(*ppLink)->pNextSibling;
    *ppLink = pChild;
}

void UnlinkFolderInfo(FOLDERINFO* pInfo) {
    if (pInfo->pParent) {
        FOLDERINFO** ppLink = &pInfo->pParent->pFirstChild;
        while (*ppLink && *ppLink != pInfo)
            ppLink = &(*ppLink)->pNextSibling;
        if (*ppLink)
            *ppLink = pInfo->pNextSibling;
    }
    pInfo->pParent = nullptr;
    pInfo->pNextSibling = nullptr;
}

void DiscardChildInfos(FOLDERINFO* pInfo) {
    while (pInfo->pFirstChild)
        DiscardFolderInfo(pInfo->pFirstChild);
}

void DiscardFolderInfo(FOLDERINFO* pInfo) {
    if (!pInfo)
        return;
    // The chain owned the record; from here this function does.
    const std::unique_ptr<FOLDERINFO> owned(pInfo);
    UnlinkFolderInfo(pInfo);
    DiscardChildInfos(pInfo);
    const bool bUnchanged = pInfo->bStoredAsIs && pInfo->nSortType == pInfo->nStoredSortType &&
                            pInfo->nCustomSortID == pInfo->nStoredCustomSortID;
    if (!bUnchanged)
        SaveSortSettings(pInfo->strPath, pInfo->nSortType, pInfo->nCustomSortID);
}
