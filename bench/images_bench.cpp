// Images tab benchmark: 300 JPEG pictures of 1600 x 1200 loaded as thumbnails, against
// libjpeg-turbo decoding the same files at 1/8 scale one after another in this process (what
// `djpeg -scale 1/8` does, without starting a process per file).
//
//   images_bench   prints "thumbs/djpeg-scaled" (time until every thumbnail is in the list, as
//                  a ratio of medians of alternated runs) and "stall/open": the longest gap
//                  between two ticks of a 5 ms timer on the user-interface thread while the
//                  thumbnails load, by the wall clock (a wait on a lock or the disk counts),
//                  against opening the 1280 x 20000 page to its first painted view in the same run

#include "BenchView.h"
#include "TickGaps.h"
#include "tabs/CImageListModel.h"
#include "tabs/CImagesView.h"
#include "tabs/CThumbnailCtrl.h"
#include "tabs/ImageViewSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kCount = 300;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kRuns = 3;

// A photograph-like picture: gradients with grain, so the decoder has real work.
QByteArray MakeJpeg(int nSeed) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    QPainter dc(&picture);
    QRandomGenerator rng{quint32(nSeed)};
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, QColor::fromHsv(int(rng.bounded(360)), 160, 230));
    gradient.setColorAt(1, QColor::fromHsv(int(rng.bounded(360)), 200, 80));
    dc.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        dc.fillRect(int(rng.bounded(kWidth)), int(rng.bounded(kHeight)), 120, 80,
                    QColor::fromHsv(int(rng.bounded(360)), 200, 200));
    dc.end();
    for (int i = 0; i < kWidth * kHeight / 30; ++i)
        picture.setPixel(int(rng.bounded(kWidth)), int(rng.bounded(kHeight)),
                         qRgb(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(picture);
    return bytes;
}

struct JpegFailure {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr pInfo) {
    longjmp(reinterpret_cast<JpegFailure*>(pInfo->err)->jump, 1);
}

// One file as djpeg -scale 1/8 decodes it: read, decode at an eighth, rows into memory.
bool DecodeEighth(const QString& strPath, std::vector<unsigned char>& pixels) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.pub);
    failure.pub.error_exit = OnJpegError;
    jpeg_create_decompress(&info);
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 (unsigned long)(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    const size_t nStride = size_t(info.output_width) * size_t(info.output_components);
    pixels.resize(nStride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW pRow = pixels.data() + nStride * info.output_scanline;
        jpeg_read_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString strScrap = dir.path() + QStringLiteral("/scrap");
    const QString strImages = strScrap + QStringLiteral("/Images");
    QDir().mkpath(strImages);
    std::vector<QByteArray> samples;
    for (int i = 0; i < 6; ++i)
        samples.push_back(MakeJpeg(20261215 + i));
    QStringList paths;
    for (int i = 0; i < kCount; ++i) {
        const QString strPath =
            strImages + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QChar('0'));
        const QByteArray& bytes = samples[size_t(i) % samples.size()];
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(strPath));
            return 1;
        }
        paths.append(strPath);
    }
    std::fprintf(stderr, "%d pictures of %d x %d, %lld bytes each on average\n", kCount, kWidth,
                 kHeight, qlonglong(samples[0].size()));
    const QString strPage = dir.path() + QStringLiteral("/page.jpg");
    {
        QImageWriter writer(strPage, "jpeg");
        writer.setQuality(90);
        if (!writer.write(bench::MakePage())) {
            std::fprintf(stderr, "cannot write the test page\n");
            return 1;
        }
    }
    if (bench::TimePageOpen(strPage) < 0) { // loads the plugins once
        std::fprintf(stderr, "cannot open the test page\n");
        return 1;
    }

    // Wakes the waiting loop now and then, should no result come.
    QTimer heartbeat;
    heartbeat.start(200);
    std::vector<double> reference, ours, stalls, opens;
    CTickGaps gaps;
    std::vector<unsigned char> pixels;
    for (int nRun = 0; nRun < kRuns; ++nRun) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& strPath : std::as_const(paths)) {
            if (!DecodeEighth(strPath, pixels)) {
                std::fprintf(stderr, "reference decode failed\n");
                return 1;
            }
        }
        reference.push_back(double(timer.nsecsElapsed()) / 1e6);

        ImageViewSettings settings;
        CImagesView view;
        view.SetSettings(&settings);
        view.resize(1000, 800);
        view.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        view.SetImageFolder(strScrap);
        CThumbnailCtrl* pList = view.GetThumbnailCtrl();
        const CImageListModel* pModel = pList->GetModel();
        gaps.Begin();
        timer.restart();
        if (!view.ShowCurrentMode()) {
            std::fprintf(stderr, "nothing listed\n");
            return 1;
        }
        const auto allThere = [pModel] {
            for (int i = 0; i < pModel->rowCount(); ++i)
                if (pModel->Thumbnail(i).isNull())
                    return false;
            return pModel->rowCount() == kCount;
        };
        while (!allThere()) {
            if (timer.elapsed() > 120000) {
                std::fprintf(stderr, "thumbnails did not arrive\n");
                return 1;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The last cells are painted too.
        QCoreApplication::processEvents();
        stalls.push_back(gaps.End());
        opens.push_back(bench::TimePageOpen(strPage));
        if (opens.back() < 0)
            return 1;
        std::fprintf(stderr,
                     "run %d: djpeg-scaled %.1f ms, thumbnails %.1f ms, longest gap %.1f ms, page "
                     "open %.1f ms\n",
                     nRun + 1, reference.back(), ours.back(), stalls.back(), opens.back());
    }
    using bench::Median;
    std::printf("thumbs/djpeg-scaled: %.3f  (thumbnails %.1f ms / djpeg-scaled %.1f ms, medians "
                "of %d alternated runs, wall clock)\n",
                Median(ours) / Median(reference), Median(ours), Median(reference), kRuns);
    std::printf("stall/open: %.3f  (longest gap between 5 ms ticks %.1f ms / page open %.1f ms, "
                "medians of %d runs, wall clock)\n",
                Median(stalls) / Median(opens), Median(stalls), Median(opens), kRuns);
    return 0;
}
