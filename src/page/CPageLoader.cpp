#include "page/CPageLoader.h"

#include "page/CPageRenderer.h"
#include "picture/CJpegBandDecoder.h"
#include "picture/PictureFormat.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

std::function<void(int)>& BandSeam() {
    static std::function<void(int)> s_seam;
    return s_seam;
}

std::atomic<int> s_nRunning{0};

} // namespace

int CPageLoader::RunningCount() {
    return s_nRunning.load();
}

void CPageLoader::SetBandSeam(std::function<void(int nRowsDone)> seam) {
    BandSeam() = std::move(seam);
}

CPageLoader::CPageLoader(QObject* pParent) : QObject(pParent) {
    connect(&m_watcher, &QFutureWatcher<int>::finished, this, &CPageLoader::OnDecoded);
}

CPageLoader::~CPageLoader() {
    Stop();
}

QThreadPool& CPageLoader::Pool() {
    // The whole page and its copy may come in at once.
    static QThreadPool* s_pPool = [] {
        auto* pPool = new QThreadPool;
        pPool->setMaxThreadCount(2);
        return pPool;
    }();
    return *s_pPool;
}

CPictureCodec::LoadResult CPageLoader::Open(const QString& strPath, int nFormat, QImage& picture,
                                            QString* pError) {
    picture = QImage();
    m_pDecoder.reset();
    if (nFormat == PICTURE_JPEG) {
        auto pDecoder = std::make_unique<CJpegBandDecoder>(strPath);
        bool bOther = false;
        const CPictureCodec::LoadResult result = pDecoder->ReadHeader(&bOther, pError);
        if (result == CPictureCodec::LOAD_OK) {
            const QSize size = pDecoder->Size();
            picture =
                CPictureCodec::AllocatePicture(size.width(), size.height(), QImage::Format_RGB32);
            if (picture.isNull())
                return CPictureCodec::LOAD_TOO_LARGE; // no memory for a picture of this size
            m_pDecoder = std::move(pDecoder);
            return CPictureCodec::LOAD_OK;
        }
        if (!bOther)
            return result;
        // Not for the band decoder (another format under a JPEG name): decoded whole.
    }
    return CPictureCodec::Load(strPath, nFormat, picture, pError);
}

void CPageLoader::Start(QImage& picture) {
    if (!m_pDecoder || m_bRunning || picture.size() != m_pDecoder->Size())
        return;
    // bits() here, while the page holds the only reference: the worker writes where the
    // pixels are, and nothing on this thread detaches them meanwhile.
    uchar* pBits = picture.bits();
    const qsizetype nStride = picture.bytesPerLine();
    CJpegBandDecoder* pDecoder = m_pDecoder.get();
    m_bRunning = true;
    m_bCutShort = false;
    s_nRunning.fetch_add(1);
    m_watcher.setFuture(QtConcurrent::run(&Pool(), [this, pDecoder, pBits, nStride] {
        // One report on its way at a time: the receiver reads how far the rows are.
        const auto tell = [this] {
            if (!m_bReportPending.exchange(true))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_bReportPending.store(false);
                        if (m_bRunning)
                            emit rowsArrived(RowsReady());
                    },
                    Qt::QueuedConnection);
        };
        const auto report = [&tell](int nRows) {
            tell();
            if (const auto& seam = BandSeam())
                seam(nRows);
        };
        const auto reading = [&report] { report(0); };
        const int nResult = int(pDecoder->Decode(pBits, nStride, BAND_ROWS, report, reading));
        if (nResult == CJpegBandDecoder::CUT_SHORT) {
            // The rows the file did not hold become the placeholder grey here, off the
            // interface thread (a tall page cut early has tens of megabytes of them).
            const QSize size = pDecoder->Size();
            const QRgb grey = CPageRenderer::PlaceholderColor();
            for (int y = qMax(0, pDecoder->RowsDone()); y < size.height(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(pBits + qsizetype(y) * nStride), size.width(),
                            grey);
        }
        s_nRunning.fetch_sub(1);
        return nResult;
    }));
}

int CPageLoader::RowsReady() const {
    return m_pDecoder ? m_pDecoder->RowsDone() : 0;
}

int CPageLoader::Permille() const {
    return m_pDecoder ? m_pDecoder->Permille() : 0;
}

void CPageLoader::Stop() {
    if (!m_bRunning)
        return;
    m_pDecoder->Stop();
    // A decoding not started yet runs here and returns at once.
    m_watcher.waitForFinished();
    m_bRunning = false;
}

void CPageLoader::WaitForFinished() {
    if (!m_bRunning)
        return;
    m_watcher.waitForFinished();
    OnDecoded();
}

void CPageLoader::OnDecoded() {
    if (!m_bRunning || !m_watcher.isFinished())
        return;
    m_bRunning = false;
    const int nResult = m_watcher.result();
    if (nResult == CJpegBandDecoder::STOPPED)
        return;
    m_bCutShort = nResult == CJpegBandDecoder::CUT_SHORT;
    emit finished(nResult == CJpegBandDecoder::DECODED || m_bCutShort, m_pDecoder->Error());
}
