/*
 * Keeps an SQLite file of key postings for the Content.txt of every scrapbook folder, so that a
 * search reads only folders that can hold the pattern. Build walks the tree with several threads,
 * collects keys into CPostingLists shards, and writes them as 256-bucket parts into a new file
 * that replaces the old one. Open checks the file's identity, version and checksums, then loads
 * docs and delta. Sync rescans named folders and gives each changed one a new id, whose sorted
 * keys go to delta. Candidates intersects the build's lists and adds matching delta folders and
 * unreadable ones.
 */
#include "CTextIndex.h"

#include "CPostingLists.h"
#include "ContentFiles.h"
#include "NgramKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

// Raised whenever the layout of the file changes: an older file is rebuilt, never misread.
constexpr int kFormatVersion = 1;
constexpr int kApplicationId = 0x4D565458;
// A key's part is key >> kPartBits and its slot in that part is key & 255, so one parts row serves
// 256 consecutive keys.
constexpr int kPartBits = 8; // buckets per part: 256
constexpr uint32_t kPartBuckets = 1u << kPartBits;
constexpr uint32_t kParts = NgramKeys::kBuckets >> kPartBits;
// How long a statement waits for another connection's lock before it fails with SQLITE_BUSY, which
// Fail turns into Status::Busy.
constexpr int kBusyMs = 250;

// A checksum of a part or key list: damage that SQLite cannot see must not hide a match.
int64_t Checksum(const void* pData, size_t nBytes) {
    const auto* p = static_cast<const unsigned char*>(pData);
    // Seeded with the length, mixed over 8-byte words, then over the bytes that remain one at a
    // time; the two halves of the result are folded together at the end.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ nBytes;
    size_t i = 0;
    for (; i + 8 <= nBytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < nBytes; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return static_cast<int64_t>(h ^ (h >> 32));
}

// One prepared statement, finalized when it goes.
class CStatement {
public:
    // A failed prepare leaves its code in m_nCode, where Code reports it; each Step then
    // overwrites it with that step's result.
    CStatement(sqlite3* pDb, const char* pSql) {
        m_nCode = sqlite3_prepare_v2(pDb, pSql, -1, &m_pStmt, nullptr);
    }
    ~CStatement() { sqlite3_finalize(m_pStmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    bool Ok() const { return m_nCode == SQLITE_OK; }
    int Code() const { return m_nCode; }
    sqlite3_stmt* operator*() const { return m_pStmt; }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_nCode = sqlite3_step(m_pStmt); }
    // Bindings are cleared too, so a later step never reuses an earlier row's values.
    void Reset() {
        sqlite3_reset(m_pStmt);
        sqlite3_clear_bindings(m_pStmt);
    }

private:
    sqlite3_stmt* m_pStmt = nullptr;
    int m_nCode;
};

// True on SQLITE_OK. The code goes to pCode when one is given, so the caller can pass it to Fail
// to tell busy from broken.
bool Exec(sqlite3* pDb, const char* pSql, int* pCode = nullptr) {
    const int nCode = sqlite3_exec(pDb, pSql, nullptr, nullptr, nullptr);
    if (pCode)
        *pCode = nCode;
    return nCode == SQLITE_OK;
}

QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}

// Read by byte count rather than up to a terminating zero.
QString TextColumn(sqlite3_stmt* pStmt, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, i)),
                             sqlite3_column_bytes(pStmt, i));
}

// meta holds root, next_id, built and sum. docs maps each id to a root-relative path with the
// size, mtime and indexed flag seen. parts holds the build's posting lists, one row per 256
// buckets. delta holds the sorted keys of folders indexed since the build, one row per id.
const char* const kSchema = "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                            "CREATE TABLE docs(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
                            " size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
                            " indexed INTEGER NOT NULL, sum INTEGER NOT NULL);"
                            "CREATE TABLE parts(part INTEGER PRIMARY KEY, sum INTEGER NOT NULL,"
                            " data BLOB NOT NULL);"
                            "CREATE TABLE delta(id INTEGER PRIMARY KEY, sum INTEGER NOT NULL,"
                            " keys BLOB NOT NULL);";

// The keys of one file, sorted, or not indexed when it cannot be read.
struct FileKeys {
    std::vector<uint32_t> keys;
    size_t nSplit = 0; // unsorted: the keys before it are of the lower half of the buckets
    int64_t nSize = 0;
    int64_t nMtimeNs = 0;
    bool bIndexed = false;
};

struct ReadState {
    std::vector<char> buffer;
    NgramKeys::CCollector collector;
};

// Fills out with a folder's keys; bIndexed is false when the text cannot be read, and then keys
// stays empty. Sync sorts the keys for delta. The build leaves them unsorted, split at nSplit
// between the two shards.
void ReadKeys(const QString& strFolder, ReadState& state, FileKeys& out, bool bSort) {
    const char16_t* pText = nullptr;
    size_t nUnits = 0;
    out.bIndexed =
        ContentFiles::Read(strFolder, state.buffer, pText, nUnits, out.nSize, out.nMtimeNs);
    out.keys.clear();
    // The struct is reused from file to file: a file that could not be read keeps no split of
    // the one before it.
    out.nSplit = 0;
    if (!out.bIndexed)
        return;
    out.nSplit = state.collector.Collect(pText, nUnits, out.keys);
    if (bSort)
        std::sort(out.keys.begin(), out.keys.end());
    // Big buffers are not kept for the next, usually small, file.
    if (state.buffer.size() > (64u << 20))
        std::vector<char>().swap(state.buffer);
}

// A row of docs and the facts of meta are checked as well: a wrong id or count would hide a
// folder's keys.
int64_t DocSum(int64_t nId, const QByteArray& path, int64_t nSize, int64_t nMtimeNs,
               bool bIndexed) {
    // A change to the id, size, mtime or flag, or to any byte of the path, changes the sum that
    // LoadDocs checks.
    const int64_t numbers[4] = {nId, nSize, nMtimeNs, bIndexed ? 1 : 0};
    return Checksum(numbers, sizeof numbers) ^ Checksum(path.constData(), size_t(path.size()));
}

// Covers only root and built. next_id is not summed, but LoadDocs raises m_nNextId past every
// loaded id.
int64_t MetaSum(const QByteArray& root, int64_t nBuilt) {
    return Checksum(root.constData(), size_t(root.size())) ^ Checksum(&nBuilt, sizeof nBuilt);
}

QString AbsoluteFolder(const QString& strRoot, const QString& strRel) {
    return strRel.isEmpty() ? strRoot : strRoot + u'/' + strRel;
}

} // namespace

