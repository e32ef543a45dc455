#include "CTaskQueue.h"

#include <QMetaObject>
#include <algorithm>

CTaskQueue::CTaskQueue(int nThreads, QThread::Priority priority, QObject* pParent)
    : QObject(pParent) {
    m_pool.setMaxThreadCount(qMax(1, nThreads));
    m_pool.setThreadPriority(priority);
    // Workers end when idle for a while: an idle program holds no threads.
    m_pool.setExpiryTimeout(30000);
}

CTaskQueue::~CTaskQueue() {
    CancelAll();
    m_pool.clear();
    m_pool.waitForDone();
}

void CTaskQueue::Start(std::function<void()> run) {
    ++m_nActive;
    m_pool.start([this, run = std::move(run)] {
        run();
        --m_nActive;
    });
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
    token.m_pState->progress = [this, weak, progress = std::move(progress)](int nDone, int nTotal) {
        QMetaObject::invokeMethod(
            this,
            [weak, progress, nDone, nTotal] {
                const std::shared_ptr<CTaskToken::State> pState = weak.lock();
                if (pState && !pState->bCancelled.load(std::memory_order_relaxed))
                    progress(nDone, nTotal);
            },
            Qt::QueuedConnection);
    };
}

void CTaskQueue::Deliver(const CTaskToken& token, std::function<void()> then) {
    QMetaObject::invokeMethod(
        this,
        [token, then = std::move(then)] {
            if (!token.IsCancelled())
                then();
        },
        Qt::QueuedConnection);
}

void CTaskQueue::CancelAll() {
    for (const auto& weak : m_started)
        if (const std::shared_ptr<CTaskToken::State> pState = weak.lock())
            pState->bCancelled.store(true, std::memory_order_relaxed);
    m_started.clear();
}

void CTaskQueue::WaitForDone() {
    m_pool.waitForDone();
}
