/*
 * Keeps the text index of one scrapbook root and answers searches from it. All index and disk work
 * runs as single steps on the worker queue, and builds run on the low-priority builder queue. The
 * owner's thread alone uses m_strRoot, m_strDbPath, m_bBuilding and m_bFailedOnce, while worker
 * steps alone use m_strWorkRoot, m_strWorkDb, m_index and m_watch. Each worker step returns a
 * Lookup, and Apply acts on it on the owner's thread, starting a build when asked. Until SetRoot's
 * step has set m_strWorkRoot, EnsureOpen fails and every answer is none.
 */
#include "CTextIndexService.h"

#include "store/CStoreEvents.h"

#include <QDir>

CTextIndexService::CTextIndexService(QObject* pParent)
    : QObject(pParent), m_builder(1, QThread::LowPriority), m_worker(1) {
    connect(&CStoreEvents::Instance(), &CStoreEvents::folderChanged, this,
            &CTextIndexService::FolderChanged);
}

CTextIndexService::~CTextIndexService() {
    m_builder.CancelAll();
    m_worker.CancelAll();
}

void CTextIndexService::SetRoot(const QString& strRoot, const QString& strDbPath) {
    // Nothing of the old root is reported any more; its build stops at its next check.
    m_worker.CancelAll();
    // A cancelled build never reaches OnBuildDone, so its end is reported here as a failure to
    // clear m_bBuilding for listeners.
    m_builder.CancelAll();
    if (m_bBuilding) {
        m_bBuilding = false;
        emit buildFinished(false);
    }
    m_strRoot = QDir::cleanPath(strRoot);
    m_strDbPath = strDbPath.isEmpty() ? CTextIndex::DefaultPath(m_strRoot) : strDbPath;
    // A new root gets another build attempt even after a failed one.
    m_bFailedOnce = false;
    // The worker gets copies, since the owner may change m_strRoot again before the step runs.
    const QString strNewRoot = m_strRoot;
    const QString strNewDb = m_strDbPath;
    m_worker.Run<Lookup>(
        [this, strNewRoot, strNewDb](const CTaskToken&) {
            m_index.Close();
            m_strWorkRoot = strNewRoot;
            m_strWorkDb = strNewDb;
            m_watch.SetRoot(strNewRoot);
            CTextIndex::RemoveStale(strNewDb);
            Lookup lookup;
            // No build runs here (both queues were just cancelled), so a missing, damaged or
            // foreign file makes Apply start one.
            EnsureOpen(false, lookup.bNeedsBuild);
            return lookup;
        },
        [this](Lookup lookup) { Apply(lookup); });
}

bool CTextIndexService::EnsureOpen(bool bBuilding, bool& bNeedsBuild) {
    // An index in use stays in use while a new one is built beside it.
    if (m_index.IsOpen())
        return true;
    // While a build runs, a closed index stays closed, and the answer is none until OnBuildDone
    // opens the new file.
    if (m_strWorkRoot.isEmpty() || bBuilding)
        return false;
    const CTextIndex::Status status = m_index.Open(m_strWorkDb, m_strWorkRoot);
    // After every open attempt the watch's reports are dropped, so the first Check syncs all
    // folders.
    m_watch.Invalidate();
    if (status == CTextIndex::Status::Ok)
        return true;
    // A locked file may be free again at the next search; anything else needs a new file.
    if (status != CTextIndex::Status::Busy)
        bNeedsBuild = true;
    return false;
}

void CTextIndexService::Apply(const Lookup& lookup) {
    if (lookup.bNeedsBuild)
        StartBuild();
}

void CTextIndexService::StartBuild() {
    // m_bBuilding keeps a second build from starting, and m_bFailedOnce keeps a failed one from
    // being retried at every search.
    if (m_strRoot.isEmpty() || m_bBuilding || m_bFailedOnce)
        return;
    m_bBuilding = true;
    const QString strRoot = m_strRoot;
    const QString strDbPath = m_strDbPath;
    // token.Progress carries the counts to the third function, which emits buildProgress on the
    // owner's thread. The failure reason is not asked for (nullptr).
    m_build = m_builder.Run<bool>(
        [strRoot, strDbPath](const CTaskToken& token) {
            return CTextIndex::Build(
                strDbPath, strRoot,
                [token](int nDone, int nTotal) { token.Progress(nDone, nTotal); },
                token.CancelFlag(), nullptr);
        },
        [this](bool bOk) { OnBuildDone(bOk); },
        [this](int nDone, int nTotal) { emit buildProgress(nDone, nTotal); });
}

void CTextIndexService::OnBuildDone(bool bOk) {
    // Only this root's build gets here: a stopped one's end is dropped.
    m_worker.Run<bool>(
        [this, bOk](const CTaskToken&) {
            m_index.Close();
            m_watch.Invalidate();
            // The old file's handle is closed first, so the path is reopened on the file the build
            // renamed over it. A failed build leaves the index closed.
            return bOk && m_index.Open(m_strWorkDb, m_strWorkRoot) == CTextIndex::Status::Ok;
        },
        [this](bool bOpen) {
            m_bBuilding = false;
            // A build that failed (a full disk) is not tried again at every search; the next
            // start of the program or a new root tries again.
            m_bFailedOnce = !bOpen;
            emit buildFinished(bOpen);
        });
}