CTextIndex::CTextIndex() = default;

CTextIndex::~CTextIndex() {
    Close();
}

// One file per scrapbook in the cache folder. Its name carries the first 16 hex digits of the
// SHA-1 of the encoded root path.
QString CTextIndex::DefaultPath(const QString& strRoot) {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(strRoot), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/textindex-") + QString::fromLatin1(hash.left(16)) +
           QStringLiteral(".sqlite");
}

// Clears the index's folder of other index files: a build's temporary file once the process named
// in it is gone, and an index whose recorded root is no longer a folder. A file whose root cannot
// be read is kept.
void CTextIndex::RemoveStale(const QString& strDbPath) {
    const QFileInfo self(strDbPath);
    QDir dir = self.absoluteDir();
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("textindex-*")}, QDir::Files | QDir::Hidden)) {
        if (file.fileName() == self.fileName())
            continue;
        const qsizetype nBuild = file.fileName().lastIndexOf(QStringLiteral(".build-"));
        if (nBuild >= 0) {
            // The number after .build- is the builder's process id. kill with signal 0 only asks
            // whether that process exists, and ESRCH means it does not, so the file of a running
            // build is left alone.
            const int nPid = file.fileName().mid(nBuild + 7).toInt();
            if (nPid > 0 && ::kill(nPid, 0) != 0 && errno == ESRCH)
                QFile::remove(file.filePath());
            continue;
        }
        if (!file.fileName().endsWith(QStringLiteral(".sqlite")))
            continue;
        sqlite3* pDb = nullptr;
        QString strRoot;
        if (sqlite3_open_v2(QFile::encodeName(file.filePath()).constData(), &pDb,
                            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            CStatement stmt(pDb, "SELECT value FROM meta WHERE key='root'");
            if (stmt.Ok() && stmt.Step() == SQLITE_ROW)
                strRoot = TextColumn(*stmt, 0);
        }
        sqlite3_close(pDb);
        if (!strRoot.isEmpty() && !QFileInfo(strRoot).isDir())
            QFile::remove(file.filePath());
    }
}

// Leaves the object as it was before Open; m_strRoot, m_nNextId and m_nBuilt stay and are set
// again by Open.
void CTextIndex::Close() {
    if (m_pDb)
        sqlite3_close(m_pDb);
    m_pDb = nullptr;
    m_byPath.clear();
    m_byId.clear();
    m_delta.clear();
    m_bRebuildAdvised = false;
    m_scanCache = ContentFiles::ScanCache();
}

// The low byte of an extended code is its primary code. Busy or locked means waiting for another
// connection (Busy); every other error is Broken.
CTextIndex::Status CTextIndex::Fail(int nCode) {
    const int nPrimary = nCode & 0xFF;
    if (nPrimary == SQLITE_BUSY || nPrimary == SQLITE_LOCKED)
        return Status::Busy;
    return Status::Broken;
}

