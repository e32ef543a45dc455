#pragma once

#include "CContentWatch.h"
#include "CTextIndex.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// The program's text index of the open scrapbook: opened when the root is set, checked against
// the disk before each search and after the program's own changes, built on a thread of its
// own when missing, damaged or of another format. While there is no usable index the callers
// read every file themselves (Candidates gives nothing).
class CTextIndexService : public QObject {
    Q_OBJECT
public:
    explicit CTextIndexService(QObject* pParent = nullptr);
    // Stops a build in progress and waits for it.
    ~CTextIndexService() override;

    // The scrapbook to index and where its index lives (the cache folder when empty).
    void SetRoot(const QString& strRoot, const QString& strDbPath = QString());
    const QString& GetRoot() const { return m_strRoot; }
    const QString& GetDbPath() const { return m_strDbPath; }

    // The folders (absolute paths) whose Content.txt may hold strPattern, after bringing the
    // index up to date; none when the index cannot answer now (being built, damaged, locked):
    // then every folder must be read.
    std::optional<QStringList> Candidates(const QString& strPattern);

    bool IsBuilding() const { return m_buildThread.joinable(); }
    // The folders are watched: a search looks only at what was reported changed.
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
    bool EnsureOpen();
    // Brings the index up to date before a search: only the reported folders when every
    // folder is watched, all of them otherwise.
    CTextIndex::Status Check();
    void OnBuildDone(bool bOk);
    // Below the root, "" the root itself; none outside it.
    std::optional<QString> RelativePath(const QString& strPath) const;

    QString m_strRoot;
    QString m_strDbPath;
    CTextIndex m_index;
    CContentWatch m_watch;
    std::thread m_buildThread;
    std::atomic<bool> m_bStop{false};
    // The index answers only for a root that has been opened or built.
    bool m_bFailedOnce = false;
};
