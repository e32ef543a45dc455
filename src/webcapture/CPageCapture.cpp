#include "CPageCapture.h"

#include "CCapturePage.h"
#include "CPictureFetcher.h"
#include "capture/CaptureFolder.h"
#include "store/ScrapStore.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The viewport a page is first laid out in, before its height is known.
constexpr int kFirstViewHeight = 800;
// How long one frame may take to reach the screen (a tall slice of a heavy page is slow).
constexpr int kFrameWaitMs = 30000;
constexpr int kPollMs = 10;
// After the load: time for pictures still coming in.
constexpr int kPictureWaitMs = 10000;
// The whole capture ends by then, however the page behaves.
constexpr int kWatchdogExtraMs = 180000;

const char* const kMarkerId = "__movrel_sync";

// Lazy pictures are asked for at once, sticky elements stay in their place, and the page is
// scrolled through once so that pictures loaded on scrolling come in.
const char* const kPrepareScript = R"JS(
(function () {
  for (const img of document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'))
    img.loading = 'eager';
  for (const el of document.querySelectorAll('*')) {
    const p = getComputedStyle(el).position;
    if (p === 'sticky' || p === '-webkit-sticky')
      el.style.setProperty('position', 'relative', 'important');
  }
  window.__movrelScrolled = false;
  const height = () => Math.max(document.documentElement.scrollHeight,
                                document.body ? document.body.scrollHeight : 0);
  (async () => {
    const step = Math.max(200, window.innerHeight);
    for (let y = 0; y < height() && y < %1; y += step) {
      window.scrollTo(0, y);
      await new Promise(r => requestAnimationFrame(() => setTimeout(r, 20)));
    }
    window.scrollTo(0, 0);
    await new Promise(r => requestAnimationFrame(() => setTimeout(r, 20)));
    window.__movrelScrolled = true;
  })();
  return true;
})()
)JS";

const char* const kPicturesLoadedScript = R"JS(
Array.from(document.images).every(i => i.complete)
)JS";

const char* const kHeightScript = R"JS(
Math.max(document.documentElement.scrollHeight, document.body ? document.body.scrollHeight : 0)
)JS";

// The title, the visible text and the pictures the page shows (loaded, each address once).
const char* const kReadScript = R"JS(
(function () {
  const seen = new Set();
  const pictures = [];
  for (const img of document.images) {
    const src = img.currentSrc || img.src;
    if (!src || !img.complete || img.naturalWidth === 0 || seen.has(src))
      continue;
    seen.add(src);
    pictures.push(src);
  }
  return { title: document.title || '',
           text: document.body ? document.body.innerText : '',
           pictures: pictures };
})()
)JS";

// Scrolls to a slice; from the second slice on, fixed elements (other than the marker) are
// hidden: they were drawn in the first one.
const char* const kScrollScript = R"JS(
(function (y, hideFixed) {
  if (hideFixed) {
    for (const el of document.querySelectorAll('*')) {
      if (el.id !== '%1' && getComputedStyle(el).position === 'fixed')
        el.style.setProperty('visibility', 'hidden', 'important');
    }
  }
  window.scrollTo(0, y);
  return window.scrollY;
})(%2, %3)
)JS";

const char* const kMarkerScript = R"JS(
(function (colour) {
  let m = document.getElementById('%1');
  if (!m) {
    m = document.createElement('div');
    m.id = '%1';
    document.documentElement.appendChild(m);
  }
  m.style.cssText = 'position:fixed!important;right:0!important;bottom:0!important;' +
    'width:1px!important;height:1px!important;margin:0!important;padding:0!important;' +
    'border:0!important;z-index:2147483647!important;pointer-events:none!important;' +
    'visibility:visible!important;opacity:1!important;transform:none!important;' +
    'display:' + (colour ? 'block' : 'none') + '!important;' +
    'background:' + (colour || 'transparent') + '!important;';
  return true;
})(%2)
)JS";

bool SameColour(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= 6;
}

} // namespace

CPageCapture::CPageCapture(const CaptureOptions& options, QObject* pParent)
    : QObject(pParent), m_options(options), m_pLoadTimer(new QTimer(this)),
      m_pWatchdog(new QTimer(this)) {
    m_pLoadTimer->setSingleShot(true);
    m_pWatchdog->setSingleShot(true);
}

CPageCapture::~CPageCapture() {
    // The page goes before its profile.
    m_pView.reset();
}

