#pragma once

// The scrapbook on disk: plain folders below the documents folder, no catalogue.
// Paths use '/' and are absolute. Rules that count or compare bytes of the Japanese ANSI code
// page work on the text's CP932 encoding, so names made on the original platform behave alike.

#include "CAtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// "<documents>/モヴレル", or empty when strDocuments is empty.
QString GetScrapbookRoot(const QString& strDocuments);
// The same for the user's XDG documents folder.
QString GetScrapbookRoot();

// True when the folder directly holds an entry (file or folder) named "Main.jpg", without case.
bool IsScrapFolder(const QString& strPath);

// Full paths of the sub-folders that are tree nodes ("Images" at any depth is not, nor a sync
// tool's own folders), in the order the file system lists them. Symbolic links are not followed.
// With bTidy, removes partial folder copies left by a killed copy (never one that a running
// process is still making); a listing made because the disk changed leaves them all.
QStringList ListChildNodes(const QString& strPath, bool bTidy = true);

// Names that a sync tool gives its temporary files and folders (".syncthing.x.tmp",
// "~syncthing~x.tmp") and its marker folder (".stfolder"): never scrapbook content. Looser
// patterns ("x.part", "~$x") are names users give too, and stay.
bool IsSyncToolName(const QString& strName);
// A sync tool's conflict copy of the file strFile ("Main.jpg"):
// "Main.sync-conflict-<date>-<id>.jpg" or "Main (conflicted copy ...).jpg" / "Main (... conflicted
// copy ...).jpg".
bool IsConflictCopyOf(const QString& strName, const QString& strFile);

// A path for a new child folder of strParent that no existing child folder can clash with.
QString MakeUniqueFolderPath(const QString& strParent, const QString& strName);

// A typed name made usable as a folder name (may be empty, "." or ".." — see IsUsableFolderName),
// cut to fit 128 CP932 bytes and a file name with a "_<number>" suffix.
QString CleanScrapName(const QString& strName);

// False for names that would resolve to the parent itself or leave it: "", ".", "..", or any
// name holding '/' or a NUL.
bool IsUsableFolderName(const QString& strName);

struct SortSettings {
    int nSortType = 1;
    int nCustomSortID = 0;
    // The file holds exactly what SaveSortSettings writes for these values: writing them
    // back would change nothing.
    bool bWrittenAsIs = false;
};

// "Scrap.ini" of a node, with the defaults SortType 1 and CustomSortID 0.
SortSettings LoadSortSettings(const QString& strNodePath);
// Writes both keys in one write (none when the file already holds them); nothing when the path
// is empty; failures are ignored (returns false).
bool SaveSortSettings(const QString& strNodePath, int nSortType, int nCustomSortID);
// Writes the values of `wanted` that differ from `read` (what was read from the file or last
// written to it), each only while the file still holds the value that was read: a value another
// program wrote since stays. Nothing at all when nothing changed here.
bool SaveChangedSortSettings(const QString& strNodePath, const SortSettings& read,
                             const SortSettings& wanted);

// The text of "<scrap>/Content.txt": UTF-16LE with or without FF FE, an odd trailing byte
// dropped, cut at the first NUL. False when the file cannot be opened.
bool ReadContentText(const QString& strScrapPath, QString& strText);
// Decodes the bytes of a Content.txt by the same rules.
QString DecodeContentText(const QByteArray& bytes);
// Writes FF FE and the UTF-16LE text through a temporary file and a rename; on failure the old
// file stays and pError gets the reason.
bool WriteContentText(const QString& strScrapPath, const QString& strText,
                      QString* pError = nullptr);

// The text in the Japanese ANSI code page (CP932); characters it lacks become '?'.
QByteArray ToAnsiBytes(const QString& strText);
// The characters of the text's CP932 encoding as numbers, in order: a double-byte character is
// lead byte * 256 + trail byte, a single-byte character its byte value.
QVector<quint16> AnsiCharCodes(const QString& strText);
// Multi-byte case-insensitive comparison as the original platform does it (<0, 0, >0).
int CompareNoCase(const QString& a, const QString& b);
// atoi on a text: optional blanks, optional sign, leading digits; no digits gives 0.
int AtoI(const QByteArray& bytes);

// The fixed names inside a scrap folder.
namespace ScrapFiles {
inline const QString Main = QStringLiteral("Main.jpg");
inline const QString MainCopy = QStringLiteral("Main_copy.jpg");
inline const QString Content = QStringLiteral("Content.txt");
inline const QString ImageViewIni = QStringLiteral("ImageView.ini");
inline const QString Images = QStringLiteral("Images");
inline const QString ScrapIni = QStringLiteral("Scrap.ini");
inline const QString ProductName = QStringLiteral("モヴレル");
// A folder copy is built under this name beside its target and renamed into place when whole;
// one left behind by a crash is never a tree node and goes when its parent is listed again
// (see CPartialCopyDir).
inline const QString PartialCopyPrefix = QStringLiteral(".movrel-copy-");
} // namespace ScrapFiles
