#pragma once

#include "store/TextSearch.h"

#include "tasks/CTaskQueue.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// One occurrence of the search text in a folder's Content.txt.
struct SearchHit {
    int nFolder = 0;     // index into the folders searched
    int nOrdinal = 0;    // the how-manyth occurrence in that text (from 0)
    QString strLine;     // the line around it (cut to a readable length)
    int nLineStart = 0;  // where the occurrence starts in strLine
    int nLineLength = 0; // and how long it is there
};

// Lists every occurrence of a text in the Content.txt of folders, in the given order, on a
// thread of its own. Hits arrive in batches on the receiver's thread while it runs; Stop ends
// it early. At most kMaxHits are listed: a search for a single common character must not eat
// the memory.
class CHitCollector : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxHits = 100000;
    // Characters shown on each side of an occurrence at most.
    static constexpr int kContext = 60;

    explicit CHitCollector(QObject* pParent = nullptr);
    // Stops the run and waits for its thread.
    ~CHitCollector() override;

    void Start(const QStringList& folders, const QString& strPattern, bool bMatchCase);
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    const QStringList& Folders() const { return m_folders; }

    // The hits of one text, in order (the worker's own step; also for tests).
    static void CollectHits(QStringView text, const CTextMatcher& matcher, int nFolder,
                            QVector<SearchHit>& hits, int nMax);

signals:
    void hitsFound(const QVector<SearchHit>& hits);
    // The end: every folder was read (bComplete), or it was stopped or hit the limit.
    void finished(bool bComplete, int nHits);

private:
    QStringList m_folders;
    bool m_bRunning = false;
    int m_nHits = 0; // handed out by this run
    CTaskToken m_run;
    CTaskQueue m_queue{1};
};

Q_DECLARE_METATYPE(SearchHit)