// Missing when there is no file; OtherVersion for another program, format or root; Broken when a
// checksum fails; Busy when the file is locked. On every status but Ok the database is closed
// again.
CTextIndex::Status CTextIndex::Open(const QString& strDbPath, const QString& strRoot) {
    Close();
    m_strRoot = strRoot;
    m_nNextId = 1;
    m_nBuilt = 0;
    // Checked first so that a missing file is answered Missing. The open below has no
    // SQLITE_OPEN_CREATE and would otherwise just fail.
    if (!QFileInfo(strDbPath).isFile())
        return Status::Missing;
    // NOMUTEX puts the connection in multi-thread mode: it must be used by one thread at a time.
    const int nCode = sqlite3_open_v2(QFile::encodeName(strDbPath).constData(), &m_pDb,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (nCode != SQLITE_OK) {
        Close();
        return Fail(nCode);
    }
    sqlite3_busy_timeout(m_pDb, kBusyMs);
    {
        CStatement stmt(m_pDb, "PRAGMA application_id");
        int nStep = stmt.Ok() ? stmt.Step() : stmt.Code();
        if (nStep != SQLITE_ROW) {
            Close();
            return Fail(nStep);
        }
        const int nAppId = sqlite3_column_int(*stmt, 0);
        CStatement version(m_pDb, "PRAGMA user_version");
        nStep = version.Ok() ? version.Step() : version.Code();
        if (nStep != SQLITE_ROW) {
            Close();
            return Fail(nStep);
        }
        // Both values must match what WriteIndexFile writes.
        if (nAppId != kApplicationId || sqlite3_column_int(*version, 0) != kFormatVersion) {
            Close();
            return Status::OtherVersion;
        }
    }
    {
        CStatement stmt(m_pDb, "SELECT key, value FROM meta");
        if (!stmt.Ok()) {
            const int n = stmt.Code();
            Close();
            return Fail(n);
        }
        QString strFileRoot;
        int64_t nSum = 0;
        int nStep;
        // Unknown keys are skipped. A missing next_id keeps 1 and a missing built keeps 0;
        // LoadDocs then corrects m_nNextId from the rows.
        while ((nStep = stmt.Step()) == SQLITE_ROW) {
            const QString strKey = TextColumn(*stmt, 0);
            if (strKey == QLatin1String("root"))
                strFileRoot = TextColumn(*stmt, 1);
            else if (strKey == QLatin1String("next_id"))
                m_nNextId = sqlite3_column_int64(*stmt, 1);
            else if (strKey == QLatin1String("built"))
                m_nBuilt = sqlite3_column_int64(*stmt, 1);
            else if (strKey == QLatin1String("sum"))
                nSum = sqlite3_column_int64(*stmt, 1);
        }
        if (nStep != SQLITE_DONE) {
            Close();
            return Fail(nStep);
        }
        // The sum is checked before the root is compared, so a damaged root reads as Broken rather
        // than OtherVersion.
        if (nSum != MetaSum(Utf8(strFileRoot), m_nBuilt)) {
            Close();
            return Status::Broken;
        }
        if (strFileRoot != strRoot) {
            Close();
            return Status::OtherVersion;
        }
    }
    const Status status = LoadDocs();
    if (status != Status::Ok)
        Close();
    return status;
}

// Loads every docs row into m_byPath and m_byId, and every delta row into m_delta, checking each
// row's sum. The first bad row ends the load with Broken and leaves the maps partly filled; Open
// then closes them.
CTextIndex::Status CTextIndex::LoadDocs() {
    m_byPath.clear();
    m_byId.clear();
    m_delta.clear();
    {
        CStatement stmt(m_pDb, "SELECT id, path, size, mtime, indexed, sum FROM docs");
        if (!stmt.Ok())
            return Fail(stmt.Code());
        int nStep;
        while ((nStep = stmt.Step()) == SQLITE_ROW) {
            const Doc doc{sqlite3_column_int64(*stmt, 0), sqlite3_column_int64(*stmt, 2),
                          sqlite3_column_int64(*stmt, 3), sqlite3_column_int(*stmt, 4) != 0};
            // The path is kept as its UTF-8 bytes for the sum, byte for byte as it was written.
            const QByteArray path(reinterpret_cast<const char*>(sqlite3_column_text(*stmt, 1)),
                                  sqlite3_column_bytes(*stmt, 1));
            if (DocSum(doc.nId, path, doc.nSize, doc.nMtimeNs, doc.bIndexed) !=
                sqlite3_column_int64(*stmt, 5))
                return Status::Broken;
            const QString strPath = QString::fromUtf8(path);
            m_byPath.insert(strPath, doc);
            m_byId.insert(doc.nId, strPath);
            m_nNextId = std::max(m_nNextId, doc.nId + 1);
        }
        if (nStep != SQLITE_DONE)
            return Fail(nStep);
    }
    CStatement stmt(m_pDb, "SELECT id, sum, keys FROM delta");
    if (!stmt.Ok())
        return Fail(stmt.Code());
    int nStep;
    while ((nStep = stmt.Step()) == SQLITE_ROW) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(*stmt, 2));
        const size_t nBytes = static_cast<size_t>(sqlite3_column_bytes(*stmt, 2));
        // Keys are 4 bytes each, little-endian, so a length not divisible by 4 is damage.
        if (Checksum(p, nBytes) != sqlite3_column_int64(*stmt, 1) || nBytes % 4 != 0)
            return Status::Broken;
        std::vector<uint32_t> keys(nBytes / 4);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = qFromLittleEndian<uint32_t>(p + 4 * i);
        // Candidates tests delta keys with std::includes, which needs them sorted.
        if (!std::is_sorted(keys.begin(), keys.end()))
            return Status::Broken;
        m_delta.insert(sqlite3_column_int64(*stmt, 0), std::move(keys));
    }
    if (nStep != SQLITE_DONE)
        return Fail(nStep);
    // A folder indexed since the build has its keys in delta; a lost row would hide it.
    for (auto it = m_byPath.constBegin(); it != m_byPath.constEnd(); ++it) {
        // Example: with built at 100, an indexed doc with id 105 must have a delta row. Its keys
        // are in no build list, so without the row its folder could never be found.
        if (it->bIndexed && it->nId > m_nBuilt && !m_delta.contains(it->nId))
            return Status::Broken;
    }
    return Status::Ok;
}

CTextIndex::Status CTextIndex::Sync(const QString& strRel, CContentWatch* pWatch) {
    return Sync(QStringList{strRel}, pWatch);
}

