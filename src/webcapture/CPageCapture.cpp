#include "CPageCapture.h"

#include "CCapturePage.h"
#include "CPictureFetcher.h"

#include <QNetworkCookieJar>
#include <QPainter>
#include <QTimer>
#include <QWebEngineCookieStore>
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
// A page whose scripts keep the engine busy answers none of ours: the capture gives up then.
constexpr int kScriptAnswerMs = 8000;
// The whole capture ends by then, however the page behaves (a tall page's slices and pictures
// take their time after the load).
constexpr int kWatchdogExtraMs = 180000;

const char* const kMarkerId = "__movrel_sync";

// Lazy pictures are asked for at once, sticky elements stay in their place, and a page that
// scrolls inside one big element instead of the document (html and body not scrolling) has that
// element unrolled, so the document holds the whole content. Gives the document's height.
const char* const kPrepareScript = R"JS(
(function () {
  for (const img of document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'))
    img.loading = 'eager';
  for (const el of document.querySelectorAll('*')) {
    const p = getComputedStyle(el).position;
    if (p === 'sticky' || p === '-webkit-sticky')
      el.style.setProperty('position', 'relative', 'important');
  }
  const height = () => Math.max(document.documentElement.scrollHeight,
                                document.body ? document.body.scrollHeight : 0);
  if (height() <= window.innerHeight + 1) {
    let best = null, bestArea = 0;
    for (const el of document.querySelectorAll('body *')) {
      if (el.scrollHeight <= el.clientHeight + 1)
        continue;
      const oy = getComputedStyle(el).overflowY;
      if (oy !== 'auto' && oy !== 'scroll' && oy !== 'overlay')
        continue;
      const area = el.clientWidth * el.clientHeight;
      if (area > bestArea) { best = el; bestArea = area; }
    }
    if (best && bestArea >= window.innerWidth * window.innerHeight / 3) {
      for (let el = best; el; el = el.parentElement) {
        const p = getComputedStyle(el).position;
        if (p === 'fixed')
          el.style.setProperty('position', 'absolute', 'important');
        if (p === 'fixed' || p === 'absolute')
          el.style.setProperty('bottom', 'auto', 'important');
        el.style.setProperty('overflow', 'visible', 'important');
        el.style.setProperty('height', 'auto', 'important');
        el.style.setProperty('max-height', 'none', 'important');
      }
    }
  }
  return height();
})()
)JS";

// Scrolls through the page once, a viewport at a time, so that pictures loaded on scrolling are
// asked for. A step waits for the frame that shows it and the visibility checks that follow it;
// only while pictures are still coming in does it give them a moment more.
const char* const kScrollPassScript = R"JS(
(function () {
  window.__movrelScrolled = false;
  const height = () => Math.max(document.documentElement.scrollHeight,
                                document.body ? document.body.scrollHeight : 0);
  const frame = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  const loading = () => Array.from(document.images).some(i => !i.complete);
  (async () => {
    const step = Math.max(200, window.innerHeight);
    for (let y = step; y < height() && y < %1; y += step) {
      window.scrollTo(0, y);
      await frame();
      if (loading())
        await new Promise(r => setTimeout(r, 20));
    }
    window.scrollTo(0, 0);
    await frame();
    window.__movrelScrolled = true;
  })();
  return true;
})()
)JS";

const char* const kPicturesLoadedScript = R"JS(
Array.from(document.images).every(i => i.complete)
)JS";

// The document's height, and whether a big element still scrolls content of its own that the
// document does not hold (the picture would then show its first screen only).
const char* const kHeightScript = R"JS(
(function () {
  const height = Math.max(document.documentElement.scrollHeight,
                          document.body ? document.body.scrollHeight : 0);
  let cut = false;
  if (height <= window.innerHeight + 1) {
    for (const el of document.querySelectorAll('body *')) {
      if (el.scrollHeight > el.clientHeight + 1 &&
          el.clientWidth * el.clientHeight >= window.innerWidth * window.innerHeight / 3 &&
          getComputedStyle(el).overflowY !== 'visible') {
        cut = true;
        break;
      }
    }
  }
  return [height, cut];
})()

)JS";

// The title, the visible text and the pictures the page shows (loaded, each address once), also
// those in frames of the page's own origin.
const char* const kReadScript = R"JS(
(function () {
  const seen = new Set();
  const pictures = [];
  const docs = [document];
  for (let i = 0; i < docs.length; ++i) {
    for (const frame of docs[i].querySelectorAll('iframe, frame')) {
      try {
        if (frame.contentDocument)
          docs.push(frame.contentDocument);
      } catch (e) {
      }
    }
    for (const img of docs[i].images) {
      const src = img.currentSrc || img.src;
      if (!src || !img.complete || img.naturalWidth === 0 || seen.has(src))
        continue;
      seen.add(src);
      pictures.push(src);
    }
  }
  return { title: document.title || '',
           text: document.body ? document.body.innerText : '',
           pictures: pictures };
})()
)JS";

