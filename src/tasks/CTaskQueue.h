#pragma once

#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// What a background task sees of its caller: whether it is still wanted, and a way to report
// how far it is. Cheap to copy; every copy refers to the same task.
class CTaskToken {
public:
    CTaskToken() : m_pState(std::make_shared<State>()) {}
    bool IsCancelled() const { return m_pState->bCancelled.load(std::memory_order_relaxed); }
    void Cancel() const { m_pState->bCancelled.store(true, std::memory_order_relaxed); }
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

// The one way the program runs work in the background: tasks on a thread pool this object
// owns, each with a token to cancel it, its progress and its result handed back on the
// thread that owns the queue (the interface thread), and dropped there when the task was
// cancelled first. The destructor cancels every task and waits for them, so a task may use
// what its owner owns.
class CTaskQueue : public QObject {
    Q_OBJECT
public:
    // nThreads workers; background work that must not slow the user's runs at a low priority.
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
            Result result = work(token);
            Deliver(token, [done, result = std::move(result)]() mutable {
                if (done)
                    done(std::move(result));
            });
        });
        return token;
    }
    // Runs work on a worker after every task started before it (with one worker, in order)
    // and waits for its result: for tests and benchmarks, never the interface.
    template <class Result> Result RunAndWait(std::function<Result()> work) {
        std::promise<Result> promise;
        std::future<Result> future = promise.get_future();
        Start([&promise, &work] { promise.set_value(work()); });
        return future.get();
    }
    // Hands then to this object's thread from a task (a part of its result), dropped there
    // when the token was cancelled first.
    void Post(const CTaskToken& token, std::function<void()> then) {
        Deliver(token, std::move(then));
    }
    // Cancels every task started so far; their results and progress are dropped.
    void CancelAll();
    // Waits for every task to end (tests, shutting down).
    void WaitForDone();
    int ActiveTasks() const { return m_nActive.load(); }

private:
    void Start(std::function<void()> run);
    void SetProgress(const CTaskToken& token, std::function<void(int, int)> progress);
    // Runs then on this object's thread if the token is still wanted there.
    void Deliver(const CTaskToken& token, std::function<void()> then);

    QThreadPool m_pool;
    std::atomic<int> m_nActive{0};
    std::vector<std::weak_ptr<CTaskToken::State>> m_started;
};
