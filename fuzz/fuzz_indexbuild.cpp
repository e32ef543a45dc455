// The index build over a scrapbook made from the input: folder names of any bytes (not valid
// in the file name encoding, decoding alike), texts of any bytes, folders with no text. The
// build must end (well, or with a reason), and a built index must open and name every folder
// whose text holds a piece of it.
#include "FuzzSupport.h"
#include "store/ScrapStore.h"
#include "store/TextSearch.h"
#include "textindex/CTextIndex.h"

#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One folder a record: a name byte count, the name, a text byte count, the text.
struct Folder {
    QByteArray name;
    QByteArray text;
};

std::vector<Folder> Folders(const uint8_t* data, size_t size) {
    std::vector<Folder> folders;
    size_t i = 0;
    while (i < size && folders.size() < 64) {
        const size_t nName = std::min<size_t>(data[i++] % 16 + 1, size - i);
        QByteArray name(reinterpret_cast<const char*>(data + i), qsizetype(nName));
        i += nName;
        const size_t nText = i < size ? std::min<size_t>(data[i++], size - i) : 0;
        QByteArray text(reinterpret_cast<const char*>(data + i), qsizetype(nText));
        i += nText;
        // A name the file system takes: no separator, no NUL, not "." or "..".
        name.replace('/', '_').replace('\0', '_');
        if (name == "." || name == "..")
            name += '_';
        folders.push_back({name, text});
    }
    return folders;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    const QString strRoot = fuzz::TempFolder() + QStringLiteral("/root");
    QDir(strRoot).removeRecursively();
    QDir().mkpath(strRoot);
    const QByteArray root = QFile::encodeName(strRoot);
    const std::vector<Folder> folders = Folders(data, size);
    for (size_t i = 0; i < folders.size(); ++i) {
        // Every third folder goes below the one before it.
        const QByteArray parent = i % 3 == 2 ? root + '/' + folders[i - 1].name : root;
        const QByteArray folder = parent + '/' + folders[i].name;
        if (::mkdir(folder.constData(), 0755) != 0 || folders[i].text.isEmpty())
            continue;
        const int fd = ::open((folder + "/Content.txt").constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (::write(fd, folders[i].text.constData(), size_t(folders[i].text.size())) < 0) {
        }
        ::close(fd);
    }
    const QString strDb = fuzz::TempFolder() + QStringLiteral("/index.sqlite");
    QString strError;
    if (!CTextIndex::Build(strDb, strRoot, {}, nullptr, &strError))
        return 0;
    CTextIndex index;
    if (index.Open(strDb, strRoot) != CTextIndex::Status::Ok)
        __builtin_trap();
    // A piece of the first text: every folder whose text holds it is a candidate.
    for (const Folder& folder : folders) {
        if (folder.text.size() < 4)
            continue;
        const QString strPattern =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(folder.text.constData()), 2)
                .trimmed();
        if (strPattern.isEmpty() || strPattern.contains(QChar(0)))
            break;
        QStringList rels;
        if (index.Candidates(strPattern, rels) != CTextIndex::Status::Ok)
            __builtin_trap();
        const CTextMatcher matcher(strPattern, true);
        QStringList nodes{strRoot};
        for (int n = 0; n < nodes.size(); ++n) {
            for (const QString& strChild : ListChildNodes(nodes.at(n)))
                nodes.append(strChild);
            const QString strRel = nodes.at(n) == strRoot ? QString() : nodes.at(n).mid(strRoot.size() + 1);
            if (matcher.TestContentFile(nodes.at(n)) == 1 && !rels.contains(strRel))
                __builtin_trap();
        }
        break;
    }
    return 0;
}
