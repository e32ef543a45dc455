#include "page/CSBImage.h"

#include "page/CPageLoader.h"
#include "page/CPageRenderer.h"
#include "page/HistoryItems.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

const char* const kTooLarge = "画像が大き過ぎるため作成に失敗しました。";
const char* const kCannotRead = "画像を読み込むことができません。\n%1\n%2";

// The text after the last '.', lower-cased; null when there is no dot.
QString ExtensionAfterDot(const QString& strPath) {
    const int nDot = strPath.lastIndexOf(QLatin1Char('.'));
    return nDot < 0 ? QString() : strPath.mid(nDot + 1).toLower();
}

} // namespace

CSBImage::CSBImage(QObject* pParent) : QObject(pParent) {}

CSBImage::~CSBImage() {
    // Nothing may still be writing the pixels when they go.
    StopLoad();
    emit displayReleasing();
    LeavePictureToCache();
    ClearShapes();
}

const VIEWSTATE& CSBImage::CurrentState() const {
    return m_states[size_t(qBound(0, m_nViewState, int(m_states.size()) - 1))];
}

VIEWSTATE& CSBImage::ShownState() {
    return m_states[size_t(qBound(0, m_nViewState, int(m_states.size()) - 1))];
}

const VIEWSTATE& CSBImage::State(int nState) const {
    return m_states[size_t(qBound(0, nState, int(m_states.size()) - 1))];
}

QRect CSBImage::StateViewRect(const VIEWSTATE& state) {
    return state.nZoom == state.nCutZoom ? state.rcCut : state.rcView;
}

QSize CSBImage::Extent() const {
    return m_pDisplay ? StateViewRect(CurrentState()).size() : QSize(0, 0);
}

void CSBImage::ResetState() {
    m_states.assign(VIEWSTATE_COUNT, VIEWSTATE());
    m_nTopState = 0;
    emit displayReleasing();
    m_pDisplay = nullptr;
    ++m_nDisplayGeneration;
    m_rcCutout = QRect();
    emit pictureReset();
}

bool CSBImage::LoadPicture() {
    m_bQuietFailure = true;
    const bool bBegun = BeginLoad();
    WaitForLoad();
    m_bQuietFailure = false;
    return bBegun && (m_strPath.isEmpty() || m_pPicture);
}

bool CSBImage::BeginLoad() {
    if (m_strPath.isEmpty()) {
        m_bSaved = 1;
        m_nZoom = (m_pPicture && m_pPicture->width() != 0 && m_pPicture->height() != 0) ? 100 : 0;
        emit extentTaken();
        return true;
    }
    StopLoad();
    emit displayReleasing();
    LeavePictureToCache();
    ResetState();

    const int nDot = m_strPath.lastIndexOf(QLatin1Char('.'));
    const QString strExt = nDot < 0 ? QString() : m_strPath.mid(nDot).toLower();
    int nFormat = PICTURE_NONE;
    if (strExt == QLatin1String(".bmp"))
        nFormat = PICTURE_BMP;
    else if (strExt == QLatin1String(".jpg"))
        nFormat = PICTURE_JPEG;
    else
        return false;

    m_pPicture.reset();
    m_bReady = 0;
    m_bLoaded = 0;
    m_bPristine = false;
    m_bCutShort = false;
    QImage picture;
    std::unique_ptr<CPageLoader> pLoader;
    if (!m_pCache || !m_pCache->Take(m_strPath, picture, m_stamp)) {
        if (!m_pCache)
            m_stamp = CPageCache::StampOf(m_strPath);
        pLoader = std::make_unique<CPageLoader>();
        const CPictureCodec::LoadResult result = pLoader->Open(m_strPath, nFormat, picture);
        if (result == CPictureCodec::LOAD_TOO_LARGE) {
            // Refused from the header alone, before the pixels would take the memory.
            emit errorOccurred(QString::fromUtf8(kTooLarge));
        }
        if (result != CPictureCodec::LOAD_OK) {
            Changed();
            return false;
        }
        if (!pLoader->IsBanded())
            pLoader.reset(); // decoded whole already
    }
    auto pPicture = std::make_unique<QImage>(std::move(picture));
    if (pLoader)
        m_pArriving = std::move(pPicture);
    else
        m_pPicture = std::move(pPicture);

    m_bReady = PrepareDisplay() ? 1 : 0;
    if (!m_bReady) {
        m_pArriving.reset();
        Changed();
        return false;
    }
    m_bLoaded = 1;
    m_nZoom = 100;
    if (!pLoader) {
        m_bSaved = 1;
        MarkSaved();
        m_bPristine = true;
        m_nPristineGeneration = m_nDisplayGeneration;
        emit extentTaken();
        emit loadFinished(true);
        return true;
    }
    m_pLoader = std::move(pLoader);
    m_nRowsShown = 0;
    connect(m_pLoader.get(), &CPageLoader::rowsArrived, this, [this](int nRows) {
        if (nRows > m_nRowsShown) {
            const int nFrom = m_nRowsShown;
            m_nRowsShown = nRows;
            emit rowsArrived(nFrom, nRows);
        }
        emit loadProgressed();
    });
    connect(m_pLoader.get(), &CPageLoader::finished, this, &CSBImage::FinishLoad);
    emit extentTaken();
    emit loadStarted();
    m_pLoader->Start(*m_pArriving);
    if (m_pArriving->height() <= WHOLE_AT_ONCE_ROWS) {
        // About a screen: the first screen is all of it, so it comes whole (and a bad one is
        // refused before anything of it is shown, as LoadPicture refuses it).
        const bool bQuiet = m_bQuietFailure;
        m_bQuietFailure = true;
        WaitForLoad();
        m_bQuietFailure = bQuiet;
        return m_pPicture != nullptr;
    }
    return true;
}