// Rescans the given root-relative folders and everything below them, then brings docs, delta and
// the maps up to date in one transaction. Returns NeedsRebuild when too many folders changed. On
// failure it rolls back and reloads, so memory matches the file.
CTextIndex::Status CTextIndex::Sync(const QStringList& rels, CContentWatch* pWatch) {
    if (!m_pDb)
        return Status::Missing;
    // A folder below another of the list is scanned with it.
    QStringList tops = rels;
    // Shortest first, so each folder is tested after every possible ancestor of it was considered.
    std::sort(tops.begin(), tops.end(),
              [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QSet<QString> topSet;
    for (const QString& strRel : std::as_const(tops)) {
        // The root (the empty path) covers everything, and a duplicate is dropped as well.
        // Example: a/b, a, c become a and c, since a is a prefix of a/b that ends at a slash.
        bool bBelow = topSet.contains(QString()) || topSet.contains(strRel);
        for (qsizetype i = strRel.indexOf(u'/'); i > 0 && !bBelow; i = strRel.indexOf(u'/', i + 1))
            bBelow = topSet.contains(strRel.left(i));
        if (!bBelow)
            topSet.insert(strRel);
    }
    tops = topSet.values();
    std::vector<ContentFiles::Entry> entries;
    for (const QString& strRel : std::as_const(tops))
        ContentFiles::Scan(m_strRoot, strRel, entries, &m_scanCache, pWatch);
    auto isBelowTop = [&tops](const QString& strPath) {
        for (const QString& strTop : std::as_const(tops))
            if (ContentFiles::IsAtOrBelow(strPath, strTop))
                return true;
        return false;
    };

    QSet<QString> onDisk;
    onDisk.reserve(static_cast<qsizetype>(entries.size()));
    std::vector<const ContentFiles::Entry*> changed;
    for (const ContentFiles::Entry& entry : entries) {
        onDisk.insert(entry.strRel);
        const auto it = m_byPath.constFind(entry.strRel);
        // Changed means unknown, a different size or mtime, or not indexed last time; the last
        // case retries unreadable files.
        if (it == m_byPath.constEnd() || it->nSize != entry.nSize ||
            it->nMtimeNs != entry.nMtimeNs || !it->bIndexed)
            changed.push_back(&entry);
    }
    QStringList gone;
    for (auto it = m_byPath.constBegin(); it != m_byPath.constEnd(); ++it) {
        // Only paths under a scanned top can be judged gone; folders elsewhere were not looked at.
        if (isBelowTop(it.key()) && !onDisk.contains(it.key()))
            gone.append(it.key());
    }
    // Unreadable files are tried again at every check; they are rarely many.
    const size_t nLimit = std::max<size_t>(2000, static_cast<size_t>(m_byPath.size()) / 5);
    if (changed.size() > nLimit)
        return Status::NeedsRebuild;
    // Nothing to write, so no transaction is started.
    if (changed.empty() && gone.isEmpty())
        return Status::Ok;

    int nCode = SQLITE_OK;
    // IMMEDIATE takes the write lock at once, so a busy file fails here before any row is touched.
    if (!Exec(m_pDb, "BEGIN IMMEDIATE", &nCode))
        return Fail(nCode);
    CStatement delDoc(m_pDb, "DELETE FROM docs WHERE id=?");
    CStatement delDelta(m_pDb, "DELETE FROM delta WHERE id=?");
    CStatement addDoc(
        m_pDb, "INSERT INTO docs(id, path, size, mtime, indexed, sum) VALUES(?, ?, ?, ?, ?, ?)");
    CStatement addDelta(m_pDb, "INSERT INTO delta(id, sum, keys) VALUES(?, ?, ?)");
    CStatement setNext(m_pDb, "INSERT OR REPLACE INTO meta(key, value) VALUES('next_id', ?)");
    bool bOk = delDoc.Ok() && delDelta.Ok() && addDoc.Ok() && addDelta.Ok() && setNext.Ok();
    // Deletes the rows of a path's current id in the file only; the maps change after the commit.
    // Once bOk is false, the remaining steps are skipped and nCode keeps the failing code.
    auto forget = [&](const QString& strPath) {
        const auto it = m_byPath.constFind(strPath);
        if (it == m_byPath.constEnd())
            return;
        for (CStatement* pStmt : {&delDoc, &delDelta}) {
            sqlite3_bind_int64(**pStmt, 1, it->nId);
            bOk = bOk && pStmt->Step() == SQLITE_DONE;
            nCode = pStmt->Code();
            pStmt->Reset();
        }
    };
    for (const QString& strPath : std::as_const(gone))
        forget(strPath);

    ReadState state;
    struct Added {
        QString strPath;
        Doc doc;
        std::vector<uint32_t> keys;
    };
    std::vector<Added> added;
    for (const ContentFiles::Entry* pEntry : changed) {
        if (!bOk)
            break;
        // The old id is dropped and a new one given. Build ids that are no longer in m_byId are
        // skipped by Candidates, so the folder's old keys can never match again.
        forget(pEntry->strRel);
        FileKeys file;
        ReadKeys(AbsoluteFolder(m_strRoot, pEntry->strRel), state, file, true);
        if (!file.bIndexed) {
            // Vanished or unreadable since the scan: what the scan saw, never a hit skipped.
            file.nSize = pEntry->nSize;
            file.nMtimeNs = pEntry->nMtimeNs;
        }
        const Doc doc{m_nNextId++, file.nSize, file.nMtimeNs, file.bIndexed};
        const QByteArray path = Utf8(pEntry->strRel);
        sqlite3_bind_int64(*addDoc, 1, doc.nId);
        sqlite3_bind_text(*addDoc, 2, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(*addDoc, 3, doc.nSize);
        sqlite3_bind_int64(*addDoc, 4, doc.nMtimeNs);
        sqlite3_bind_int(*addDoc, 5, doc.bIndexed ? 1 : 0);
        sqlite3_bind_int64(*addDoc, 6,
                           DocSum(doc.nId, path, doc.nSize, doc.nMtimeNs, doc.bIndexed));
        bOk = bOk && addDoc.Step() == SQLITE_DONE;
        nCode = addDoc.Code();
        addDoc.Reset();
        if (bOk && doc.bIndexed) {
            // The sorted keys as little-endian 32-bit words, the layout that LoadDocs reads back
            // and checks.
            std::vector<char> blob(file.keys.size() * 4);
            for (size_t i = 0; i < file.keys.size(); ++i)
                qToLittleEndian<uint32_t>(file.keys[i], blob.data() + 4 * i);
            sqlite3_bind_int64(*addDelta, 1, doc.nId);
            sqlite3_bind_int64(*addDelta, 2, Checksum(blob.data(), blob.size()));
            sqlite3_bind_blob(*addDelta, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
            bOk = addDelta.Step() == SQLITE_DONE;
            nCode = addDelta.Code();
            addDelta.Reset();
        }
        added.push_back({pEntry->strRel, doc, std::move(file.keys)});
    }
    if (bOk) {
        // next_id is stored so that the next Open starts past every id given here.
        sqlite3_bind_int64(*setNext, 1, m_nNextId);
        bOk = setNext.Step() == SQLITE_DONE;
        nCode = setNext.Code();
    }
    if (bOk && !Exec(m_pDb, "COMMIT", &nCode))
        bOk = false;
    if (!bOk) {
        // m_nNextId is not wound back: ids are only skipped, never given twice.
        Exec(m_pDb, "ROLLBACK");
        // What is in memory may be ahead of the file now: read it again.
        const Status status = LoadDocs();
        return status == Status::Ok ? Fail(nCode) : status;
    }
    // Each path in gone was taken from m_byPath and nothing removed it since, so the find always
    // succeeds.
    for (const QString& strPath : std::as_const(gone)) {
        const auto it = m_byPath.constFind(strPath);
        m_byId.remove(it->nId);
        m_delta.remove(it->nId);
        m_byPath.erase(it);
    }
    // A changed folder's old id leaves m_byId and m_delta before its new entry replaces the old
    // one in m_byPath.
    for (Added& add : added) {
        const auto it = m_byPath.constFind(add.strPath);
        if (it != m_byPath.constEnd()) {
            m_byId.remove(it->nId);
            m_delta.remove(it->nId);
        }
        m_byPath.insert(add.strPath, add.doc);
        m_byId.insert(add.doc.nId, add.strPath);
        if (add.doc.bIndexed)
            m_delta.insert(add.doc.nId, std::move(add.keys));
    }
    // Advised once delta holds more than 256 rows or a twentieth of the built folders; with 10000
    // built that is 500.
    m_bRebuildAdvised =
        m_delta.size() > std::max<qsizetype>(256, static_cast<qsizetype>(m_nBuilt / 20));
    return Status::Ok;
}

// Decodes the build's list of one key into rising ids. The part row starts with 257 little-endian
// offsets (one per bucket, plus the end), counted from the header's end, followed by each bucket's
// varint gaps in turn.
CTextIndex::Status CTextIndex::ReadPosting(uint32_t nKey, std::vector<int64_t>& ids) {
    ids.clear();
    CStatement stmt(m_pDb, "SELECT sum, data FROM parts WHERE part=?");
    if (!stmt.Ok())
        return Fail(stmt.Code());
    sqlite3_bind_int64(*stmt, 1, nKey >> kPartBits);
    const int nStep = stmt.Step();
    if (nStep != SQLITE_ROW)
        return nStep == SQLITE_DONE ? Status::Broken : Fail(nStep);
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(*stmt, 1));
    const size_t nBytes = static_cast<size_t>(sqlite3_column_bytes(*stmt, 1));
    const size_t nHeader = 4 * (kPartBuckets + 1);
    if (nBytes < nHeader || Checksum(p, nBytes) != sqlite3_column_int64(*stmt, 0))
        return Status::Broken;
    const uint32_t nSlot = nKey & (kPartBuckets - 1);
    const size_t nBegin = qFromLittleEndian<uint32_t>(p + 4 * nSlot);
    const size_t nEnd = qFromLittleEndian<uint32_t>(p + 4 * (nSlot + 1));
    if (nBegin > nEnd || nHeader + nEnd > nBytes)
        return Status::Broken;
    int64_t nId = 0;
    for (size_t i = nHeader + nBegin; i < nHeader + nEnd;) {
        uint64_t n = 0;
        int nShift = 0;
        // Seven bits per byte, lowest first, with the high bit set on every byte but the last.
        // Example: 83 01 decodes to 3 + 1 × 128 = 131.
        for (;;) {
            // A gap that runs past its slot or beyond nine bytes is damage.
            if (i >= nHeader + nEnd || nShift > 56)
                return Status::Broken;
            const unsigned char b = p[i++];
            n |= uint64_t(b & 0x7F) << nShift;
            nShift += 7;
            if (!(b & 0x80))
                break;
        }
        // Ids start at 1 and rise strictly, so no gap can be zero.
        if (n == 0)
            return Status::Broken;
        nId += static_cast<int64_t>(n);
        ids.push_back(nId);
    }
    return Status::Ok;
}

// Fills rels with the folders of the build and of delta that hold every key of the pattern, plus
// every folder whose text could not be read.
CTextIndex::Status CTextIndex::Candidates(const QString& strPattern, QStringList& rels) {
    rels.clear();
    if (!m_pDb)
        return Status::Missing;
    std::vector<uint32_t> keys;
    // A pattern that yields no keys makes every folder a candidate.
    if (!NgramKeys::PatternKeys(strPattern, keys)) {
        for (auto it = m_byPath.constBegin(); it != m_byPath.constEnd(); ++it)
            rels.append(it.key());
        return Status::Ok;
    }
    // The build's lists, intersected.
    std::vector<int64_t> ids, list, both;
    for (size_t k = 0; k < keys.size(); ++k) {
        // The first list fills ids and each later one is intersected with it. Both are rising, as
        // set_intersection needs, and the loop stops early once nothing is left.
        const Status status = ReadPosting(keys[k], k == 0 ? ids : list);
        if (status != Status::Ok)
            return status;
        if (k > 0) {
            both.clear();
            std::set_intersection(ids.begin(), ids.end(), list.begin(), list.end(),
                                  std::back_inserter(both));
            ids.swap(both);
        }
        if (ids.empty())
            break;
    }
    for (int64_t nId : ids) {
        // Ids of folders changed or gone since the build are no longer in the table.
        if (!m_delta.contains(nId)) {
            const auto it = m_byId.constFind(nId);
            if (it != m_byId.constEnd())
                rels.append(it.value());
        }
    }
    // Folders indexed since, and those whose text could not be read.
    for (auto it = m_delta.constBegin(); it != m_delta.constEnd(); ++it) {
        const std::vector<uint32_t>& docKeys = it.value();
        if (std::includes(docKeys.begin(), docKeys.end(), keys.begin(), keys.end()))
            rels.append(m_byId.value(it.key()));
    }
    // Unread folders have no keys anywhere, so they are always listed.
    for (auto it = m_byPath.constBegin(); it != m_byPath.constEnd(); ++it) {
        if (!it->bIndexed)
            rels.append(it.key());
    }
    return Status::Ok;
}

namespace {

// What a full build learnt of one folder.
struct DocInfo {
    int64_t nSize, nMtimeNs;
    bool bIndexed;
};

// What a full build collects before it writes: the folders in id order (a folder's id is its
// place + 1), what was read of each, and the posting lists of the lower and the upper half of
// the keys.
struct CollectedLists {
    std::vector<ContentFiles::Entry> entries;
    std::vector<DocInfo> docs;
    std::vector<std::unique_ptr<CPostingLists>> shards;
    // With two shards, each holds half the buckets and shard s starts at key s × nShardKeys.
    uint32_t nShardKeys = NgramKeys::kBuckets; // keys a shard holds
};

// Finds every folder with a text and collects its keys into out. False with strWhy when the
// scrapbook cannot be read, memory runs out or the build is stopped.
bool CollectLists(const QString& strRoot, const std::function<void(int, int)>& progress,
                  const std::atomic<bool>* pStop, CollectedLists& out, QString& strWhy) {
    auto fail = [&strWhy](const QString& strReason) {
        strWhy = strReason;
        return false;
    };
    auto stopped = [pStop] { return pStop && pStop->load(std::memory_order_relaxed); };
    if (progress)
        progress(0, 0);

    // The folders are read as the walk finds them; their ids follow the walk. Readers read
    // and collect keys ahead of the writers, which append them to the lists in id order: this
    // thread the lower half of the keys, a second one (with two processors or more) the upper
    // half. Readers never run more than a window ahead of the slower writer, which bounds the
    // memory; a slot is read in place by both writers.
    const unsigned nProcessors = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it is unknown; then one shard is used, and the clamp
    // below gives one reader.
    const int nShards = nProcessors >= 2 ? 2 : 1;
    out.nShardKeys = NgramKeys::kBuckets / uint32_t(nShards);
    const uint32_t nShardKeys = out.nShardKeys;
    constexpr int kWindow = 1024;
    std::vector<ContentFiles::Entry>& entries = out.entries; // found so far
    bool bScanned = false, bScanOk = false;
    // A ring of kWindow slots: document i is read into slot i % kWindow, and ready tells which
    // document a slot holds now.
    std::vector<FileKeys> pending(kWindow);
    std::vector<int> ready(kWindow, -1); // the document a slot holds, -1 none
    std::mutex mutex;
    std::condition_variable cond;
    // How many documents each writer has appended; the slower one limits the readers.
    int consumed[2] = {0, 0};
    int nNext = 0;
    bool bQuit = false;
    QString strFailed; // why a thread ended the build, empty while none did
    auto found = [&] { return static_cast<int>(entries.size()); };
    // A thread short of memory, or handed keys that do not add up, ends the build; the others
    // see bQuit.
    auto failBuild = [&](const QString& strReason) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (strFailed.isEmpty())
                strFailed = strReason;
            bQuit = true;
        }
        cond.notify_all();
    };
    auto outOfMemory = [&] { failBuild(QStringLiteral("out of memory")); };
    auto slowest = [&] { return nShards > 1 ? std::min(consumed[0], consumed[1]) : consumed[0]; };
    auto scan = [&] {
        std::vector<ContentFiles::Entry> batch;
        // Entries are moved in under the lock, since readers copy from the same vector. The result
        // is false once the build is to end.
        auto publish = [&] {
            bool bGoOn;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (ContentFiles::Entry& entry : batch)
                    entries.push_back(std::move(entry));
                bGoOn = !bQuit;
            }
            batch.clear();
            cond.notify_all();
            return bGoOn;
        };
        bool bOk = false;
        try {
            bOk = ContentFiles::Scan(strRoot, QString(), [&](ContentFiles::Entry&& entry) {
                batch.push_back(std::move(entry));
                // Entries are handed to the readers in batches of 64.
                return batch.size() < 64 || publish();
            });
            publish();
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            bScanned = true;
            bScanOk = bOk;
        }
        cond.notify_all();
    };
    auto read = [&] {
        ReadState state;
        FileKeys file;
        ContentFiles::Entry entry;
        for (;;) {
            int i;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cond.wait(lock, [&] {
                    // A reader waits until a found document is free and inside the window, or
                    // until the walk ended with none left. Example: document 1500 goes to slot 476
                    // only once both writers passed document 476, that is, once slowest() is at
                    // least 477.
                    return bQuit || (bScanned && nNext >= found()) ||
                           (nNext < found() && nNext < slowest() + kWindow);
                });
                if (bQuit || nNext >= found())
                    return;
                i = nNext++;
                // Copied under the lock, because the walk may grow entries and move its elements
                // in the meantime.
                entry = entries[size_t(i)];
            }
            try {
                ReadKeys(AbsoluteFolder(strRoot, entry.strRel), state, file, false);
            } catch (const std::bad_alloc&) {
                outOfMemory();
                return;
            }
            // An unread folder is recorded with the size and mtime the walk saw.
            if (!file.bIndexed) {
                file.nSize = entry.nSize;
                file.nMtimeNs = entry.nMtimeNs;
            }
            std::lock_guard<std::mutex> lock(mutex);
            // The swap hands the filled struct to the slot and takes the slot's old struct for the
            // next read.
            std::swap(pending[size_t(i % kWindow)], file);
            ready[size_t(i % kWindow)] = i;
            cond.notify_all();
        }
    };
    std::vector<std::unique_ptr<CPostingLists>>& shards = out.shards;
    shards.resize(size_t(nShards));
    // The next document of one writer: false when there is none (the walk ended before it)
    // or the build ends first.
    auto take = [&](int i) {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [&] {
            // Done when the slot holds document i, or when the walk ended before reaching it.
            return bQuit || ready[size_t(i % kWindow)] == i || (bScanned && i >= found());
        });
        return !bQuit && ready[size_t(i % kWindow)] == i;
    };
    auto done = [&](int nShard) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++consumed[nShard];
        }
        cond.notify_all();
    };
    // False when the reader's keys do not add up (the build then ends with the reason).
    auto append = [&](int nShard, int i) {
        const FileKeys& file = pending[size_t(i % kWindow)];
        if (file.nSplit > file.keys.size() || (!file.bIndexed && !file.keys.empty())) {
            failBuild(QStringLiteral("keys of a folder do not add up"));
            return false;
        }
        // Shard 0 takes the keys before nSplit, or all keys when it is alone; shard 1 takes the
        // rest. The id is the document's place + 1, so each writer's ids rise as
        // CPostingLists::Add needs.
        const size_t nBegin = nShard == 0 ? 0 : file.nSplit;
        const size_t nEnd = nShard == 0 && nShards > 1 ? file.nSplit : file.keys.size();
        shards[size_t(nShard)]->Add(file.keys.data() + nBegin, nEnd - nBegin,
                                    static_cast<uint32_t>(i + 1));
        return true;
    };
    try {
        for (int nShard = 0; nShard < nShards; ++nShard)
            shards[size_t(nShard)] =
                std::make_unique<CPostingLists>(nShardKeys, nShardKeys * uint32_t(nShard));
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("out of memory"));
    }
    std::vector<std::thread> threads;
    threads.emplace_back(scan);
    // One to four readers, whatever the processor count.
    const int nReaders = static_cast<int>(std::clamp(nProcessors, 1u, 4u));
    for (int t = 0; t < nReaders; ++t)
        threads.emplace_back(read);
    if (nShards > 1) {
        threads.emplace_back([&] {
            try {
                for (int i = 0; take(i) && append(1, i); ++i)
                    done(1);
                shards[1]->Finish();
            } catch (const std::bad_alloc&) {
                outOfMemory();
            }
        });
    }
    // Setting bQuit wakes every waiting thread so that each returns; then all of them are joined.
    auto joinAll = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bQuit = true;
        }
        cond.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    };

    std::vector<DocInfo>& docs = out.docs;
    try {
        for (int i = 0; take(i); ++i) {
            const FileKeys& file = pending[size_t(i % kWindow)];
            // Only this writer fills docs, in id order, so docs[i] goes with entries[i].
            docs.push_back({file.nSize, file.nMtimeNs, file.bIndexed});
            if (!append(0, i))
                break;
            done(0);
            // Every 256 documents, a stop request and the progress are checked.
            if ((i & 255) == 255) {
                if (stopped()) {
                    joinAll();
                    return fail(QStringLiteral("stopped"));
                }
                int nKnown = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    nKnown = bScanned ? found() : 0;
                }
                // Shown once the walk is over: the total is not known before.
                if (progress && nKnown > 0)
                    progress(i + 1, nKnown);
            }
        }
        shards[0]->Finish();
        // The other writer finishes its half (joinAll waits for its Finish).
        std::unique_lock<std::mutex> lock(mutex);
        // Shard 1 may still be behind: this waits until it has consumed every document, or until
        // the build ends.
        cond.wait(lock, [&] { return bQuit || (bScanned && slowest() >= found()); });
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    joinAll();
    if (!strFailed.isEmpty())
        return fail(strFailed);
    if (!bScanOk)
        return fail(QStringLiteral("scrapbook folder cannot be read"));
    // Writer 0 stopped before the last document, so the lists are incomplete.
    if (docs.size() != entries.size())
        return fail(QStringLiteral("stopped"));
    return true;
}

