#pragma once

#include "CContentWatch.h"
#include "CTextIndex.h"
#include "tasks/CTaskQueue.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

// The program's text index of the open scrapbook: opened when the root is set, checked against
// the disk before each search and after the program's own changes, built when missing, damaged
// or of another format. Everything that touches the index or the disk runs in the background,
// one step at a time on a worker of its own (the index file and the watches are never used by
// two threads at once); a build runs on another, so searches go on meanwhile. While there is no
// usable index the callers read every file themselves (the answer is none).
class CTextIndexService : public QObject {
    Q_OBJECT
public:
    using Answer = std::optional<QStringList>;

    explicit CTextIndexService(QObject* pParent = nullptr);
    // Stops a build in progress and waits for every step.
    ~CTextIndexService() override;

    // The scrapbook to index and where its index lives (the cache folder when empty). A build
    // of another root is stopped and its end is not reported as this root's.
    void SetRoot(const QString& strRoot, const QString& strDbPath = QString());
    const QString& GetRoot() const { return m_strRoot; }
    const QString& GetDbPath() const { return m_strDbPath; }

    // The folders (absolute paths) whose Content.txt may hold strPattern, after bringing the
    // index up to date, handed to done on this thread; none when the index cannot answer now
    // (being built, damaged, locked): then every folder must be read. The token cancels it:
    // done is then never called.
    CTaskToken RequestCandidates(const QString& strPattern, std::function<void(Answer)> done);
    // The same, waited for (tests and benchmarks; the interface uses RequestCandidates).
    Answer Candidates(const QString& strPattern);
    // Waits until every step asked for so far is done (tests).
    void WaitForIdle();

    bool IsBuilding() const { return m_bBuilding; }
    // The folders are watched: a search looks only at what was reported changed. Touched by
    // the worker once a root is set: settings only before that (tests).
    CContentWatch& Watch() { return m_watch; }
    // Starts a build now unless one runs.
    void StartBuild();

public slots:
    // The program changed the disk at or below strPath (a save, import, rename, move, delete).
    void FolderChanged(const QString& strPath);

signals:
    void buildProgress(int nDone, int nTotal);
    // A build ended; the index is in use when bOk.
    void buildFinished(bool bOk);

private:
    // What a look-up on the worker found, and what it asks the owner to do.
    struct Lookup {
        Answer paths;
        bool bNeedsBuild = false;
    };
    // On the worker.
    Lookup Look(const QString& strPattern, bool bBuilding);
    bool EnsureOpen(bool bBuilding, bool& bNeedsBuild);
    // Brings the index up to date before a search: only the reported folders when every
    // folder is watched, all of them otherwise.
    CTextIndex::Status Check();
    // On the owner's thread.
    void Apply(const Lookup& lookup);
    void OnBuildDone(bool bOk);
    // Below the root, "" the root itself; none outside it.
    std::optional<QString> RelativePath(const QString& strPath) const;

    // The owner's.
    QString m_strRoot;
    QString m_strDbPath;
    bool m_bBuilding = false;
    // A build that failed (a full disk) is not tried again at every search.
    bool m_bFailedOnce = false;
    CTaskToken m_build;
    // The worker's: the root and file it has open.
    QString m_strWorkRoot;
    QString m_strWorkDb;
    CTextIndex m_index;
    CContentWatch m_watch;
    // Last, so that they stop before what their tasks use goes.
    CTaskQueue m_builder;
    CTaskQueue m_worker;
};
