#pragma once

#include <QImage>
#include <QString>
#include <list>

// Recently shown page pictures, so that a scrap clicked again shortly after is not decoded a
// second time. A picture is handed in when its page goes away and handed out (moved, never
// shared: a shared page would copy itself whole on its first edit) when the same file is opened
// again unchanged: same size, modification time and file. Bounded in bytes and in entries; the
// oldest go first.
class CPageCache {
public:
    // What identifies a file's contents without reading it.
    struct Stamp {
        qint64 nSize = -1;
        qint64 nModifiedNs = 0;
        quint64 nInode = 0;
        quint64 nDevice = 0;
        bool IsValid() const { return nSize >= 0; }
        bool operator==(const Stamp& other) const {
            return nSize == other.nSize && nModifiedNs == other.nModifiedNs &&
                   nInode == other.nInode && nDevice == other.nDevice;
        }
    };
    // The file as it is now; invalid when it is not there or not a regular file.
    static Stamp StampOf(const QString& strPath);

    explicit CPageCache(qint64 nLimitBytes = qint64(256) << 20, int nMaxEntries = 4);

    // Keeps the whole picture of strPath decoded from the file as it was at stamp. A picture
    // larger than the whole budget is not kept.
    void Put(const QString& strPath, const Stamp& stamp, QImage picture);
    // The picture of strPath if the file is still as it was when it was decoded (the entry goes
    // either way); stamp is the file's now.
    bool Take(const QString& strPath, QImage& picture, Stamp& stamp);
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }
    qint64 Bytes() const;

private:
    struct Entry {
        QString strPath;
        Stamp stamp;
        QImage picture;
    };
    std::list<Entry> m_entries; // newest first
    qint64 m_nLimitBytes;
    int m_nMaxEntries;
};
