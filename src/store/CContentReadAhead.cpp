/*
 * Runs TestContentFile over the folder list on a few worker threads, ahead of a caller that asks
 * Result for the answers. Each folder has an atomic state that goes from pending to busy to the
 * answer. Only whoever wins the pending-to-busy exchange tests that folder, so each file is read
 * once. A shared next index hands folders to the workers.
 */
#include "CContentReadAhead.h"

#include <algorithm>

CContentReadAhead::CContentReadAhead(const CTextMatcher& matcher, QStringList folders, int nThreads)
    : m_matcher(matcher), m_folders(std::move(folders)),
      m_states(new std::atomic<int>[static_cast<size_t>(m_folders.size())]) {
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        m_states[static_cast<size_t>(i)].store(STATE_PENDING, std::memory_order_relaxed);
    nThreads = std::min<int>(nThreads, static_cast<int>(m_folders.size()));
    for (int i = 0; i < nThreads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

CContentReadAhead::~CContentReadAhead() {
    m_bStop.store(true);
    for (std::thread& thread : m_threads)
        thread.join();
}

int CContentReadAhead::DefaultThreads() {
    const unsigned int nCores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(nCores, 1u, 4u));
}

void CContentReadAhead::Work() {
    const int nCount = Count();
    while (!m_bStop.load(std::memory_order_relaxed)) {
        const int i = m_nNext.fetch_add(1);
        if (i >= nCount)
            return;
        int nExpected = STATE_PENDING;
        std::atomic<int>& state = m_states[static_cast<size_t>(i)];
        if (state.compare_exchange_strong(nExpected, STATE_BUSY))
            state.store(m_matcher.TestContentFile(m_folders.at(i)));
    }
}

int CContentReadAhead::Result(int nIndex) {
    std::atomic<int>& state = m_states[static_cast<size_t>(nIndex)];
    // The workers need not start behind the caller.
    int nNext = m_nNext.load();
    // Raises m_nNext to nIndex + 1 unless it is already past that. For example, with next at 3,
    // asking 7 sets it to 8. Workers then skip 3 to 7, which stay pending for the caller to test
    // itself.
    while (nNext <= nIndex && !m_nNext.compare_exchange_weak(nNext, nIndex + 1)) {
    }
    int nState = STATE_PENDING;
    if (state.compare_exchange_strong(nState, STATE_BUSY)) {
        const int nResult = m_matcher.TestContentFile(m_folders.at(nIndex));
        state.store(nResult);
        return nResult;
    }
    // A worker is reading this one: a single file, so waiting is short.
    while ((nState = state.load()) == STATE_BUSY)
        std::this_thread::yield();
    return nState;
}
