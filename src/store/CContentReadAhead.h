#pragma once

#include "TextSearch.h"

#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Tests the Content.txt of a list of folders on worker threads ahead of a caller that asks for
// the results in list order. The caller gets every answer exactly as TestContentFile gives it,
// whether a worker or the caller itself did the work; the order of the answers is the caller's.
class CContentReadAhead {
public:
    CContentReadAhead(const CTextMatcher& matcher, QStringList folders, int nThreads);
    // Stops the workers (each finishes the file it is reading) and waits for them.
    ~CContentReadAhead();
    CContentReadAhead(const CContentReadAhead&) = delete;
    CContentReadAhead& operator=(const CContentReadAhead&) = delete;

    int Count() const { return static_cast<int>(m_folders.size()); }
    // 1 a match, 0 none, -1 unreadable: waits while a worker is at it, tests it here when no
    // worker has started on it yet.
    int Result(int nIndex);
    // Threads worth starting on this machine.
    static int DefaultThreads();

private:
    enum : int { STATE_PENDING = -3, STATE_BUSY = -2 };
    void Work();

    const CTextMatcher m_matcher;
    const QStringList m_folders;
    std::unique_ptr<std::atomic<int>[]> m_states;
    std::atomic<int> m_nNext{0};
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_threads;
};