void CSBImage::PaintOnDisplay(const QRect& rcDisplay, const std::function<void(QPainter&)>& paint) {
    if (!m_pDisplay)
        return;
    DisplayChanging();
    {
        QPainter dc(m_pDisplay);
        paint(dc);
    }
    DisplayChanged(rcDisplay);
}

void CSBImage::WaitForLoad() {
    if (m_pLoader && m_pLoader->IsRunning())
        m_pLoader->WaitForFinished();
}

int CSBImage::LoadPermille() const {
    return IsLoading() && m_pLoader ? m_pLoader->Permille() : 1000;
}

int CSBImage::RowsReady() const {
    if (!m_pDisplay)
        return 0;
    if (IsLoading())
        return m_pLoader ? qMin(m_pLoader->RowsReady(), m_pDisplay->height()) : 0;
    return m_pDisplay->height();
}

void CSBImage::FinishLoad(bool bOk, const QString& strError) {
    if (!m_pArriving)
        return;
    // A file that ended early: what it held is shown, the loader made the rest the placeholder
    // grey for good.
    const bool bCut = bOk && m_pLoader && m_pLoader->IsCutShort();
    // The loader's work is done; it goes once its own report is over.
    if (m_pLoader)
        m_pLoader.release()->deleteLater();
    if (bOk) {
        m_bCutShort = bCut;
        // The same pixels, now the loaded picture: the display stays where it is.
        m_pPicture = std::move(m_pArriving);
        m_bSaved = 1;
        MarkSaved();
        // A cut picture is not what its file holds: it is not left to the cache.
        m_bPristine = !bCut;
        m_nPristineGeneration = m_nDisplayGeneration;
        if (m_nRowsShown < m_pPicture->height()) {
            const int nFrom = m_nRowsShown;
            m_nRowsShown = m_pPicture->height();
            emit rowsArrived(nFrom, m_nRowsShown);
        }
        emit loadFinished(true);
        return;
    }
    // Bad further down than the top that may be on the screen already: the page is refused
    // as a bad picture is, and the user is told why the top went again.
    const QString strPath = m_strPath;
    ResetState();
    m_pArriving.reset();
    m_bReady = 0;
    m_bLoaded = 0;
    Changed();
    if (!m_bQuietFailure)
        emit errorOccurred(
            QString::fromUtf8(kCannotRead).arg(QDir::toNativeSeparators(strPath), strError));
    emit loadFinished(false);
}

void CSBImage::StopLoad() {
    if (!m_pLoader)
        return;
    m_pLoader->Stop();
    m_pLoader.reset();
    if (m_pArriving) {
        emit displayReleasing();
        if (m_pDisplay == m_pArriving.get())
            m_pDisplay = nullptr;
        m_pArriving.reset();
        ++m_nDisplayGeneration;
    }
}

void CSBImage::LeavePictureToCache() {
    if (!m_pCache || !m_pPicture || !m_bPristine || m_nDisplayGeneration != m_nPristineGeneration ||
        !m_pPicture->isDetached())
        return;
    m_bPristine = false;
    if (m_pDisplay == m_pPicture.get())
        m_pDisplay = nullptr;
    ++m_nDisplayGeneration;
    m_pCache->Put(m_strPath, m_stamp, std::move(*m_pPicture));
    m_pPicture.reset();
}

