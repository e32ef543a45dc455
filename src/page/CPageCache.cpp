/*
 * Caches decoded page pictures by path, newest at the front, each with a stat-based stamp of its
 * file. Put replaces any entry for the same path and drops the oldest until both the entry limit
 * and the byte limit hold. Take removes the path's entry and hands its picture over only when the
 * file's current stamp equals the stored one.
 */
#include "page/CPageCache.h"

#include <QFile>
#include <sys/stat.h>

CPageCache::Stamp CPageCache::StampOf(const QString& strPath) {
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.nSize = qint64(st.st_size);
    // Seconds and nanoseconds joined into one count: 2 s and 5 ns give 2000000005.
    stamp.nModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp.nInode = quint64(st.st_ino);
    stamp.nDevice = quint64(st.st_dev);
    return stamp;
}

CPageCache::CPageCache(qint64 nLimitBytes, int nMaxEntries)
    : m_nLimitBytes(nLimitBytes), m_nMaxEntries(nMaxEntries) {}

qint64 CPageCache::Bytes() const {
    qint64 nBytes = 0;
    for (const Entry& entry : m_entries)
        nBytes += entry.picture.sizeInBytes();
    return nBytes;
}

void CPageCache::Put(const QString& strPath, const Stamp& stamp, QImage picture) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->strPath == strPath) {
            m_entries.erase(it);
            break;
        }
    }
    if (picture.isNull() || !stamp.IsValid() || picture.sizeInBytes() > m_nLimitBytes ||
        m_nMaxEntries <= 0)
        return;
    m_entries.push_front(Entry{strPath, stamp, std::move(picture)});
    while (int(m_entries.size()) > m_nMaxEntries || Bytes() > m_nLimitBytes)
        m_entries.pop_back();
}

bool CPageCache::Take(const QString& strPath, QImage& picture, Stamp& stamp) {
    stamp = StampOf(strPath);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->strPath != strPath)
            continue;
        // A file now missing gives an invalid stamp, so its entry is dropped without a match; on
        // no match picture is left as it was.
        const bool bSame = stamp.IsValid() && it->stamp == stamp;
        if (bSame)
            picture = std::move(it->picture);
        m_entries.erase(it);
        return bSame;
    }
    return false;
}
