#include "CTextIndexService.h"

#include "store/CStoreEvents.h"

#include <QDir>

CTextIndexService::CTextIndexService(QObject* pParent) : QObject(pParent) {
    connect(&CStoreEvents::Instance(), &CStoreEvents::folderChanged, this,
            &CTextIndexService::FolderChanged);
}

CTextIndexService::~CTextIndexService() {
    m_bStop = true;
    if (m_buildThread.joinable())
        m_buildThread.join();
}

void CTextIndexService::SetRoot(const QString& strRoot, const QString& strDbPath) {
    if (m_buildThread.joinable()) {
        m_bStop = true;
        m_buildThread.join();
    }
    m_index.Close();
    m_strRoot = QDir::cleanPath(strRoot);
    m_strDbPath = strDbPath.isEmpty() ? CTextIndex::DefaultPath(m_strRoot) : strDbPath;
    m_bFailedOnce = false;
    m_watch.SetRoot(m_strRoot);
    CTextIndex::RemoveStale(m_strDbPath);
    EnsureOpen();
}

bool CTextIndexService::EnsureOpen() {
    // An index in use stays in use while a new one is built beside it.
    if (m_index.IsOpen())
        return true;
    if (m_strRoot.isEmpty() || IsBuilding())
        return false;
    const CTextIndex::Status status = m_index.Open(m_strDbPath, m_strRoot);
    m_watch.Invalidate();
    if (status == CTextIndex::Status::Ok)
        return true;
    // A locked file may be free again at the next search; anything else needs a new file.
    if (status != CTextIndex::Status::Busy)
        StartBuild();
    return false;
}

void CTextIndexService::StartBuild() {
    if (m_strRoot.isEmpty() || IsBuilding() || m_bFailedOnce)
        return;
    m_bStop = false;
    const QString strRoot = m_strRoot;
    const QString strDbPath = m_strDbPath;
    m_buildThread = std::thread([this, strRoot, strDbPath] {
        const bool bOk = CTextIndex::Build(
            strDbPath, strRoot,
            [this](int nDone, int nTotal) {
                QMetaObject::invokeMethod(
                    this, [this, nDone, nTotal] { emit buildProgress(nDone, nTotal); },
                    Qt::QueuedConnection);
            },
            &m_bStop, nullptr);
        // The destructor waits for this thread: the object is still there.
        QMetaObject::invokeMethod(
            this, [this, bOk] { OnBuildDone(bOk); }, Qt::QueuedConnection);
    });
}

void CTextIndexService::OnBuildDone(bool bOk) {
    if (m_buildThread.joinable())
        m_buildThread.join();
    if (m_bStop) {
        emit buildFinished(false);
        return;
    }
    m_index.Close();
    m_watch.Invalidate();
    bool bOpen = false;
    if (bOk)
        bOpen = m_index.Open(m_strDbPath, m_strRoot) == CTextIndex::Status::Ok;
    // A build that failed (a full disk) is not tried again at every search; the next start
    // of the program or a new root tries again.
    m_bFailedOnce = !bOpen;
    emit buildFinished(bOpen);
}

std::optional<QString> CTextIndexService::RelativePath(const QString& strPath) const {
    const QString strClean = QDir::cleanPath(strPath);
    if (strClean == m_strRoot)
        return QString();
    if (strClean.startsWith(m_strRoot + u'/'))
        return strClean.mid(m_strRoot.size() + 1);
    return std::nullopt;
}

std::optional<QStringList> CTextIndexService::Candidates(const QString& strPattern) {
    if (!EnsureOpen())
        return std::nullopt;
    CTextIndex::Status status = Check();
    if (status == CTextIndex::Status::Ok) {
        QStringList rels;
        status = m_index.Candidates(strPattern, rels);
        if (status == CTextIndex::Status::Ok) {
            if (m_index.IsRebuildAdvised())
                StartBuild();
            QStringList paths;
            paths.reserve(rels.size());
            for (const QString& strRel : std::as_const(rels))
                paths.append(strRel.isEmpty() ? m_strRoot : m_strRoot + u'/' + strRel);
            return paths;
        }
    }
    if (status != CTextIndex::Status::Busy) {
        m_index.Close();
        StartBuild();
    }
    return std::nullopt;
}

CTextIndex::Status CTextIndexService::Check() {
    // A few folders are checked at once; beyond that a full check costs about the same.
    constexpr qsizetype kMostFolders = 256;
    if (m_watch.IsComplete()) {
        const std::optional<QStringList> changed = m_watch.TakeChanges();
        if (changed && changed->size() <= kMostFolders) {
            const CTextIndex::Status status = m_index.Sync(*changed, &m_watch);
            // What the reports named is not in the index: the next check looks at all.
            if (status != CTextIndex::Status::Ok)
                m_watch.Invalidate();
            return status;
        }
    }
    m_watch.BeginFull();
    const CTextIndex::Status status = m_index.Sync(QString(), &m_watch);
    if (status == CTextIndex::Status::Ok)
        m_watch.EndFull();
    return status;
}

void CTextIndexService::FolderChanged(const QString& strPath) {
    if (!m_index.IsOpen())
        return;
    const std::optional<QString> rel = RelativePath(strPath);
    if (!rel)
        return;
    const CTextIndex::Status status = m_index.Sync(*rel, &m_watch);
    if (status != CTextIndex::Status::Ok)
        m_watch.Invalidate();
    if (status == CTextIndex::Status::Broken) {
        m_index.Close();
        StartBuild();
    }
}