bool CSBImage::PrepareDisplay() {
    VIEWSTATE& state0 = m_states[0];
    state0 = VIEWSTATE();
    m_nTopState = 0;
    m_nViewState = 0;
    m_pDisplay = nullptr;

    if (m_pArriving) {
        // Its rows are still coming: already 32 bits, shown as they arrive.
        if (m_pArriving->isNull() || m_pArriving->format() != QImage::Format_RGB32)
            return false;
        m_pDisplay = m_pArriving.get();
        ++m_nDisplayGeneration;
        state0.rcSource = state0.rcView = state0.rcCut = m_pDisplay->rect();
        state0.nZoom = 100;
        emit displayPrepared(m_pDisplay->size());
        return true;
    }
    if (!m_pPicture)
        return false;
    const int nWidth = m_pPicture->width(), nHeight = m_pPicture->height();
    if (nWidth == 0 || nHeight == 0)
        return false;
    if (CPictureCodec::IsTooLarge(nWidth, nHeight)) {
        emit errorOccurred(QString::fromUtf8(kTooLarge));
        return false;
    }

    // The display is the picture itself in 32 bits: a picture in another format is replaced by
    // its 32-bit form (transparent pixels over black), so only one copy of the page is held.
    if (m_pPicture->format() != QImage::Format_RGB32) {
        QImage display;
        if (m_pPicture->hasAlphaChannel()) {
            display = QImage(nWidth, nHeight, QImage::Format_RGB32);
            if (!display.isNull()) {
                display.fill(Qt::black);
                QPainter dc(&display);
                dc.drawImage(0, 0, *m_pPicture);
            }
        } else {
            display = m_pPicture->convertToFormat(QImage::Format_RGB32);
        }
        if (display.isNull()) {
            emit errorOccurred(QString::fromUtf8(kTooLarge));
            return false;
        }
        *m_pPicture = std::move(display);
    }
    m_pDisplay = m_pPicture.get();
    ++m_nDisplayGeneration;

    state0.rcSource = state0.rcView = state0.rcCut = QRect(0, 0, nWidth, nHeight);
    state0.nZoom = 100;
    emit displayPrepared(QSize(nWidth, nHeight));
    return true;
}

void CSBImage::ApplyZoom(int nNewZoom) {
    // The selection lies over other pixels at another zoom.
    SettleSelection();
    VIEWSTATE& state = ShownState();
    if (nNewZoom != state.nZoom && state.nCutZoom > 0) {
        // Always from the exact cut rectangle, never from the last, already truncated view
        // size: a visit to 1 % must not cost the page its right edge at every other zoom.
        // 64-bit products: a long page at 1000 % would overflow 32 bits.
        const QRect& rc = state.rcCut;
        const qint64 nWidth = qint64(nNewZoom) * rc.width() / state.nCutZoom;
        const qint64 nHeight = qint64(nNewZoom) * rc.height() / state.nCutZoom;
        state.rcView = QRect(rc.left(), rc.top(), int(qMin<qint64>(nWidth, INT_MAX / 2)),
                             int(qMin<qint64>(nHeight, INT_MAX / 2)));
    }
    state.nZoom = nNewZoom;
    m_nZoom = nNewZoom;
    emit extentChanged();
}

void CSBImage::ResetAnnotations() {
    m_nTextBoxCount = 0;
    m_selection.Clear();
    ClearShapes();
}

void CSBImage::ClearShapes() {
    emit shapesCleared();
    m_selection.m_pLiftItem = nullptr; // its erase entry goes with the history
    m_history.clear();
    m_nKeptBytes = 0;
    m_shapes.clear();
    m_drafts.clear();
    m_posUndo = nullptr;
    m_posRedo = nullptr;
    MarkSaved();
}

void CSBImage::SetModified() {
    if (m_bPlacing)
        m_bPlacing = false;
    else
        m_bUnrecorded = true;
    emit modified();
}

int CSBImage::AppliedCount() const {
    if (!m_posUndo)
        return 0;
    int nCount = 1;
    for (const auto& pItem : m_history) {
        if (pItem.get() == m_posUndo)
            return nCount;
        ++nCount;
    }
    return 0;
}

void CSBImage::MarkSaved() {
    m_nSavedCount = AppliedCount();
    m_bUnrecorded = false;
    m_bPlacing = false;
}

bool CSBImage::IsAtSavedState() const {
    return !m_bUnrecorded && m_nSavedCount >= 0 && AppliedCount() == m_nSavedCount;
}

