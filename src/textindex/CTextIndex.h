#pragma once

#include "ContentFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct sqlite3;
class CContentWatch;

// The index of every Content.txt of one scrapbook, in an SQLite file of the cache folder. The
// files stay the truth: the index names candidates (a superset of the folders whose text holds
// a string), the search confirms them by reading. A damaged, locked or outdated file is never
// trusted: the caller falls back to reading every file, and a new file is built beside it.
//
// Layout: a full build writes the posting lists of every key (NgramKeys) in parts with a
// checksum each; folders changed since then get a row of their own keys ("delta") and a new
// id, so the build's lists never need rewriting (ids no longer in "docs" are ignored).
class CTextIndex {
public:
    enum class Status {
        Ok,
        Missing,      // no index file
        OtherVersion, // a file of another format or another scrapbook
        Broken,       // damaged: unreadable, or a checksum does not hold
        Busy,         // locked by another process
        NeedsRebuild, // so much changed that a build is cheaper
    };

    CTextIndex();
    ~CTextIndex();
    CTextIndex(const CTextIndex&) = delete;
    CTextIndex& operator=(const CTextIndex&) = delete;

    // The index file of a scrapbook: one per root, in the user's cache folder.
    static QString DefaultPath(const QString& strRoot);

    // Removes index files beside strDbPath whose scrapbook is gone, and builds left behind by
    // a program that ended in the middle.
    static void RemoveStale(const QString& strDbPath);

    Status Open(const QString& strDbPath, const QString& strRoot);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }

    // Brings the index up to date with the files at or below strRel (a folder below the root,
    // empty for all) by their size and modification time, reading only what changed. With a
    // watch, every folder looked at is watched first.
    Status Sync(const QString& strRel = QString(), CContentWatch* pWatch = nullptr);
    // The same for several folders at once (one write to the file).
    Status Sync(const QStringList& rels, CContentWatch* pWatch = nullptr);
    // Sync found so many changes since the last build that a new build is worth it.
    bool IsRebuildAdvised() const { return m_bRebuildAdvised; }

    // The folders (relative to the root, "" the root itself) whose text may hold strPattern.
    Status Candidates(const QString& strPattern, QStringList& rels);

    // Folders the index knows (with a Content.txt).
    int DocumentCount() const { return static_cast<int>(m_byPath.size()); }

    // Builds a new index file for the scrapbook: written beside strDbPath and renamed over it
    // when complete, so a failure (a full disk) leaves the old file or none. progress(done,
    // total) is called now and then from the building thread; stop ends the build early
    // (false). pError gets the reason of a failure.
    static bool Build(const QString& strDbPath, const QString& strRoot,
                      const std::function<void(int, int)>& progress, const std::atomic<bool>* pStop,
                      QString* pError);

private:
    struct Doc {
        int64_t nId;
        int64_t nSize;
        int64_t nMtimeNs;
        bool bIndexed; // its keys are in the index; otherwise it is always a candidate
    };

    Status LoadDocs();
    Status ReadPosting(uint32_t nKey, std::vector<int64_t>& ids);
    Status Fail(int nCode);

    sqlite3* m_pDb = nullptr;
    QString m_strRoot;
    QHash<QString, Doc> m_byPath;
    QHash<int64_t, QString> m_byId;
    // The keys (sorted) of every folder indexed since the last build, by id.
    QHash<int64_t, std::vector<uint32_t>> m_delta;
    int64_t m_nNextId = 1;
    int64_t m_nBuilt = 0; // documents of the last full build
    bool m_bRebuildAdvised = false;
    ContentFiles::ScanCache m_scanCache;
};