std::optional<QString> CTextIndexService::RelativePath(const QString& strPath) const {
    const QString strClean = QDir::cleanPath(strPath);
    if (strClean == m_strRoot)
        return QString();
    // The separator keeps a sibling out: with root "/s/book", "/s/book/x/y" gives "x/y" but
    // "/s/bookish" gives none.
    if (strClean.startsWith(m_strRoot + u'/'))
        return strClean.mid(m_strRoot.size() + 1);
    return std::nullopt;
}

CTextIndexService::Lookup CTextIndexService::Look(const QString& strPattern, bool bBuilding) {
    Lookup lookup;
    if (!EnsureOpen(bBuilding, lookup.bNeedsBuild))
        return lookup;
    CTextIndex::Status status = Check();
    if (status == CTextIndex::Status::Ok) {
        QStringList rels;
        status = m_index.Candidates(strPattern, rels);
        if (status == CTextIndex::Status::Ok) {
            // A good answer is returned even when Sync advised a rebuild; the build is asked for
            // alongside it.
            lookup.bNeedsBuild = m_index.IsRebuildAdvised();
            QStringList paths;
            paths.reserve(rels.size());
            for (const QString& strRel : std::as_const(rels))
                paths.append(strRel.isEmpty() ? m_strWorkRoot : m_strWorkRoot + u'/' + strRel);
            lookup.paths = std::move(paths);
            return lookup;
        }
    }
    // Busy keeps the index open for the next try; any other failure closes it and asks for a
    // build, and the answer is none.
    if (status != CTextIndex::Status::Busy) {
        m_index.Close();
        lookup.bNeedsBuild = true;
    }
    return lookup;
}

CTaskToken CTextIndexService::RequestCandidates(const QString& strPattern,
                                                std::function<void(Answer)> done) {
    // The flag is read here and passed in, because the worker must not read the owner's fields.
    const bool bBuilding = m_bBuilding;
    return m_worker.Run<Lookup>(
        [this, strPattern, bBuilding](const CTaskToken& token) {
            // A search given up before its turn costs nothing.
            return token.IsCancelled() ? Lookup{} : Look(strPattern, bBuilding);
        },
        [this, done = std::move(done)](Lookup lookup) {
            Apply(lookup);
            if (done)
                done(std::move(lookup.paths));
        });
}

CTextIndexService::Answer CTextIndexService::Candidates(const QString& strPattern) {
    const bool bBuilding = m_bBuilding;
    // Blocks the caller until the worker has run every step queued before this one and this one.
    const Lookup lookup = m_worker.RunAndWait<Lookup>(
        [this, strPattern, bBuilding] { return Look(strPattern, bBuilding); });
    Apply(lookup);
    return lookup.paths;
}

void CTextIndexService::WaitForIdle() {
    m_worker.RunAndWait<bool>([] { return true; });
}

CTextIndex::Status CTextIndexService::Check() {
    // A few folders are checked at once; beyond that a full check costs about the same.
    constexpr qsizetype kMostFolders = 256;
    if (m_watch.IsComplete()) {
        const std::optional<QStringList> changed = m_watch.TakeChanges();
        // Only reports that are complete, known and name at most 256 folders are synced alone;
        // otherwise all folders are synced.
        if (changed && changed->size() <= kMostFolders) {
            const CTextIndex::Status status = m_index.Sync(*changed, &m_watch);
            // What the reports named is not in the index: the next check looks at all.
            if (status != CTextIndex::Status::Ok)
                m_watch.Invalidate();
            return status;
        }
    }
    m_watch.BeginFull();
    const CTextIndex::Status status = m_index.Sync(QString(), &m_watch);
    // EndFull is called only after a full Sync succeeded.
    if (status == CTextIndex::Status::Ok)
        m_watch.EndFull();
    return status;
}

void CTextIndexService::FolderChanged(const QString& strPath) {
    const std::optional<QString> rel = RelativePath(strPath);
    if (!rel)
        return;
    const QString strRel = *rel;
    m_worker.Run<Lookup>(
        [this, strRel](const CTaskToken&) {
            Lookup lookup;
            // With no open index there is nothing to update; the full Sync after the next open
            // covers this change.
            if (!m_index.IsOpen())
                return lookup;
            const CTextIndex::Status status = m_index.Sync(strRel, &m_watch);
            if (status != CTextIndex::Status::Ok)
                m_watch.Invalidate();
            // Only a Broken file is closed and rebuilt here; after other failures the index stays
            // open and the next search syncs everything.
            if (status == CTextIndex::Status::Broken) {
                m_index.Close();
                lookup.bNeedsBuild = true;
            }
            return lookup;
        },
        [this](Lookup lookup) { Apply(lookup); });
}