int CSBImage::FormatFromExtension(const QString& strExt) {
    // The page is written as BMP, JPEG or GIF, by the picture library's table of endings; a .pdf
    // name is taken so that the write fails with a message instead of silently.
    const int nFormat = PictureFormatFromExtension(strExt);
    if (nFormat == PICTURE_BMP || nFormat == PICTURE_JPEG || nFormat == PICTURE_GIF)
        return nFormat;
    return strExt.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? int(PICTURE_PDF)
                                                                          : int(PICTURE_NONE);
}

bool CSBImage::SavePictureAs(const QString& strPath) {
    if (!m_pPicture)
        return false;
    const QString strExt = ExtensionAfterDot(strPath);
    if (strExt.isEmpty())
        return false;
    const int nFormat = FormatFromExtension(strExt);
    if (nFormat == PICTURE_NONE || !m_pDisplay)
        return false;

    // Lifted range pixels belong in the picture before it is rendered; leaving them out would
    // save the white hole they left behind.
    if (m_selection.HasLifted())
        SettleSelection();
    // The cut-out as it lies; the shapes are drawn over it band by band as the encoder takes
    // its rows, so a page with shapes is never copied whole.
    const QImage page = CPageRenderer::CutOut(*m_pDisplay, CurrentState().rcSource);
    if (page.isNull())
        return false;
    CPictureCodec::BandPainter paintShapes;
    if (HasVisibleShapes())
        paintShapes = [this](QImage& band, int nFirstRow) {
            CPageRenderer::PaintPageBand(band, *this, nFirstRow);
        };
    QString strError;
    if (!CPictureCodec::Save(page, strPath, nFormat, 255, &strError, paintShapes)) {
        // The page keeps its shapes and stays modified: which file, and why not.
        emit errorOccurred(QStringLiteral("画像を保存することができません。\n%1\n%2")
                               .arg(QDir::toNativeSeparators(strPath), strError));
        return false;
    }
    return true;
}

bool CSBImage::SavePicture() {
    if (!SavePictureAs(m_strPath))
        return false;
    m_bCutShort = false; // the file now holds what is shown, grey part and all
    m_bSaved = 1;
    MarkSaved();
    return true;
}

void CSBImage::ChangedOutsideHistory() {
    m_bPlacing = false;
    m_bUnrecorded = true;
    emit modified();
}

bool CSBImage::CropPicture(const QImage& source, std::unique_ptr<QImage>& pOutput,
                           const QRect& rc) {
    if (m_selection.HasLifted())
        SettleSelection();
    pOutput.reset();
    QImage cropped = CPageRenderer::CutOut(source, rc);
    if (cropped.isNull())
        return false;
    pOutput = std::make_unique<QImage>(std::move(cropped));
    return true;
}

CStroke* CSBImage::NewStroke(int nPenKind) {
    const PENKIND& pen = PenKindInfo(nPenKind);
    auto pStroke = std::make_unique<CStroke>(pen.nWidth, pen.crColor);
    CStroke* pNew = pStroke.get();
    m_drafts.push_back(std::move(pStroke));
    m_bPlacing = true;
    return pNew;
}

CArrow* CSBImage::NewArrow() {
    auto pArrow = std::make_unique<CArrow>();
    CArrow* pNew = pArrow.get();
    m_drafts.push_back(std::move(pArrow));
    m_bPlacing = true;
    return pNew;
}

CTextBox* CSBImage::NewTextBox() {
    auto pBox = std::make_unique<CTextBox>();
    CTextBox* pNew = pBox.get();
    m_drafts.push_back(std::move(pBox));
    m_bPlacing = true;
    return pNew;
}

void CSBImage::SetTextBoxesMovable(int bMovable) {
    for (CTextBox* pBox : TextBoxes())
        pBox->SetMovable(bMovable);
}

void CSBImage::SetTool(int nTool) {
    if (nTool == m_nTool)
        return;
    m_nTool = nTool;
    emit toolChanged(nTool);
}

void CSBImage::SetZoom(int nZoom) {
    if (nZoom == m_nZoom)
        return;
    m_nZoom = nZoom;
    emit zoomChanged(nZoom);
}

void CSBImage::SetAnnotate(int bAnnotate) {
    if (bAnnotate == m_bAnnotate)
        return;
    m_bAnnotate = bAnnotate;
    emit annotateChanged(bAnnotate);
}

