#pragma once

#include "picture/CPictureCodec.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class CJpegBandDecoder;
class QThreadPool;

// Brings a page picture in from its file. Open() reads a JPEG's header on the calling thread, so
// the size is known at once; its rows then arrive in bands from a thread of the loaders' own
// pool (never the one that makes the shrink levels), top first, the file read as they come. Other
// pictures are decoded whole in Open(). The picture's pixels are written only by the loader until
// finished or Stop(): whoever shows them reads the rows below RowsReady() and nothing else, and
// writes none.
class CPageLoader : public QObject {
    Q_OBJECT

public:
    // Rows decoded between two looks at a stop request and two reports.
    static constexpr int BAND_ROWS = 64;

    explicit CPageLoader(QObject* pParent = nullptr);
    // Stops a decoding under way and waits for it: the pixels may go after this.
    ~CPageLoader() override;

    // Reads strPath as nFormat. LOAD_OK: picture has the final size; when IsBanded() its rows
    // are still to come (Start()), otherwise it is whole.
    CPictureCodec::LoadResult Open(const QString& strPath, int nFormat, QImage& picture,
                                   QString* pError = nullptr);
    bool IsBanded() const { return m_pDecoder != nullptr; }
    // Starts the decoding into picture (as Open() gave it: its pixels stay where they are).
    void Start(QImage& picture);
    // Stops the decoding at its next band and waits for it; finished() does not come.
    void Stop();
    // Waits for the decoding and reports finished() before returning.
    void WaitForFinished();
    bool IsRunning() const { return m_bRunning; }
    // Rows from the top that are there.
    int RowsReady() const;
    // How far the decoding is, per mille (a progressive picture is read whole before its rows).
    int Permille() const;
    // After finished(true): the file ended early; the rows below RowsReady() are all it held,
    // the others are the placeholder grey.
    bool IsCutShort() const { return m_bCutShort; }

    // Decodings under way in this process (running or waiting for a thread).
    static int RunningCount();

    // A seam for tests: called on the decoding thread after every band, and with 0 as the
    // reading of a picture read whole before its rows goes on (it may wait there, to slow the
    // decoding down or hold it); empty for none. Set it while no load is under way.
    static void SetBandSeam(std::function<void(int nRowsDone)> seam);

signals:
    // More rows are there, or the reading went on (coalesced: one report for whatever arrived
    // meanwhile).
    void rowsArrived(int nRowsReady);
    // The decoding ended: every row is there (or, IsCutShort(), all the file held), or the
    // picture turned out bad (strError, the decoder's reason).
    void finished(bool bOk, const QString& strError);

private:
    void OnDecoded();
    static QThreadPool& Pool();

    std::unique_ptr<CJpegBandDecoder> m_pDecoder;
    QFutureWatcher<int> m_watcher;
    bool m_bRunning = false;
    bool m_bCutShort = false;
    std::atomic<bool> m_bReportPending{false};
};