// Scrolls to a slice. Fixed elements are drawn once: those at the top of the first slice stay
// there; those in its lower half (a cookie notice, a chat button at the bottom) would cover the
// article, so they are not drawn at all; from the second slice on every fixed element (other
// than the marker) is hidden.
const char* const kScrollScript = R"JS(
(function (y, hideAll) {
  for (const el of document.querySelectorAll('*')) {
    if (el.id === '%1' || getComputedStyle(el).position !== 'fixed')
      continue;
    if (hideAll || el.getBoundingClientRect().top >= window.innerHeight / 2)
      el.style.setProperty('visibility', 'hidden', 'important');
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
      m_pWatchdog(new QTimer(this)), m_pScriptTimer(new QTimer(this)) {
    m_pLoadTimer->setSingleShot(true);
    m_pWatchdog->setSingleShot(true);
    m_pScriptTimer->setSingleShot(true);
    m_pScriptTimer->setInterval(kScriptAnswerMs);
    connect(m_pScriptTimer, &QTimer::timeout, this, [this]() {
        Fail(QStringLiteral("Webページのスクリプトが応答しないため、取り込みをやめました。\n%1")
                 .arg(m_options.url.toDisplayString()));
    });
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
    // The pictures are fetched with the cookies the page got.
    m_pCookies = new QNetworkCookieJar(this);
    QWebEngineCookieStore* pStore = m_pProfile->cookieStore();
    connect(pStore, &QWebEngineCookieStore::cookieAdded, m_pCookies,
            [pJar = m_pCookies](const QNetworkCookie& cookie) { pJar->insertCookie(cookie); });
    connect(pStore, &QWebEngineCookieStore::cookieRemoved, m_pCookies,
            [pJar = m_pCookies](const QNetworkCookie& cookie) { pJar->deleteCookie(cookie); });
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
    QTimer::singleShot(2000, this, [this]() {
        if (m_state != State::Failing || m_bDownload)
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
    const QString strError =
        QStringLiteral("このアドレスはWebページではなくダウンロードするファイルの"
                       "ため、取り込みませんでした。\n%1")
            .arg(pDownload->url().toDisplayString());
    m_state = State::Failing;
    m_bDownload = true;
    // The engine removes what it had already received once the cancel has gone through; ending
    // before that would leave those bytes behind.
    if (pDownload->isFinished()) {
        Fail(strError);
        return;
    }
    connect(pDownload, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, strError]() { Fail(strError); });
    QTimer::singleShot(3000, this, [this, strError]() { Fail(strError); });
}

void CPageCapture::Prepare() {
    m_state = State::Preparing;
    emit progress(45, QStringLiteral("ページを整えています..."));
    Run(QString::fromLatin1(kPrepareScript), [this](const QVariant& height) {
        // The scroll pass goes at the height the slices are taken at: a few steps, not one per
        // first screen.
        // (never below the first window: a page still loading may not have its height yet)
        const int nView =
            qBound(kFirstViewHeight, height.toInt(),
                   qMax(kFirstViewHeight, qMin(m_options.nSliceHeight, m_options.nMaxHeight)));
        ResizeView(nView);
        SyncFrame([this]() {
            Run(QString::fromLatin1(kScrollPassScript).arg(m_options.nMaxHeight),
                [this](const QVariant&) { WaitForPictures(0); });
        });
    });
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
        const QVariantList result = value.toList();
        const int nHeight = qMax(1, result.value(0).toInt());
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
        if (result.value(1).toBool())
            emit notice(QStringLiteral("このページは内容をページの中の枠でスクロールするため、"
                                       "最初の画面に見える部分だけを取り込みました。"));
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
    QString strError;
    if (!m_writer.Begin(m_strTitle, url, strError)) {
        Fail(strError);
        return;
    }
    emit tempRootMade(m_writer.TempRoot());
    if (!m_writer.WriteMain(m_picture, strError) || !m_writer.WriteContent(m_strText, strError)) {
        Fail(strError);
        return;
    }
    m_picture = QImage();
    QList<QUrl> urls;
    for (const QString& strPicture : std::as_const(m_pictures))
        urls.append(QUrl(strPicture));
    m_pFetcher = new CPictureFetcher(m_writer, this);
    m_pFetcher->SetPage(url, m_pProfile->httpUserAgent().toUtf8(), m_pCookies);
    connect(m_pFetcher, &CPictureFetcher::progress, this, [this](int nDone, int nTotal) {
        emit progress(
            88 + 11 * nDone / qMax(1, nTotal),
            QStringLiteral("ページの画像を取り込んでいます (%1/%2)...").arg(nDone).arg(nTotal));
    });
    connect(m_pFetcher, &CPictureFetcher::finished, this, [this]() {
        if (m_state == State::Done)
            return;
        if (m_pFetcher->Failed() > 0)
            emit notice(QStringLiteral("ページの画像のうち %1 個を保存できませんでした。")
                            .arg(m_pFetcher->Failed()));
        m_state = State::Done;
        m_pWatchdog->stop();
        emit progress(100, QStringLiteral("完了しました。"));
        emit finished(m_writer.Finish());
    });
    m_pFetcher->Start(urls);
}

void CPageCapture::Fail(const QString& strText) {
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    m_pLoadTimer->stop();
    m_pWatchdog->stop();
    m_pScriptTimer->stop();
    if (m_pPage)
        m_pPage->triggerAction(QWebEnginePage::Stop);
    emit failed(strText);
}

void CPageCapture::Run(const QString& strScript, std::function<void(const QVariant&)> callback) {
    if (m_state == State::Done)
        return;
    // The view outlives every script it runs (it is destroyed with this object).
    m_pScriptTimer->start();
    m_pPage->runJavaScript(strScript, QWebEngineScript::ApplicationWorld,
                           [this, callback](const QVariant& result) {
                               m_pScriptTimer->stop();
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
