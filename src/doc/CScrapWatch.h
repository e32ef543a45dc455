#pragma once

#include "store/CFolderWatcher.h"

#include <QHash>
#include <QObject>
#include <QStringList>

// Watches the open scrap's files (Main.jpg, Main_copy.jpg, Content.txt and the Images folder) for
// changes made by other programs. Each file is known as it was when the document read or wrote
// it last, so a change is seen by comparing, also when no notice came (watch limit reached): the
// program's own writes never count, since the document tells when it wrote a file.
class CScrapWatch : public QObject {
    Q_OBJECT
public:
    // The names reported; Images stands for the images folder and everything in it.
    static const QStringList& WatchedNames();

    explicit CScrapWatch(QObject* pParent = nullptr);

    // Reads how the scrap's files are now and watches them (empty: watches nothing).
    void Open(const QString& strFolder);
    // The folder was renamed or moved (the files themselves did not change).
    void FollowMove(const QString& strFolder);
    const QString& Folder() const { return m_strFolder; }
    // The document read or wrote the file just now: that is how it is known from now on.
    void Restamp(const QString& strName);
    // The file is no longer as the document knows it.
    bool ChangedOnDisk(const QString& strName) const;
    // The scrap's folder is gone (deleted, or moved where it is not known).
    bool IsFolderGone() const;
    // Sync tools' conflict copies of the scrap's files, by name.
    QStringList ConflictCopies() const;
    CFolderWatcher& Watcher() { return m_watcher; }

signals:
    // These files (WatchedNames) changed on disk since the document knew them.
    void filesChanged(const QStringList& names);
    // The folder went away.
    void folderGone();
    // The conflict copies in the folder are now these (maybe none).
    void conflictsChanged(const QStringList& names);

private:
    // Enough to tell one version of a file from the next: kind, size, time and identity.
    QByteArray StampOf(const QString& strName) const;
    void Rewatch();
    void OnChanged();

    QString m_strFolder;
    QHash<QString, QByteArray> m_stamps;
    QStringList m_conflicts;
    bool m_bGoneTold = false;
    CFolderWatcher m_watcher;
};
