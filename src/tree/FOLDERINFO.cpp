/*
 * Creates, links and discards folder records. A new record takes its sort settings from the
 * folder's settings file and copies them into the stored pair, which is the baseline for judging
 * later edits and changes on disk. The folder's identity comes from one statx call. Child records
 * form a two-way chain with first and last pointers. Discarding a record frees its whole subtree
 * depth first, and each record saves its settings as it goes.
 */
#include "FOLDERINFO.h"

#include "store/ScrapStore.h"

#include <QFile>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

bool ReadFolderStat(const QString& strPath, FOLDERINFO& info) {
    // Zeroed first, so a failed call leaves zeros rather than older values.
    info.nCreated = 0;
    info.nDevice = info.nInode = 0;
    info.nBirthNs = 0;
    struct statx st {};
    const QByteArray path = QFile::encodeName(strPath);
    if (path.isEmpty() ||
        ::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME | STATX_MTIME | STATX_INO, &st) != 0)
        return false;
    info.nCreated =
        (st.stx_mask & STATX_BTIME) ? qint64(st.stx_btime.tv_sec) : qint64(st.stx_mtime.tv_sec);
    // The major number goes in the high 32 bits and the minor in the low, so different devices
    // give different numbers.
    info.nDevice = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    info.nInode = st.stx_ino;
    // A birth time of 0 counts as unknown and leaves nBirthNs at 0. For example, 5 s and 20 ns
    // gives 5000000020.
    if ((st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec != 0)
        info.nBirthNs = qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
    return true;
}

qint64 FolderCreationTime(const QString& strPath) {
    FOLDERINFO info;
    ReadFolderStat(strPath, info);
    return info.nCreated;
}

bool ReloadChangedSortSettings(FOLDERINFO& info) {
    const SortSettings settings = LoadSortSettings(info.strPath);
    // The file still matches the baseline, so nothing changed outside and the record's values win.
    if (settings.nSortType == info.nStoredSortType &&
        settings.nCustomSortID == info.nStoredCustomSortID)
        return false; // as read or written before: what the record holds is the newer
    // The change is judged against the current values, not the baseline. If the file now holds
    // what the record already had, the stored pair is updated but false is returned.
    const bool bChanged =
        settings.nSortType != info.nSortType || settings.nCustomSortID != info.nCustomSortID;
    info.nSortType = info.nStoredSortType = settings.nSortType;
    info.nCustomSortID = info.nStoredCustomSortID = settings.nCustomSortID;
    return bChanged;
}

FOLDERINFO* NewFolderInfo(const QString& strPath) {
    auto* pInfo = new FOLDERINFO;
    pInfo->strPath = strPath;
    const SortSettings settings = LoadSortSettings(strPath);
    pInfo->nSortType = settings.nSortType;
    pInfo->nCustomSortID = settings.nCustomSortID;
    pInfo->nStoredSortType = pInfo->nSortType;
    pInfo->nStoredCustomSortID = pInfo->nCustomSortID;
    ReadFolderStat(strPath, *pInfo);
    return pInfo;
}

// The chain is linked both ways and knows its last record: adding or removing one record costs
// the same in a folder of twenty thousand as in one of two.
void LinkFolderInfo(FOLDERINFO* pParent, FOLDERINFO* pChild) {
    pChild->pParent = pParent;
    pChild->pPrevSibling = nullptr;
    pChild->pNextSibling = nullptr;
    if (!pParent)
        return;
    // The new child goes after the current last one. If there is no last child, the chain was
    // empty and the child also becomes the first.
    pChild->pPrevSibling = pParent->pLastChild;
    if (pParent->pLastChild)
        pParent->pLastChild->pNextSibling = pChild;
    else
        pParent->pFirstChild = pChild;
    pParent->pLastChild = pChild;
}

void UnlinkFolderInfo(FOLDERINFO* pInfo) {
    if (FOLDERINFO* pParent = pInfo->pParent) {
        if (pInfo->pPrevSibling)
            pInfo->pPrevSibling->pNextSibling = pInfo->pNextSibling;
        else if (pParent->pFirstChild == pInfo)
            pParent->pFirstChild = pInfo->pNextSibling;
        if (pInfo->pNextSibling)
            pInfo->pNextSibling->pPrevSibling = pInfo->pPrevSibling;
        else if (pParent->pLastChild == pInfo)
            pParent->pLastChild = pInfo->pPrevSibling;
    }
    pInfo->pParent = nullptr;
    pInfo->pPrevSibling = nullptr;
    pInfo->pNextSibling = nullptr;
}

void DiscardChildInfos(FOLDERINFO* pInfo) {
    // Each discard unlinks the current first child, so the loop ends when the chain is empty.
    while (pInfo->pFirstChild)
        DiscardFolderInfo(pInfo->pFirstChild);
}

void DiscardFolderInfo(FOLDERINFO* pInfo) {
    if (!pInfo)
        return;
    // The chain owned the record; from here this function does.
    const std::unique_ptr<FOLDERINFO> owned(pInfo);
    UnlinkFolderInfo(pInfo);
    // Children are discarded while this record is still alive. Each child's settings are therefore
    // saved before owned frees the parent at the end of this function.
    DiscardChildInfos(pInfo);
    // Only what was changed here, and never over what another program wrote since.
    SortSettings read;
    read.nSortType = pInfo->nStoredSortType;
    read.nCustomSortID = pInfo->nStoredCustomSortID;
    SortSettings wanted;
    wanted.nSortType = pInfo->nSortType;
    wanted.nCustomSortID = pInfo->nCustomSortID;
    SaveChangedSortSettings(pInfo->strPath, read, wanted);
}
