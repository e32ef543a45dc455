#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>

class QSocketNotifier;

// Watches folders and files for changes made by other programs and reports them once a burst
// has settled, so that one save or one sync run is one report. What the system cannot watch
// (its watch limit reached) stays unwatched without a word: the caller then sees no change there,
// as before anything was watched.
class CFolderWatcher : public QObject {
    Q_OBJECT
public:
    // The quiet time after the last change before it is reported, and the longest a steady
    // stream of changes delays the report.
    static constexpr int kSettleMs = 300;
    static constexpr int kLongestWaitMs = 900;

    explicit CFolderWatcher(QObject* pParent = nullptr);
    ~CFolderWatcher() override;

    // The watched set becomes exactly these paths (folders or files that exist).
    void SetPaths(const QStringList& paths);
    // Paths added to what is watched (the rest stays).
    void AddPaths(const QStringList& paths);
    QStringList Paths() const;
    int Count() const;
    // Some path could not be watched the last time one was added.
    bool IsLimited() const { return m_bLimited; }
    // Stands for the system's limit (tests); 0: only the system's.
    void SetMaxPaths(int nMax) { m_nMaxPaths = nMax; }
    void SetSettleTime(int nMilliseconds) { m_nSettleMs = nMilliseconds; }
    // Changes seen but not reported yet.
    bool IsPending() const { return !m_pending.isEmpty(); }
    // Reports what is pending now instead of after the settle time.
    void Flush();

signals:
    // Paths (as they were given) that changed or vanished, each once.
    void changed(const QStringList& paths);

private:
    void OnChange(const QString& strPath);
    void OnSettled();

    void OnReadable();
    // Forgets the path; its watch goes when no other path shares it (one folder, two names).
    void Forget(const QString& strPath);

    // The system's change notices, straight: a set of twenty thousand folders is kept in hash
    // tables, where a general-purpose watcher looks each path up in a list. Made when there is
    // something to watch, and only while the system gives a watch instance: without one the
    // watcher would poll every path, which costs far more than it saves.
    int m_nFd = -1;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    QHash<QString, int> m_watchOf;
    QMultiHash<int, QString> m_pathsOf;
    QTimer m_settle;
    QElapsedTimer m_sinceFirst;
    QSet<QString> m_pending;
    QStringList m_pendingOrder;
    int m_nSettleMs = kSettleMs;
    int m_nMaxPaths = 0;
    bool m_bLimited = false;
};
