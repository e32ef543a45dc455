#include "FOLDERINFO.h"

#include "store/ScrapStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <memory>

qint64 FolderCreationTime(const QString& strPath) {
    const QFileInfo info(strPath);
    QDateTime time = info.birthTime();
    if (!time.isValid())
        time = info.lastModified();
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

FOLDERINFO* NewFolderInfo(const QString& strPath) {
    auto* pInfo = new FOLDERINFO;
    pInfo->strPath = strPath;
    const SortSettings settings = LoadSortSettings(strPath);
    pInfo->nSortType = settings.nSortType;
    pInfo->nCustomSortID = settings.nCustomSortID;
    pInfo->bStoredAsIs = settings.bWrittenAsIs;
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
