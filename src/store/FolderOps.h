#pragma once

// Folder operations the tree asks of the disk: all or nothing from the user's view.
// No widgets here; the tree turns the results into its own messages.

#include <QString>

enum class FolderOpResult {
    Ok,
    TargetExists,  // a folder or file of that name is already there
    IntoItself,    // the target lies inside the source
    SourceMissing, // the source vanished
    TargetMissing, // the folder to move or copy into vanished
    Failed,        // anything else (permissions, full disk); nothing was left behind
};

// Renames a folder; never replaces an existing entry.
FolderOpResult RenameFolder(const QString& strFrom, const QString& strTo);
// Moves strFrom into the folder strTargetParent under its own name. Within one file system it is
// one rename; across file systems a complete copy is made first and the source removed only then.
FolderOpResult MoveFolderInto(const QString& strFrom, const QString& strTargetParent,
                              QString* pstrNewPath = nullptr);
// Copies strFrom into strTargetParent: into a hidden temporary sibling first, then renamed into
// place, so a failure half way leaves nothing. Only folders and regular files are copied; links,
// pipes and devices are left out.
FolderOpResult CopyFolderInto(const QString& strFrom, const QString& strTargetParent,
                              QString* pstrNewPath = nullptr);
// To the freedesktop trash.
bool TrashFolder(const QString& strPath);
// For good.
bool DeleteFolderForGood(const QString& strPath);