void CPageCapture::Start() {
    // Off the record: nothing of the page (cookies, cache) is kept on disk.
    m_pProfile = std::make_unique<QWebEngineProfile>();
    connect(m_pProfile.get(), &QWebEngineProfile::downloadRequested, this,
            &CPageCapture::OnDownload);
    m_pView = std::make_unique<QWebEngineView>();
    m_pPage = new CCapturePage(m_pProfile.get(), m_pView.get());
    QWebEngineSettings* pSettings = m_pPage->settings();
    pSettings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    pSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pSettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    pSettings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    pSettings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    pSettings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    pSettings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    m_pView->setPage(m_pPage);
    ResizeView(kFirstViewHeight);
    m_pView->show();

    connect(m_pPage, &QWebEnginePage::loadingChanged, this, &CPageCapture::OnLoadingChanged);
    connect(m_pPage, &QWebEnginePage::loadFinished, this, &CPageCapture::OnLoadFinished);
    connect(m_pPage, &QWebEnginePage::loadProgress, this, [this](int nPercent) {
        if (m_state == State::Loading)
            emit progress(5 + nPercent * 35 / 100, QStringLiteral("ページを読み込んでいます..."));
    });
    connect(m_pPage, &QWebEnginePage::renderProcessTerminated, this,
            [this]() { Fail(QStringLiteral("ページを表示するプロセスが途中で終了しました。")); });
    connect(m_pLoadTimer, &QTimer::timeout, this, &CPageCapture::OnLoadTimeout);
    connect(m_pWatchdog, &QTimer::timeout, this,
            [this]() { Fail(QStringLiteral("Webページを時間内に取り込めませんでした。")); });
    m_pLoadTimer->start(m_options.nTimeoutSeconds * 1000);
    m_pWatchdog->start(m_options.nTimeoutSeconds * 1000 + kWatchdogExtraMs);
    emit progress(5, QStringLiteral("ページを読み込んでいます..."));
    m_pPage->load(m_options.url);
}

void CPageCapture::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (qEnvironmentVariableIsSet("MOVREL_CAPTURE_DEBUG"))
        qWarning("loading status %d domain %d code %d error page %d %s", int(info.status()),
                 int(info.errorDomain()), info.errorCode(), int(info.isErrorPage()),
                 qPrintable(info.errorString()));
    // The load's details may come just after loadFinished(false).
    if (m_state != State::Loading && m_state != State::Failing)
        return;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        m_nHttpStatus = info.errorCode();
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus || info.isErrorPage())
        m_bLoadFailed = true;
}

void CPageCapture::OnLoadFinished(bool bOk) {
    if (m_state != State::Loading)
        return;
    if (bOk && !m_bLoadFailed && m_nHttpStatus < 400) {
        m_pLoadTimer->stop();
        Prepare();
        return;
    }
    // A download shows as a failed load too; its own signal may come a moment later.
    m_state = State::Failing;
    QTimer::singleShot(300, this, [this]() {
        if (m_state != State::Failing)
            return;
        const QString strAddress = m_options.url.toDisplayString();
        if (m_nHttpStatus >= 400)
            Fail(QStringLiteral("Webページを読み込めませんでした (HTTP %1)。\n%2")
                     .arg(m_nHttpStatus)
                     .arg(strAddress));
        else
            Fail(QStringLiteral("Webページを読み込めませんでした。アドレスとネットワークの"
                                "接続を確かめてください。\n%1")
                     .arg(strAddress));
    });
}

void CPageCapture::OnLoadTimeout() {
    if (m_state != State::Loading)
        return;
    m_state = State::Preparing;
    m_pPage->triggerAction(QWebEnginePage::Stop);
    // Whatever arrived is captured; a page that never answered at all is not.
    Run(QStringLiteral("location.href"), [this](const QVariant& href) {
        if (!href.toString().startsWith(QLatin1String("http"))) {
            Fail(QStringLiteral("Webページが時間内に応答しませんでした。\n%1")
                     .arg(m_options.url.toDisplayString()));
            return;
        }
        emit notice(QStringLiteral("Webページの読み込みが %1 秒で終わらなかったため、"
                                   "そこまでに読み込まれた内容を取り込みました。")
                        .arg(m_options.nTimeoutSeconds));
        Prepare();
    });
}

void CPageCapture::OnDownload(QWebEngineDownloadRequest* pDownload) {
    pDownload->cancel();
    if (m_state == State::Done)
        return;
    Fail(QStringLiteral("このアドレスはWebページではなくダウンロードするファイルのため、"
                        "取り込みませんでした。\n%1")
             .arg(pDownload->url().toDisplayString()));
}

void CPageCapture::Prepare() {
    m_state = State::Preparing;
    emit progress(45, QStringLiteral("ページを整えています..."));
    Run(QString::fromLatin1(kPrepareScript).arg(m_options.nMaxHeight),
        [this](const QVariant&) { WaitForPictures(0); });
}

