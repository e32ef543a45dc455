#pragma once

// The hidden folder a folder copy is built in before it is renamed into place
// (ScrapFiles::PartialCopyPrefix + random letters, beside the target). The process building it
// holds an flock on the folder for as long as it lives; a process that finds such a folder
// removes it only when it can take that lock itself, so only copies whose builder is gone
// (killed, crashed) are ever tidied, never one another running copy of the program is filling.

#include <QString>

class CPartialCopyDir {
public:
    // Makes and locks a new folder in strParent; IsValid() tells whether that worked.
    explicit CPartialCopyDir(const QString& strParent);
    // Removes the folder and all in it unless Release() was called.
    ~CPartialCopyDir();
    CPartialCopyDir(const CPartialCopyDir&) = delete;
    CPartialCopyDir& operator=(const CPartialCopyDir&) = delete;

    bool IsValid() const { return !m_strPath.isEmpty(); }
    const QString& Path() const { return m_strPath; }
    // The folder was renamed into place: keep it (the lock goes with it, and ends here).
    void Release();

    // Removes the partial copy strPath when no living process holds its lock. False when it was
    // left (a copy still being made, or a file system that cannot tell).
    static bool RemoveIfDead(const QString& strPath);

private:
    QString m_strPath;
    int m_nFd = -1;
};
