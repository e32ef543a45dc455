#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Tells which node folders of a scrapbook may have changed since the last check of the text
// index, so that a check need not look at every Content.txt when nothing was touched. Every
// node folder is watched (inotify) before a full check looks at it; a change made after that
// is queued by the kernel and named by TakeChanges. Whenever the watches cannot vouch for
// everything (a watch refused at the system's limit, a queue overflow, a folder moved, a file
// system that does not report every change, a part of the tree on another device) the answer
// is "everything": the caller checks the whole tree as it would without a watch.
class CContentWatch {
public:
    CContentWatch();
    ~CContentWatch();
    CContentWatch(const CContentWatch&) = delete;
    CContentWatch& operator=(const CContentWatch&) = delete;

    // The scrapbook to watch; every watch of another one is dropped.
    void SetRoot(const QString& strRoot);
    // The next check must look at everything (the index was opened, built or damaged).
    void Invalidate() { m_bComplete = false; }
    // Every folder is watched since the last full check, which found the index current.
    bool IsComplete() const { return m_bComplete; }

    // A full check starts: folders are watched as the check reaches them.
    void BeginFull();
    // The full check ended well: from now on only reported folders need a look, unless
    // something could not be watched.
    void EndFull();

    // Called by the check before it looks at a node folder (root-relative, "" the root).
    void Watch(const QByteArray& rel);
    // The Content.txt of this folder may change without a report (a link, or a file with
    // other names): it is checked every time.
    void CheckAlways(const QByteArray& rel);
    // A part of the tree cannot be watched: every check looks at everything.
    void SetIncomplete() { m_bFailed = true; }

    // The folders to check now (root-relative), and the reports taken from the queue; none
    // when everything must be checked.
    std::optional<QStringList> TakeChanges();

    // Stands for the system's limit of watches (tests); 0: only the system's.
    void SetMaxWatches(int nMax) { m_nMaxWatches = nMax; }

private:
    void Stop();
    bool ReadQueue(QSet<QByteArray>& folders);

    int m_fd = -1;
    QByteArray m_root; // encoded, without a trailing '/'
    bool m_bSupported = false;
    bool m_bComplete = false;
    bool m_bFailed = false; // during a full check: something was not watched
    bool m_bGaveUp = false; // the system refused watches: none are made again for this root
    int m_nMaxWatches = 0;
    int m_nShare = -1; // of the system's limit; -1: unknown
    struct Watched {
        QByteArray rel;
        unsigned nPass; // the full check that last watched it
    };
    QHash<int, Watched> m_byWd;
    unsigned m_nPass = 0;
    QSet<QByteArray> m_always;
};