// Writes the collected lists into a new index file beside strDbPath and puts it in the old
// one's place once it is whole on disk. False with strWhy on any failure (nothing half-made is
// left).
bool WriteIndexFile(const QString& strDbPath, const QString& strRoot, const CollectedLists& lists,
                    const std::atomic<bool>* pStop, QString& strWhy) {
    auto fail = [&strWhy](const QString& strReason) {
        strWhy = strReason;
        return false;
    };
    auto stopped = [pStop] { return pStop && pStop->load(std::memory_order_relaxed); };
    const std::vector<ContentFiles::Entry>& entries = lists.entries;
    const std::vector<DocInfo>& docs = lists.docs;
    const std::vector<std::unique_ptr<CPostingLists>>& shards = lists.shards;
    const uint32_t nShardKeys = lists.nShardKeys;
    const int nTotal = static_cast<int>(entries.size());
    // Named after this process, so that RemoveStale can tell a running build's file from one left
    // by a process that died.
    const QString strTemp = strDbPath + QStringLiteral(".build-%1").arg(::getpid());
    QDir().mkpath(QFileInfo(strDbPath).absolutePath());
    // A leftover from an earlier run under the same process id is dropped before SQLite opens the
    // name.
    QFile::remove(strTemp);
    sqlite3* pDb = nullptr;
    int nCode =
        sqlite3_open_v2(QFile::encodeName(strTemp).constData(), &pDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Closes and deletes the half-made file and its journal, then returns false with the step's
    // name and SQLite's message.
    auto dbFail = [&](const char* pWhat) {
        const QString strWhy = QString::fromLatin1(pWhat) + QStringLiteral(": ") +
                               QString::fromUtf8(pDb ? sqlite3_errmsg(pDb) : sqlite3_errstr(nCode));
        sqlite3_close(pDb);
        QFile::remove(strTemp);
        QFile::remove(strTemp + QStringLiteral("-journal"));
        return fail(strWhy);
    };
    if (nCode != SQLITE_OK)
        return dbFail("open");
    // A half-written file is thrown away, never renamed into place: no journal is needed.
    if (!Exec(pDb, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=8192;") ||
        !Exec(pDb, kSchema) ||
        !Exec(pDb,
              (QByteArrayLiteral("PRAGMA application_id=") + QByteArray::number(kApplicationId) +
               QByteArrayLiteral("; PRAGMA user_version=") + QByteArray::number(kFormatVersion))
                  .constData()) ||
        !Exec(pDb, "BEGIN"))
        return dbFail("schema");
    {
        // next_id is nTotal + 1 and built is nTotal, so Sync's ids start past the build's, and
        // LoadDocs knows which ids need delta rows.
        CStatement meta(pDb, "INSERT INTO meta(key, value) VALUES(?, ?)");
        const QByteArray root = Utf8(strRoot);
        sqlite3_bind_text(*meta, 1, "root", -1, SQLITE_STATIC);
        sqlite3_bind_text(*meta, 2, root.constData(), int(root.size()), SQLITE_STATIC);
        bool bOk = meta.Ok() && meta.Step() == SQLITE_DONE;
        meta.Reset();
        sqlite3_bind_text(*meta, 1, "next_id", -1, SQLITE_STATIC);
        sqlite3_bind_int64(*meta, 2, nTotal + 1);
        bOk = bOk && meta.Step() == SQLITE_DONE;
        meta.Reset();
        sqlite3_bind_text(*meta, 1, "built", -1, SQLITE_STATIC);
        sqlite3_bind_int64(*meta, 2, nTotal);
        bOk = bOk && meta.Step() == SQLITE_DONE;
        meta.Reset();
        sqlite3_bind_text(*meta, 1, "sum", -1, SQLITE_STATIC);
        sqlite3_bind_int64(*meta, 2, MetaSum(root, nTotal));
        bOk = bOk && meta.Step() == SQLITE_DONE;
        if (!bOk)
            return dbFail("meta");
        CStatement doc(
            pDb, "INSERT INTO docs(id, path, size, mtime, indexed, sum) VALUES(?, ?, ?, ?, ?, ?)");
        if (!doc.Ok())
            return dbFail("docs");
        for (int i = 0; i < nTotal; ++i) {
            const QByteArray path = Utf8(entries[size_t(i)].strRel);
            // A folder's id is its place in entries + 1, the same ids the writers gave the posting
            // lists.
            sqlite3_bind_int64(*doc, 1, i + 1);
            sqlite3_bind_text(*doc, 2, path.constData(), int(path.size()), SQLITE_STATIC);
            sqlite3_bind_int64(*doc, 3, docs[size_t(i)].nSize);
            sqlite3_bind_int64(*doc, 4, docs[size_t(i)].nMtimeNs);
            sqlite3_bind_int(*doc, 5, docs[size_t(i)].bIndexed ? 1 : 0);
            sqlite3_bind_int64(*doc, 6,
                               DocSum(i + 1, path, docs[size_t(i)].nSize, docs[size_t(i)].nMtimeNs,
                                      docs[size_t(i)].bIndexed));
            if (doc.Step() != SQLITE_DONE)
                return dbFail("docs");
            doc.Reset();
        }
        CStatement part(pDb, "INSERT INTO parts(part, sum, data) VALUES(?, ?, ?)");
        if (!part.Ok())
            return dbFail("parts");
        // A second thread puts the next parts together (their lists gathered from the
        // segments, their checksums) while this one writes.
        constexpr uint32_t kAhead = 4;
        struct Part {
            std::vector<char> blob;
            int64_t nSum = 0;
        };
        // A ring of kAhead parts: the maker fills part p in slot p % kAhead.
        std::vector<Part> made(kAhead);
        uint32_t nMade = 0, nWritten = 0;
        bool bEnd = false;
        bool bNoMemory = false; // the maker could not put a part together
        std::mutex partMutex;
        std::condition_variable partCond;
        std::thread maker([&] {
            const size_t nHeader = 4 * (kPartBuckets + 1);
            for (uint32_t p = 0; p < kParts; ++p) {
                {
                    std::unique_lock<std::mutex> lock(partMutex);
                    // The maker never gets more than kAhead parts ahead. Example: with parts 0 and
                    // 1 written, parts up to 5 may be made; part 6 would overwrite slot 2 while
                    // part 2 is still unwritten.
                    partCond.wait(lock, [&] { return bEnd || nMade < nWritten + kAhead; });
                    if (bEnd)
                        return;
                }
                Part& part = made[p % kAhead];
                std::vector<char>& blob = part.blob;
                try {
                    blob.assign(nHeader, 0);
                    for (uint32_t s = 0; s < kPartBuckets; ++s) {
                        // Each slot's offset is the number of list bytes before it, counted from
                        // the header's end.
                        qToLittleEndian<uint32_t>(uint32_t(blob.size() - nHeader),
                                                  blob.data() + 4 * s);
                        const uint32_t nKey = (p << kPartBits) + s;
                        // Each key is read from the shard that holds it; AppendList subtracts the
                        // shard's first key.
                        shards[nKey / nShardKeys]->AppendList(nKey, blob);
                    }
                } catch (const std::bad_alloc&) {
                    std::lock_guard<std::mutex> lock(partMutex);
                    bNoMemory = true;
                    partCond.notify_all();
                    return;
                }
                // The last offset closes the last bucket.
                qToLittleEndian<uint32_t>(uint32_t(blob.size() - nHeader),
                                          blob.data() + 4 * kPartBuckets);
                part.nSum = Checksum(blob.data(), blob.size());
                std::lock_guard<std::mutex> lock(partMutex);
                ++nMade;
                partCond.notify_all();
            }
        });
        // Every way out of the loop ends the maker first.
        struct Joiner {
            // Sets bEnd and joins the maker on every return from this block, including the dbFail
            // returns, so that no thread reads the shards or slots after the function ends.
            std::function<void()> end;
            ~Joiner() { end(); }
        } joiner{[&] {
            {
                std::lock_guard<std::mutex> lock(partMutex);
                bEnd = true;
            }
            partCond.notify_all();
            if (maker.joinable())
                maker.join();
        }};
        for (uint32_t p = 0; p < kParts; ++p) {
            bool bMade;
            {
                std::unique_lock<std::mutex> lock(partMutex);
                // Waits for part p, or for the maker to give up for lack of memory.
                partCond.wait(lock, [&] { return nMade > p || bNoMemory; });
                bMade = nMade > p;
            }
            if (!bMade)
                return dbFail("out of memory");
            const Part& current = made[p % kAhead];
            sqlite3_bind_int64(*part, 1, p);
            sqlite3_bind_int64(*part, 2, current.nSum);
            // SQLITE_STATIC: the maker leaves this slot alone until nWritten passes p, which
            // happens only after this step and its reset.
            sqlite3_bind_blob(*part, 3, current.blob.data(), int(current.blob.size()),
                              SQLITE_STATIC);
            if (part.Step() != SQLITE_DONE)
                return dbFail("parts");
            part.Reset();
            {
                std::lock_guard<std::mutex> lock(partMutex);
                ++nWritten;
            }
            partCond.notify_all();
            // A stop is checked after each part.
            if (stopped())
                return dbFail("stopped");
        }
    }
    if (!Exec(pDb, "COMMIT"))
        return dbFail("commit");
    if (sqlite3_close(pDb) != SQLITE_OK) {
        pDb = nullptr;
        return dbFail("close");
    }
    pDb = nullptr;
    // The file is whole on disk before it takes the old one's place.
    {
        QFile done(strTemp);
        // synchronous was off, so the file is forced to disk here, before the rename makes it the
        // index.
        if (!done.open(QIODevice::ReadWrite) || ::fsync(done.handle()) != 0)
            return dbFail("sync");
    }
    // The rename replaces strDbPath in one step, so an opener sees either the old file or the new
    // one whole.
    if (::rename(QFile::encodeName(strTemp).constData(),
                 QFile::encodeName(strDbPath).constData()) != 0)
        return dbFail("rename");
    return true;
}

} // namespace

// Builds the index of strRoot into strDbPath from scratch. On failure pError gets the reason and
// no file is renamed into place.
bool CTextIndex::Build(const QString& strDbPath, const QString& strRoot,
                       const std::function<void(int, int)>& progress,
                       const std::atomic<bool>* pStop, QString* pError) {
    CollectedLists lists;
    QString strWhy;
    if (!CollectLists(strRoot, progress, pStop, lists, strWhy) ||
        !WriteIndexFile(strDbPath, strRoot, lists, pStop, strWhy)) {
        if (pError)
            *pError = strWhy;
        return false;
    }
    const int nTotal = static_cast<int>(lists.entries.size());
    // The final progress reports every folder, even when the walk found fewer than 256 and no
    // progress was shown before.
    if (progress)
        progress(nTotal, nTotal);
    return true;
}
