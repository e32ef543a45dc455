#pragma once

// The Content.txt files of a scrapbook as the index sees them: found by the tree's rules for
// nodes (folders, links not followed, no "Images" at any depth, no half-made copies), read by
// the document's rules for the text.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class CContentWatch;

namespace ContentFiles {

struct Entry {
    QString strRel;   // the node folder below the root, '/'-separated; empty for the root
    int64_t nSize;    // of Content.txt
    int64_t nMtimeNs; // its modification time in nanoseconds
};

// What a scan saw of each folder: a folder whose modification time has not changed holds the
// same entries, so its sub-folders need not be listed again. A listing is trusted only when
// the folder had not changed for a while before it was made (a change in the same tick of a
// coarse clock would not show).
struct ScanCache {
    struct Folder {
        int64_t nMtimeNs = 0;
        bool bTrusted = false;
        std::vector<QByteArray> subdirs;
    };
    QHash<QByteArray, Folder> folders; // by path below the root, "" the root
};

// Every node at or below strRoot/strRel that holds a regular Content.txt (links to one are
// followed, as the search opens it), in no particular order. False when the starting folder
// cannot be listed. With a cache, listings of unchanged folders are taken from it and new
// ones are kept in it. With a watch, each node folder is watched before it is looked at.
bool Scan(const QString& strRoot, const QString& strRel, std::vector<Entry>& entries,
          ScanCache* pCache = nullptr, CContentWatch* pWatch = nullptr);
// The same, each node handed to found as the walk comes to it (a folder before the folders
// below it); the walk ends early when found returns false.
bool Scan(const QString& strRoot, const QString& strRel, const std::function<bool(Entry&&)>& found,
          ScanCache* pCache = nullptr, CContentWatch* pWatch = nullptr);

// A folder of this name can be a node (not "Images", not a copy being made).
bool IsNodeName(const char* pName);

// The UTF-16 text of strFolder/Content.txt into buffer: an optional FF FE skipped, an odd last
// byte dropped, cut at the first NUL. pText and nUnits describe the text inside buffer; nSize
// and nMtimeNs are those of the file as it was opened. False when it is not a regular file or
// cannot be read.
bool Read(const QString& strFolder, std::vector<char>& buffer, const char16_t*& pText,
          size_t& nUnits, int64_t& nSize, int64_t& nMtimeNs);

// "a/b" below "a" and "a" itself; "" holds everything.
bool IsAtOrBelow(const QString& strRel, const QString& strUnder);

} // namespace ContentFiles
