/*
 * Runs queued closures on up to m_nMaxThreads worker threads and carries their results back. Start
 * appends a job under m_mutex and either makes a worker or wakes a waiting one; Work loops taking
 * jobs until m_bQuit is set and the queue is empty. Deliver puts a closure in m_outbox under
 * m_outMutex and posts one queued DrainOutbox call per batch. That call runs each closure on the
 * owner's thread unless its token was cancelled. m_started keeps weak references to started tokens
 * so that CancelAll can flag them.
 */
#include "CTaskQueue.h"

#include <QMetaObject>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

CTaskQueue::CTaskQueue(int nThreads, QThread::Priority priority, QObject* pParent)
    : QObject(pParent), m_nMaxThreads(std::max(1, nThreads)), m_priority(priority) {}

CTaskQueue::~CTaskQueue() {
    // Cancelling first makes the results of queued work drop at delivery; the workers still run
    // every queued job before they end.
    CancelAll();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CTaskQueue::Start(std::function<void()> run) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back(std::move(run));
    // Example: with two threads allowed and both busy, a third job only notifies and waits in
    // m_jobs until one of them loops back.
    if (m_nIdle == 0 && int(m_threads.size()) < m_nMaxThreads)
        m_threads.emplace_back([this] { Work(); });
    else
        m_wake.notify_one();
}

void CTaskQueue::Work() {
    if (m_priority == QThread::LowPriority || m_priority == QThread::LowestPriority ||
        m_priority == QThread::IdlePriority) {
        // A nice value of this thread alone (Linux gives each thread its own).
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                      m_priority == QThread::LowPriority ? 10 : 19);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // m_nIdle counts workers blocked in the wait; Start reads it under the same lock.
        ++m_nIdle;
        m_wake.wait(lock, [this] { return m_bQuit || !m_jobs.empty(); });
        --m_nIdle;
        // Work already queued is done before the end: a caller may wait for it.
        if (m_jobs.empty())
            return;
        std::function<void()> run = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked while the job runs, so Start and the other workers are not held up.
        lock.unlock();
        run();
        // The closure and what it captured are destroyed before the lock is taken again.
        run = nullptr;
        lock.lock();
    }
}

void CTaskQueue::SetProgress(const CTaskToken& token, std::function<void(int, int)> progress) {
    // Forget tokens of tasks that ended.
    m_started.erase(std::remove_if(m_started.begin(), m_started.end(),
                                   [](const auto& p) { return p.expired(); }),
                    m_started.end());
    m_started.push_back(token.m_pState);
    if (!progress)
        return;
    const std::weak_ptr<CTaskToken::State> weak = token.m_pState;
    // A weak reference: a shared one stored inside the state's own progress function would keep
    // the state alive through itself.
    token.m_pState->progress = [this, weak, progress = std::move(progress)](int nDone, int nTotal) {
        const std::shared_ptr<CTaskToken::State> pState = weak.lock();
        if (!pState)
            return;
        CTaskToken token;
        token.m_pState = pState;
        Deliver(token, [progress, nDone, nTotal] { progress(nDone, nTotal); });
    };
}

void CTaskQueue::Deliver(const CTaskToken& token, std::function<void()> then) {
    bool bPost = false;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        m_outbox.push_back([token, then = std::move(then)] {
            if (!token.IsCancelled())
                then();
        });
        // Only the first Deliver since the last drain posts DrainOutbox; later ones join the same
        // batch.
        bPost = !m_bDrainPosted;
        m_bDrainPosted = true;
    }
    if (bPost)
        QMetaObject::invokeMethod(this, "DrainOutbox", Qt::QueuedConnection);
}

void CTaskQueue::DrainOutbox() {
    std::vector<std::function<void()>> outbox;
    {
        std::lock_guard<std::mutex> lock(m_outMutex);
        // Closures run without m_outMutex; clearing the flag under that lock makes a Deliver
        // during the run post a new drain.
        outbox.swap(m_outbox);
        m_bDrainPosted = false;
    }
    for (std::function<void()>& then : outbox)
        then();
}

void CTaskQueue::CancelAll() {
    for (const auto& weak : m_started)
        if (const std::shared_ptr<CTaskToken::State> pState = weak.lock())
            pState->bCancelled.store(true, std::memory_order_release);
    m_started.clear();
}
