/*
 * Finds the Content.txt of every node folder below a scrapbook root and reads its text. Scan opens
 * the root once, and Walk visits folders by paths relative to that descriptor, refusing links in
 * place of folders. Each node is handed to the callback before the folders below it. An optional
 * ScanCache keeps each folder's list of sub-folders by its modification time, and an optional
 * CContentWatch watches each folder before it is examined and is told of what it cannot follow.
 * Read adds the opened file's size and time to ReadContentUnits' text.
 */
#include "ContentFiles.h"

#include "CContentWatch.h"

#include "store/ScrapStore.h"
#include "store/TextSearch.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContentFiles {

namespace {

constexpr char kContent[] = "Content.txt";

int64_t MtimeNs(const struct stat& st) {
    // For example, 5 s and 7 ns give 5000000007.
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool IsImagesName(const char* pName) {
    return strcasecmp(pName, "images") == 0;
}

// A listing made now of a folder changed this long ago is trusted later.
constexpr int64_t kTrustAfterNs = int64_t(2) * 1000000000;

int64_t NowNs() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The sub-folders of a node that are nodes themselves.
bool ListSubdirs(int rootFd, const char* pRel, std::vector<QByteArray>& subdirs) {
    // Cleared first, so a failure leaves no names behind.
    subdirs.clear();
    // O_NOFOLLOW makes a link in place of the folder fail, so links are never walked into.
    const int fd = ::openat(rootFd, pRel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* pDir = ::fdopendir(fd);
    if (!pDir) {
        ::close(fd);
        return false;
    }
    while (const dirent* pEntry = ::readdir(pDir)) {
        const char* pName = pEntry->d_name;
        if (pName[0] == '.' && (pName[1] == 0 || (pName[1] == '.' && pName[2] == 0)))
            continue;
        unsigned char nType = pEntry->d_type;
        // When the file system gives no type, lstat decides, and a link counts as not a folder.
        if (nType == DT_UNKNOWN) {
            struct stat sub;
            if (::fstatat(::dirfd(pDir), pName, &sub, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            nType = S_ISDIR(sub.st_mode) ? DT_DIR : DT_REG;
        }
        if (nType != DT_DIR || !IsNodeName(pName))
            continue;
        subdirs.emplace_back(pName);
    }
    ::closedir(pDir);
    return true;
}

struct Walk {
    int rootFd;
    dev_t rootDev;
    ScanCache* pCache;
    CContentWatch* pWatch;
    int64_t nNowNs;
    const std::function<bool(Entry&&)>& found;
    bool bStopped = false;
    // Names not valid in the file name encoding decode with replacement characters, and two
    // of them can decode alike: the first is reported (it cannot be read by that path and is
    // left to the walk), a folder whose path repeats one already reported is left out.
    QSet<QString> undecodable;

    // False when a folder of this path was reported already.
    bool Undecodable(const QString& strPath) {
        if (undecodable.contains(strPath))
            return false;
        undecodable.insert(strPath);
        return true;
    }

    void Add(Entry&& entry) {
        if (!found(std::move(entry)))
            bStopped = true;
    }

    void Node(const QByteArray& rel, const QString& strRel) {
        // "." names the root itself for the *at calls.
        const char* pRel = rel.isEmpty() ? "." : rel.constData();
        // Watched first: a change after this is reported, one before it is seen below.
        if (pWatch)
            pWatch->Watch(rel);
        struct stat st;
        if (::fstatat(rootFd, pRel, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            return;
        // A folder on another device than the root marks the watch incomplete.
        if (pWatch && st.st_dev != rootDev)
            pWatch->SetIncomplete();
        const int64_t nDirMtime = MtimeNs(st);
        const QByteArray content = rel.isEmpty() ? QByteArray(kContent) : rel + '/' + kContent;
        if (pWatch) {
            // A link's target, or a file with other names, can change without a report here.
            bool bOk = ::fstatat(rootFd, content.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            // For a link or a file with more than one name, the watch always checks this folder,
            // and the file is stat'ed again through the link to get the target's size and time.
            if (bOk && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1))) {
                pWatch->CheckAlways(rel);
                bOk = ::fstatat(rootFd, content.constData(), &st, 0) == 0;
            }
            if (bOk && S_ISREG(st.st_mode))
                Add({strRel, int64_t(st.st_size), MtimeNs(st)});
        } else if (::fstatat(rootFd, content.constData(), &st, 0) == 0 && S_ISREG(st.st_mode)) {
            Add({strRel, int64_t(st.st_size), MtimeNs(st)});
        }
        if (bStopped)
            return;
        std::vector<QByteArray> own;
        const std::vector<QByteArray>* pSubdirs = &own;
        // operator[] creates an entry with time 0 and not trusted, so a folder seen for the first
        // time is always listed.
        ScanCache::Folder* pCached = pCache ? &pCache->folders[rel] : nullptr;
        if (pCached && pCached->bTrusted && pCached->nMtimeNs == nDirMtime) {
            pSubdirs = &pCached->subdirs;
        } else {
            // An unlistable folder ends here, after its own Content.txt was already reported.
            if (!ListSubdirs(rootFd, pRel, own))
                return;
            if (pCached) {
                pCached->nMtimeNs = nDirMtime;
                // The scan's start time is used for every folder. A folder changed 5 s before it
                // gives 5e9 > 2e9 and is trusted; one changed 1 s before is listed again on the
                // next scan.
                pCached->bTrusted = nNowNs - nDirMtime > kTrustAfterNs;
                pCached->subdirs = own;
            }
        }
        // The cache may grow below: go through a copy of the names.
        const std::vector<QByteArray> subdirs = *pSubdirs;
        for (const QByteArray& name : subdirs) {
            if (bStopped)
                return;
            const QString strName = QFile::decodeName(name);
            const QString strChild = strRel.isEmpty() ? strName : strRel + u'/' + strName;
            // A name that does not survive decoding is kept only the first time its decoded path
            // appears.
            if (QFile::encodeName(strName) != name && !Undecodable(strChild))
                continue;
            Node(rel.isEmpty() ? name : rel + '/' + name, strChild);
        }
    }
};

} // namespace

bool IsNodeName(const char* pName) {
    // Encoded once; a name starting with it is a copy being made, and "images" in any case is
    // never a node.
    static const QByteArray prefix = QFile::encodeName(ScrapFiles::PartialCopyPrefix);
    return !IsImagesName(pName) && strncmp(pName, prefix.constData(), size_t(prefix.size())) != 0;
}

bool Scan(const QString& strRoot, const QString& strRel, std::vector<Entry>& entries,
          ScanCache* pCache, CContentWatch* pWatch) {
    return Scan(
        strRoot, strRel,
        [&entries](Entry&& entry) {
            entries.push_back(std::move(entry));
            return true;
        },
        pCache, pWatch);
}

bool Scan(const QString& strRoot, const QString& strRel, const std::function<bool(Entry&&)>& found,
          ScanCache* pCache, CContentWatch* pWatch) {
    // The root itself may be reached through a link; only below it are links refused.
    const int rootFd =
        ::open(QFile::encodeName(strRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return false;
    struct stat st;
    if (::fstat(rootFd, &st) != 0) {
        ::close(rootFd);
        return false;
    }
    Walk walk{rootFd, st.st_dev, pCache, pWatch, NowNs(), found, false, {}};
    const QByteArray rel = QFile::encodeName(strRel);
    // The starting folder must be a real directory, not a link; otherwise nothing is reported and
    // false is returned.
    const bool bOk =
        ::fstatat(rootFd, rel.isEmpty() ? "." : rel.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode);
    if (bOk)
        walk.Node(rel, strRel);
    ::close(rootFd);
    return bOk;
}

bool Read(const QString& strFolder, std::vector<char>& buffer, const char16_t*& pText,
          size_t& nUnits, int64_t& nSize, int64_t& nMtimeNs) {
    struct stat st;
    qsizetype nRead = 0;
    const char16_t* pUnits = ReadContentUnits(strFolder, buffer, nRead, &st);
    if (!pUnits)
        return false;
    nSize = int64_t(st.st_size);
    nMtimeNs = MtimeNs(st);
    pText = pUnits;
    nUnits = size_t(nRead);
    return true;
}

bool IsAtOrBelow(const QString& strRel, const QString& strUnder) {
    if (strUnder.isEmpty())
        return true;
    // The next character must be '/': "ab" is not below "a", but "a/b" is.
    return strRel.startsWith(strUnder) &&
           (strRel.size() == strUnder.size() || strRel.at(strUnder.size()) == u'/');
}

} // namespace ContentFiles
