#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// What a loader found out about one listed file.
struct LoadedItem {
    int nIndex = -1;        // the row the file had when the run started
    QImage thumbnail;       // thumbnail list: the cell, null when the file did not decode
    bool bTooLarge = false; // the picture is too large to be decoded whole
    bool bFound = false;    // detail list: the file was there
    qint64 nSize = 0;       // detail list: bytes
    QDateTime modified;     // detail list: last write, invalid when unknown
    QString strIconName;    // detail list: the icon theme's name for the file's type
    QString strIconFallback;
};

// One list's background loader: works through a fixed set of files one at a time on a pool
// thread and hands each result to the user-interface thread. The thread reads only the copy it
// was given and never calls into widgets; results of a run that was stopped or replaced are
// dropped, whenever they arrive. The thread never waits for the user-interface thread, so
// waiting for it cannot dead-lock.
class CImageLoader : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int nIndex;
        QString strName;
    };
    // Runs on the loader thread for one file of the folder.
    using Work = std::function<LoadedItem(const QString& strFolder, const QString& strName)>;

    explicit CImageLoader(QObject* pParent = nullptr);
    ~CImageLoader() override;

    // Stops the running run (see Stop, waiting up to nWaitMs) and starts one over the entries.
    void Start(const QString& strFolder, const QVector<Entry>& entries, Work work,
               int nWaitMs = 500);
    // Asks the run to stop at its next file and waits up to nWaitMs for it to end. Its results
    // are dropped from now on, also when it outlives the wait. True when it has ended.
    bool Stop(int nWaitMs = 500);
    bool IsRunning() const { return m_pJob != nullptr; }

signals:
    void itemLoaded(const LoadedItem& item);
    // The run went through all its files.
    void finished();

private:
    struct Job;
    std::shared_ptr<Job> m_pJob;
};
