#include "tabs/CImageLoader.h"

#include <QMetaObject>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <mutex>

// Shared by the owner and the loader thread; whichever lets go last frees it.
struct CImageLoader::Job {
    QString strFolder;
    QVector<Entry> entries;
    Work work;
    std::atomic<bool> bStop{false};
    QSemaphore ended;
    // The owner while it still wants results. Posting under the lock means the owner cannot
    // go away between the check and the post; posting never blocks, so neither side waits
    // on the other while holding it.
    std::mutex ownerLock;
    CImageLoader* pOwner = nullptr;

    void Post(std::function<void(CImageLoader*)> deliver, const std::shared_ptr<Job>& self) {
        std::lock_guard<std::mutex> guard(ownerLock);
        if (!pOwner)
            return;
        CImageLoader* pTarget = pOwner;
        QMetaObject::invokeMethod(
            pTarget,
            [pTarget, self, deliver = std::move(deliver)] {
                // A result that arrives after its run was stopped or replaced is stale.
                if (pTarget->m_pJob == self && !self->bStop.load())
                    deliver(pTarget);
            },
            Qt::QueuedConnection);
    }
};

namespace {

QThreadPool& LoaderPool() {
    static QThreadPool s_pool;
    return s_pool;
}

} // namespace

CImageLoader::CImageLoader(QObject* pParent) : QObject(pParent) {}

CImageLoader::~CImageLoader() {
    Stop();
}

void CImageLoader::Start(const QString& strFolder, const QVector<Entry>& entries, Work work,
                         int nWaitMs) {
    Stop(nWaitMs);
    auto pJob = std::make_shared<Job>();
    pJob->strFolder = strFolder;
    pJob->entries = entries;
    pJob->work = std::move(work);
    pJob->pOwner = this;
    m_pJob = pJob;
    // A pool of its own: painting uses the global one and must never wait behind a loader.
    LoaderPool().start([pJob] {
        for (const Entry& entry : std::as_const(pJob->entries)) {
            if (pJob->bStop.load())
                break;
            LoadedItem item = pJob->work(pJob->strFolder, entry.strName);
            item.nIndex = entry.nIndex;
            if (pJob->bStop.load())
                break;
            pJob->Post([item](CImageLoader* pOwner) { emit pOwner->itemLoaded(item); }, pJob);
        }
        if (!pJob->bStop.load()) {
            pJob->Post(
                [](CImageLoader* pOwner) {
                    pOwner->m_pJob.reset();
                    emit pOwner->finished();
                },
                pJob);
        }
        pJob->ended.release();
    });
}

bool CImageLoader::Stop(int nWaitMs) {
    if (!m_pJob)
        return true;
    std::shared_ptr<Job> pJob = std::move(m_pJob);
    m_pJob.reset();
    pJob->bStop.store(true);
    const bool bEnded = pJob->ended.tryAcquire(1, nWaitMs);
    // A thread that is still busy keeps its job alive but can no longer reach this object.
    std::lock_guard<std::mutex> guard(pJob->ownerLock);
    pJob->pOwner = nullptr;
    return bEnded;
}
