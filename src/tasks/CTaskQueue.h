#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a background task sees of its caller: whether it is still wanted, and a way to report
// how far it is. Cheap to copy; every copy refers to the same task.
class CTaskToken {
public:
    CTaskToken() : m_pState(std::make_shared<State>()) {}
    bool IsCancelled() const { return m_pState->bCancelled.load(std::memory_order_acquire); }
    void Cancel() const { m_pState->bCancelled.store(true, std::memory_order_release); }
    // The flag itself, for code that polls a std::atomic<bool> (the index build).
    const std::atomic<bool>* CancelFlag() const { return &m_pState->bCancelled; }
    // Reported on the owner's thread unless the task was cancelled meanwhile.
    void Progress(int nDone, int nTotal) const {
        if (m_pState->progress)
            m_pState->progress(nDone, nTotal);
    }

private:
    friend class CTaskQueue;
    struct State {
        std::atomic<bool> bCancelled{false};
        std::function<void(int, int)> progress;
    };
    std::shared_ptr<State> m_pState;
};

// The one way the program runs work in the background: tasks on worker threads this object
// owns, each with a token to cancel it, its progress and its result handed back on the thread
// that owns the queue (the interface thread), and dropped there when the task was cancelled
// first. The destructor cancels every task and waits for the workers, so a task may use what
// its owner owns (declare the queue after it).
//
// Qt's thread pool and queued calls would do the same, but they hand the work over inside a
// library ThreadSanitizer cannot see into, so every hand-off would read as a race there: the
// workers and both hand-overs use the standard library's locks instead, and only a bare
// "something is waiting" call goes through Qt.
class CTaskQueue : public QObject {
    Q_OBJECT
public:
    // At most nThreads workers, made when work comes; background work that must not slow the
    // user's at a low priority.
    explicit CTaskQueue(int nThreads, QThread::Priority priority = QThread::InheritPriority,
                        QObject* pParent = nullptr);
    ~CTaskQueue() override;

    // Runs work(token) on a worker; done(result) follows on this object's thread unless the
    // token was cancelled before it got there. progress(nDone, nTotal) likewise.
    template <class Result>
    CTaskToken Run(std::function<Result(const CTaskToken&)> work, std::function<void(Result)> done,
                   std::function<void(int, int)> progress = {}) {
        CTaskToken token;
        SetProgress(token, std::move(progress));
        Start([this, token, work = std::move(work), done = std::move(done)] {
            auto pResult = std::make_shared<Result>(work(token));
            Deliver(token, [done, pResult] {
                if (done)
                    done(std::move(*pResult));
            });
        });
        return token;
    }
    // Hands then to this object's thread from a task (a part of its result), dropped there
    // when the token was cancelled first.
    void Post(const CTaskToken& token, std::function<void()> then) {
        Deliver(token, std::move(then));
    }
    // Runs work on a worker after every task started before it (with one worker, in order)
    // and waits for its result: for tests and benchmarks, never the interface.
    template <class Result> Result RunAndWait(std::function<Result()> work) {
        std::promise<Result> promise;
        std::future<Result> future = promise.get_future();
        Start([&promise, &work] { promise.set_value(work()); });
        return future.get();
    }
    // Cancels every task started so far; their results and progress are dropped.
    void CancelAll();

private:
    void Start(std::function<void()> run);
    void Work();
    void SetProgress(const CTaskToken& token, std::function<void(int, int)> progress);
    // Runs then on this object's thread if the token is still wanted there.
    void Deliver(const CTaskToken& token, std::function<void()> then);
    Q_INVOKABLE void DrainOutbox();

    const int m_nMaxThreads;
    const QThread::Priority m_priority;
    std::vector<std::weak_ptr<CTaskToken::State>> m_started; // the owner's

    std::mutex m_mutex; // the jobs and the workers
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_nIdle = 0;
    bool m_bQuit = false;

    std::mutex m_outMutex; // what goes back to the owner
    std::vector<std::function<void()>> m_outbox;
    bool m_bDrainPosted = false;
};