void CPageCapture::WaitForPictures(int nRounds) {
    if (m_state == State::Done)
        return;
    // First the scroll through the page, then the pictures it asked for.
    Run(QStringLiteral("window.__movrelScrolled === true && (%1)")
            .arg(QString::fromLatin1(kPicturesLoadedScript).trimmed()),
        [this, nRounds](const QVariant& ready) {
            if (ready.toBool() || nRounds * 50 >= kPictureWaitMs) {
                Measure(0);
                return;
            }
            QTimer::singleShot(50, this, [this, nRounds]() { WaitForPictures(nRounds + 1); });
        });
}

void CPageCapture::Measure(int nRound) {
    Run(QString::fromLatin1(kHeightScript), [this, nRound](const QVariant& value) {
        const int nHeight = qMax(1, value.toInt());
        const int nCapped = qMin(nHeight, m_options.nMaxHeight);
        const int nView = qMin(nCapped, m_options.nSliceHeight);
        // The viewport's height can change the page's (elements sized by it): measure again.
        if (nView != m_nViewHeight && nRound < 3) {
            ResizeView(nView);
            SyncFrame([this, nRound]() { Measure(nRound + 1); });
            return;
        }
        m_nPageHeight = qMax(nCapped, m_nViewHeight);
        m_nPageHeight = qMin(m_nPageHeight, m_options.nMaxHeight);
        if (nHeight > m_options.nMaxHeight)
            emit notice(QStringLiteral("ページの高さが %1 ピクセルを超えるため、%1 ピクセルで"
                                       "切り取りました。")
                            .arg(m_options.nMaxHeight));
        ReadPage();
    });
}

void CPageCapture::ReadPage() {
    emit progress(55, QStringLiteral("テキストと画像を集めています..."));
    Run(QString::fromLatin1(kReadScript), [this](const QVariant& value) {
        const QVariantMap page = value.toMap();
        m_strTitle = page.value(QStringLiteral("title")).toString();
        m_strText = page.value(QStringLiteral("text")).toString();
        m_pictures = page.value(QStringLiteral("pictures")).toStringList();
        m_picture = QImage(m_options.nWidth, m_nPageHeight, QImage::Format_RGB32);
        if (m_picture.isNull()) {
            Fail(QStringLiteral("ページの画像を作るためのメモリが足りません。"));
            return;
        }
        m_picture.fill(Qt::white);
        m_nSlices = (m_nPageHeight + m_nViewHeight - 1) / m_nViewHeight;
        m_state = State::Capturing;
        CaptureSlice(0);
    });
}

void CPageCapture::CaptureSlice(int nIndex) {
    if (m_state == State::Done)
        return;
    const int nTop = nIndex * m_nViewHeight;
    if (nTop >= m_nPageHeight) {
        WriteCapture();
        return;
    }
    emit progress(60 + 25 * nIndex / qMax(1, m_nSlices),
                  QStringLiteral("ページを描いています (%1/%2)...").arg(nIndex + 1).arg(m_nSlices));
    const QString strScript = QString::fromLatin1(kScrollScript)
                                  .arg(QLatin1String(kMarkerId))
                                  .arg(nTop)
                                  .arg(nIndex > 0 ? QLatin1String("true") : QLatin1String("false"));
    Run(strScript, [this, nIndex, nTop](const QVariant& scrollY) {
        const int nScrolled = scrollY.toInt();
        SyncFrame([this, nIndex, nTop, nScrolled]() {
            const QImage shot = m_pView->grab().toImage();
            const int nRows = qMin(m_nViewHeight, m_nPageHeight - nTop);
            const int nFrom = nTop - nScrolled;
            if (shot.width() < m_options.nWidth || nFrom < 0 || nFrom + nRows > shot.height()) {
                // The page would not scroll this far (scrolling switched off by the page).
                m_picture = m_picture.copy(0, 0, m_options.nWidth, nTop);
                m_nPageHeight = nTop;
                emit notice(QStringLiteral("ページをこれ以上スクロールできないため、%1 ピクセルで"
                                           "切り取りました。")
                                .arg(nTop));
                WriteCapture();
                return;
            }
            {
                QPainter painter(&m_picture);
                painter.drawImage(QPoint(0, nTop), shot, QRect(0, nFrom, m_options.nWidth, nRows));
            }
            CaptureSlice(nIndex + 1);
        });
    });
}