void CSBImage::PlaceShape(CShape* pShape) {
    const auto it = std::find_if(m_drafts.begin(), m_drafts.end(),
                                 [pShape](const auto& pDraft) { return pDraft.get() == pShape; });
    if (!pShape || it == m_drafts.end())
        return; // not a draft of this page, or placed already
    m_shapes.push_back(std::move(*it));
    m_drafts.erase(it);
    Record(std::make_unique<CShapeItem>(pShape->Kind(), pShape, HIS_PLACE));
    // Its edit window is named by the number.
    if (pShape->Kind() == SHAPE_TEXTBOX)
        static_cast<CTextBox*>(pShape)->SetControlId(1043 + m_nTextBoxCount++);
    Changed(pShape->PaintBounds());
    // Placed and recorded: the page differs from the saved one until undo takes it back.
    emit modified();
}

void CSBImage::DiscardShape(CShape* pShape) {
    // Only a draft: a placed shape has history entries that point at it.
    const auto it = std::find_if(m_drafts.begin(), m_drafts.end(),
                                 [pShape](const auto& pDraft) { return pDraft.get() == pShape; });
    if (it == m_drafts.end())
        return;
    const QRect rc = pShape->PaintBounds();
    m_drafts.erase(it);
    // A shape already reported may have marked the page: it is back as it was.
    const bool bReported = !m_bPlacing;
    m_bPlacing = false;
    Changed(rc);
    if (bReported)
        emit modified();
}

void CSBImage::ShapeMoved(CShape* pShape, const QRect& rcOld, int nOldDirection) {
    if (!pShape)
        return;
    const int nNewDirection =
        pShape->Kind() == SHAPE_ARROW ? static_cast<CArrow*>(pShape)->Direction() : 0;
    if (pShape->Frame() == rcOld && nNewDirection == nOldDirection)
        return;
    Record(
        std::make_unique<CMoveItem>(pShape, rcOld, nOldDirection, pShape->Frame(), nNewDirection));
    emit modified();
}

QPoint CSBImage::ViewToPicture(const QPoint& ptLogical) const {
    return MapToPicture(QRect(ptLogical, QSize(1, 1))).topLeft();
}

QRect CSBImage::PictureToView(const QRect& rcPicture) const {
    const VIEWSTATE& state = CurrentState();
    const qint64 z = qMax(1, state.nZoom);
    const QPoint ptSource = m_pDisplay ? state.rcSource.topLeft() : QPoint(0, 0);
    const QRect rc = rcPicture.normalized();
    // Left and top rounded down, right and bottom up: the view rectangle covers the pixels.
    const auto down = [z](qint64 n) { return n >= 0 ? n * z / 100 : -((-n * z + 99) / 100); };
    const auto up = [z](qint64 n) { return n >= 0 ? (n * z + 99) / 100 : -((-n * z) / 100); };
    const auto clamp = [](qint64 n) { return int(qBound(-(qint64(1) << 29), n, qint64(1) << 29)); };
    return RectFromEdges(clamp(down(qint64(rc.left()) - ptSource.x())),
                         clamp(down(qint64(rc.top()) - ptSource.y())),
                         clamp(up(qint64(RectRight(rc)) - ptSource.x())),
                         clamp(up(qint64(RectBottom(rc)) - ptSource.y())));
}

double CSBImage::ViewScale() const {
    return qMax(1, CurrentState().nZoom) / 100.0;
}

void CSBImage::ViewToPictureTransform(QPainter& dc) const {
    const double dScale = ViewScale();
    dc.scale(dScale, dScale);
    if (m_pDisplay)
        dc.translate(-CurrentState().rcSource.topLeft());
}

void CSBImage::EditShape(CShape* pShape, const std::function<void()>& edit) {
    if (!pShape)
        return;
    const QRect rcBefore = pShape->PaintBounds();
    edit();
    Changed(rcBefore | pShape->PaintBounds());
}

void CSBImage::SelectShape(CShape* pShape, int bSelected) {
    if (!pShape || pShape->IsSelected() == bSelected)
        return;
    pShape->SetSelected(bSelected);
    Changed(pShape->PaintBounds());
}

void CSBImage::DeselectAll() {
    QRect rc;
    for (const auto& pShape : m_shapes) {
        if (pShape->IsVisible() && pShape->IsSelected()) {
            pShape->SetSelected(0);
            rc |= pShape->PaintBounds();
        }
    }
    if (!rc.isEmpty())
        Changed(rc);
}

CShape* CSBImage::ShapeAt(const QPoint& pt) const {
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it)
        if ((*it)->HitTest(pt))
            return it->get();
    return nullptr;
}

bool CSBImage::HasVisibleShapes() const {
    for (const auto& pShape : m_shapes)
        if (pShape->IsVisible())
            return true;
    return false;
}
