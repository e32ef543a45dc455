#pragma once

#include <QString>
#include <QtGlobal>

// The record behind every folder-tree item. Records mirror the items as a tree of their own:
// a record owns its chain of child records, and discarding a record writes what was changed
// in its sort settings to its Scrap.ini.
struct FOLDERINFO {
    FOLDERINFO* pParent = nullptr;
    FOLDERINFO* pFirstChild = nullptr;
    FOLDERINFO* pLastChild = nullptr;
    FOLDERINFO* pPrevSibling = nullptr;
    FOLDERINFO* pNextSibling = nullptr;
    QString strPath;
    int nFilled = 0;
    int nSortType = 1;
    int nCustomSortID = 0;
    qint64 nCreated = 0;
    // The folder's identity on disk, so that a folder renamed or moved by another program is
    // known again under its new name (0 when it could not be read).
    quint64 nDevice = 0;
    quint64 nInode = 0;
    // The birth time in nanoseconds where the file system keeps one (0 otherwise): an inode
    // number freed by a delete is soon given to a new folder.
    qint64 nBirthNs = 0;
    // The values as last read from the folder's Scrap.ini or written to it: what differs from
    // them was changed here and is written when the record goes.
    int nStoredSortType = 1;
    int nStoredCustomSortID = 0;
};

// A new record for a folder: sort settings from its Scrap.ini and the folder's creation time
// (the birth time, or the last-write time where the file system keeps none).
FOLDERINFO* NewFolderInfo(const QString& strPath);
// Appends pChild at the end of pParent's chain.
void LinkFolderInfo(FOLDERINFO* pParent, FOLDERINFO* pChild);
// Takes the record out of its parent's chain (it keeps its own children).
void UnlinkFolderInfo(FOLDERINFO* pInfo);
// Unlinks the record, discards its children, writes the sort settings changed here to its
// Scrap.ini and frees it.
void DiscardFolderInfo(FOLDERINFO* pInfo);
// Discards every child record of pInfo (each writes its changed sort settings).
void DiscardChildInfos(FOLDERINFO* pInfo);
// The creation time of a folder in seconds since 1970 (birth time, else last write).
qint64 FolderCreationTime(const QString& strPath);
// Reads the creation time and the identity (device, inode) of a folder into the record with one
// call to the file system; false (and zeros) when the folder cannot be read.
bool ReadFolderStat(const QString& strPath, FOLDERINFO& info);
// Takes the sort settings of the folder's Scrap.ini when they changed on disk since the record
// read or wrote them (what the record holds otherwise stays, unsaved changes included).
// Returns true when the record changed.
bool ReloadChangedSortSettings(FOLDERINFO& info);