void CPageCapture::WriteCapture() {
    if (m_state == State::Done)
        return;
    if (m_picture.isNull() || m_picture.height() == 0) {
        Fail(QStringLiteral("ページを描くことができませんでした。"));
        return;
    }
    emit progress(86, QStringLiteral("取り込んだページを保存しています..."));
    const QUrl url = m_pPage->url().isValid() ? m_pPage->url() : m_options.url;
    QString strTempRoot;
    m_strFolder = MakeCaptureFolder(m_strTitle, url, strTempRoot);
    if (m_strFolder.isEmpty()) {
        Fail(QStringLiteral("一時フォルダを作ることができませんでした。"));
        return;
    }
    emit tempRootMade(strTempRoot);
    // Encoded in memory, then written by the checked writer: a full disk is told, not hidden.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    QString strError;
    if (!writer.write(m_picture) ||
        !WriteFileAtomically(m_strFolder + u'/' + ScrapFiles::Main, jpeg, &strError)) {
        Fail(QStringLiteral("ページの画像を保存できませんでした。\n") + strError);
        return;
    }
    buffer.close();
    jpeg = QByteArray();
    m_picture = QImage();
    if (!WriteContentText(m_strFolder, CaptureContentText(url, m_strTitle, m_strText), &strError)) {
        Fail(QStringLiteral("ページのテキストを保存できませんでした。\n") + strError);
        return;
    }
    QList<QUrl> urls;
    for (const QString& strPicture : std::as_const(m_pictures))
        urls.append(QUrl(strPicture));
    const QString strImages = m_strFolder + u'/' + ScrapFiles::Images;
    m_pFetcher = new CPictureFetcher(strImages, this);
    connect(m_pFetcher, &CPictureFetcher::progress, this, [this](int nDone, int nTotal) {
        emit progress(
            88 + 11 * nDone / qMax(1, nTotal),
            QStringLiteral("ページの画像を取り込んでいます (%1/%2)...").arg(nDone).arg(nTotal));
    });
    connect(m_pFetcher, &CPictureFetcher::finished, this, [this, strImages]() {
        if (m_state == State::Done)
            return;
        QDir().rmdir(strImages); // only when no picture came
        m_state = State::Done;
        m_pWatchdog->stop();
        emit progress(100, QStringLiteral("完了しました。"));
        emit finished(m_strFolder);
    });
    m_pFetcher->Start(urls);
}

void CPageCapture::Fail(const QString& strText) {
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    m_pLoadTimer->stop();
    m_pWatchdog->stop();
    if (m_pPage)
        m_pPage->triggerAction(QWebEnginePage::Stop);
    emit failed(strText);
}

void CPageCapture::Run(const QString& strScript, std::function<void(const QVariant&)> callback) {
    if (m_state == State::Done)
        return;
    // The view outlives every script it runs (it is destroyed with this object).
    m_pPage->runJavaScript(strScript, QWebEngineScript::ApplicationWorld,
                           [this, callback](const QVariant& result) {
                               if (m_state != State::Done)
                                   callback(result);
                           });
}

void CPageCapture::SyncFrame(std::function<void()> callback) {
    ++m_nSync;
    // Two colours no page is likely to have in its bottom-right pixel, taken in turn.
    const QRgb colour = (m_nSync % 2) ? qRgb(1, 254, 3) : qRgb(254, 3, 1);
    const QString strColour =
        QStringLiteral("'rgb(%1,%2,%3)'").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
    Run(QString::fromLatin1(kMarkerScript).arg(QLatin1String(kMarkerId), strColour),
        [this, colour, callback](const QVariant&) {
            PollMarker(colour, true, kFrameWaitMs / kPollMs, [this, colour, callback]() {
                // The marker is on screen, so is everything changed before it; now take it off.
                Run(QString::fromLatin1(kMarkerScript)
                        .arg(QLatin1String(kMarkerId), QStringLiteral("null")),
                    [this, colour, callback](const QVariant&) {
                        PollMarker(colour, false, kFrameWaitMs / kPollMs, callback);
                    });
            });
        });
}

void CPageCapture::PollMarker(QRgb colour, bool bShown, int nTries,
                              std::function<void()> callback) {
    if (m_state == State::Done)
        return;
    const QImage pixel =
        m_pView->grab(QRect(m_options.nWidth - 1, m_nViewHeight - 1, 1, 1)).toImage();
    const bool bSeen = !pixel.isNull() && SameColour(pixel.pixel(0, 0), colour);
    if (bSeen == bShown || nTries <= 0) {
        callback();
        return;
    }
    QTimer::singleShot(kPollMs, this, [this, colour, bShown, nTries, callback]() {
        PollMarker(colour, bShown, nTries - 1, callback);
    });
}

void CPageCapture::ResizeView(int nHeight) {
    m_nViewHeight = nHeight;
    m_pView->resize(m_options.nWidth, nHeight);
}
