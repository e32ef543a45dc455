#include "page/CSBImage.h"

#include "controls/CPrompt.h"
#include "page/CAllView.h"
#include "page/CPictureCodec.h"

#include <cstring>

namespace {

const char* const kTooLarge = "画像が大き過ぎるため作成に失敗しました。";

// The text after the last '.', lower-cased; null when there is no dot.
QString ExtensionAfterDot(const QString& strPath) {
    const int nDot = strPath.lastIndexOf(QLatin1Char('.'));
    return nDot < 0 ? QString() : strPath.mid(nDot + 1).toLower();
}

} // namespace

CSBImage::CSBImage() = default;

CSBImage::~CSBImage() {
    ClearShapes();
    // The view outlives its pictures; it must not paint from one that is gone.
    if (m_pView && m_pView->m_pImage == this)
        m_pView->SetImage(nullptr);
}

bool CSBImage::LoadPicture() {
    if (m_strPath.isEmpty()) {
        m_bSaved = 1;
        if (m_pView)
            m_pView->TakePictureExtent();
        return true;
    }
    if (m_pView)
        m_pView->ResetView();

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
    QImage picture;
    const CPictureCodec::LoadResult result = CPictureCodec::Load(m_strPath, nFormat, picture);
    if (result == CPictureCodec::LOAD_TOO_LARGE) {
        // Refused from the header alone, before the pixels would take the memory.
        CPrompt::Error(m_pView, QString::fromUtf8(kTooLarge));
    }
    if (result != CPictureCodec::LOAD_OK) {
        if (m_pView)
            m_pView->viewport()->update();
        return false;
    }
    m_pPicture = std::make_unique<QImage>(std::move(picture));

    m_bReady = m_pView ? m_pView->PrepareDisplay() : 0;
    if (!m_bReady) {
        if (m_pView)
            m_pView->viewport()->update();
        return false;
    }
    m_bLoaded = 1;
    m_bSaved = 1;
    m_pView->TakePictureExtent();
    return true;
}

void CSBImage::ResetAnnotations() {
    m_nTextBoxCount = 0;
    m_selection.Clear();
    ClearShapes();
}

void CSBImage::ClearShapes() {
    if (m_pView) {
        // The view's drag state must not point at shapes that are about to go.
        m_pView->m_pNewStroke = nullptr;
        m_pView->m_pNewArrow = nullptr;
        m_pView->m_pNewTextBox = nullptr;
        m_pView->m_pActiveTextBox = nullptr;
    }
    m_arrows.clear();
    m_strokes.clear();
    m_textBoxes.clear();
    m_history.clear();
    m_shapes.clear();
    m_posUndo = nullptr;
    m_posRedo = nullptr;
}

int CSBImage::FormatFromExtension(const QString& strExt) {
    const QString strLower = strExt.toLower();
    if (strLower == QLatin1String("bmp"))
        return PICTURE_BMP;
    if (strLower == QLatin1String("jpg") || strLower == QLatin1String("jpeg"))
        return PICTURE_JPEG;
    if (strLower == QLatin1String("gif"))
        return PICTURE_GIF;
    if (strLower == QLatin1String("pdf"))
        return PICTURE_PDF;
    return PICTURE_NONE;
}

bool CSBImage::SavePicture() {
    if (!m_pPicture)
        return false;
    const QString strExt = ExtensionAfterDot(m_strPath);
    if (strExt.isEmpty())
        return false;
    const int nFormat = FormatFromExtension(strExt);
    if (nFormat == PICTURE_NONE)
        return false;
    if (!m_pView || !m_pView->m_pDisplay)
        return false;

    // Lifted range pixels belong in the picture before it is copied; dropping them only while
    // cropping would save the white hole they left behind.
    if (m_selection.HasLifted()) {
        m_pView->DropLifted();
        m_pView->ClearSelection();
        m_pView->viewport()->update();
    }

    const VIEWSTATE& state = m_pView->CurrentState();
    const QRect rcSource = state.rcSource;
    const QPoint ptOrigin = m_pView->m_ptOrigin;

    // Shapes are kept in view coordinates, whose origin is the cut-out's corner; they land in
    // the file where they are seen on the page (scroll origin plus cut-out origin).
    std::unique_ptr<QImage> pAnnotated;
    if (!m_pView->RenderAnnotated(QPoint(0, 0), *m_pView->m_pDisplay, pAnnotated,
                                  ptOrigin.x() + rcSource.left(), ptOrigin.y() + rcSource.top()))
        return false;
    std::unique_ptr<QImage> pCropped;
    if (!CropPicture(*pAnnotated, pCropped, rcSource))
        return false;
    pAnnotated.reset();

    QString strError;
    if (!CPictureCodec::Save(*pCropped, m_strPath, nFormat, 255, &strError)) {
        CPrompt::Error(m_pView, strError);
        return false;
    }
    m_bSaved = 1;
    return true;
}

bool CSBImage::CropPicture(const QImage& source, std::unique_ptr<QImage>& pOutput,
                           const QRect& rc) {
    if (m_selection.HasLifted() && m_pView) {
        m_pView->DropLifted();
        m_pView->ClearSelection();
        m_pView->viewport()->repaint();
    }
    pOutput.reset();
    if (source.isNull() || rc.isEmpty())
        return false;
    if (rc == source.rect()) {
        pOutput = std::make_unique<QImage>(source); // shares the pixels, no copy
        return true;
    }
    const QRect rcInside = rc & source.rect();
    if (rcInside.isEmpty())
        return false;
    if (source.depth() % 8 != 0) {
        pOutput = std::make_unique<QImage>(source.copy(rcInside));
        return !pOutput->isNull();
    }
    QImage cropped =
        CPictureCodec::AllocatePicture(rcInside.width(), rcInside.height(), source.format());
    if (cropped.isNull())
        return false;
    const int nBytesPerPixel = source.depth() / 8;
    for (int y = 0; y < rcInside.height(); ++y)
        std::memcpy(cropped.scanLine(y),
                    source.constScanLine(rcInside.top() + y) + rcInside.left() * nBytesPerPixel,
                    size_t(rcInside.width()) * size_t(nBytesPerPixel));
    pOutput = std::make_unique<QImage>(std::move(cropped));
    return true;
}

CStroke* CSBImage::NewStroke() {
    const PENKIND& pen = PenKindInfo(GetCurrentPenKind());
    m_strokes.push_back(std::make_unique<CStroke>(pen.nWidth, pen.crColor));
    return m_strokes.back().get();
}

CArrow* CSBImage::NewArrow() {
    m_arrows.push_back(std::make_unique<CArrow>());
    return m_arrows.back().get();
}

CTextBox* CSBImage::NewTextBox() {
    m_textBoxes.push_back(std::make_unique<CTextBox>());
    m_textBoxes.back()->m_pView = m_pView;
    return m_textBoxes.back().get();
}

void CSBImage::SetTextBoxesMovable(int bMovable) {
    for (const auto& pBox : m_textBoxes)
        pBox->SetMovable(bMovable);
}

void CSBImage::Record(int nType, void* pShape, int nAction) {
    auto pItem = std::make_unique<HISITEM>();
    pItem->nType = nType;
    pItem->pShape = pShape;
    pItem->nAction = nAction;
    m_history.push_back(std::move(pItem));
    m_posUndo = m_history.back().get();
    m_posRedo = nullptr;
}

void CSBImage::ApplyHistoryItem(POSITION pos, bool bUndo) {
    if (!pos)
        return;
    bool bShown;
    if (pos->nAction == HIS_PLACE)
        bShown = !bUndo;
    else if (pos->nAction == HIS_DELETE)
        bShown = bUndo;
    else
        return;
    switch (pos->nType) {
    case SHAPE_STROKE:
        static_cast<CStroke*>(pos->pShape)->m_bVisible = bShown;
        break;
    case SHAPE_ARROW:
        static_cast<CArrow*>(pos->pShape)->m_bVisible = bShown;
        break;
    case SHAPE_TEXTBOX:
        static_cast<CTextBox*>(pos->pShape)->SetVisible(bShown);
        break;
    default:
        break;
    }
    if (m_pView)
        m_pView->viewport()->update();
}

void CSBImage::Undo() {
    POSITION pos = m_posUndo;
    if (!pos)
        return;
    if (pos->nAction == HIS_CUTOUT) {
        if (m_pView)
            m_pView->StepBack();
    } else if (pos->nAction == HIS_ERASE) {
        if (m_pView)
            m_pView->BitmapBack();
    } else {
        ApplyHistoryItem(pos, true);
    }
    m_posRedo = pos;
    auto it = m_history.begin();
    while (it != m_history.end() && it->get() != pos)
        ++it;
    m_posUndo = (it == m_history.begin() || it == m_history.end()) ? nullptr : std::prev(it)->get();
    if (!m_posUndo)
        m_posRedo = m_history.front().get();
    if (m_pView) {
        m_pView->viewport()->repaint();
        emit m_pView->documentModified();
    }
}

void CSBImage::Redo() {
    POSITION pos = m_posRedo;
    if (!pos)
        return;
    if (pos->nAction == HIS_CUTOUT) {
        if (m_pView)
            m_pView->StepForward();
    } else if (pos->nAction == HIS_ERASE) {
        if (m_pView)
            m_pView->BitmapForward();
    } else {
        ApplyHistoryItem(pos, false);
    }
    m_posUndo = pos;
    auto it = m_history.begin();
    while (it != m_history.end() && it->get() != pos)
        ++it;
    auto next = (it == m_history.end()) ? it : std::next(it);
    m_posRedo = (next == m_history.end()) ? nullptr : next->get();
    if (!m_posRedo)
        m_posUndo = m_history.back().get();
    if (m_pView)
        emit m_pView->documentModified();
}

void CSBImage::DeleteSelected() {
    for (const auto& pEntry : m_shapes) {
        switch (pEntry->nType) {
        case SHAPE_STROKE: {
            auto* pStroke = static_cast<CStroke*>(pEntry->pShape);
            if (pStroke->m_bSelected) {
                Record(SHAPE_STROKE, pStroke, HIS_DELETE);
                pStroke->m_bVisible = 0;
            }
            break;
        }
        case SHAPE_ARROW: {
            auto* pArrow = static_cast<CArrow*>(pEntry->pShape);
            if (pArrow->m_bSelected) {
                Record(SHAPE_ARROW, pArrow, HIS_DELETE);
                pArrow->m_bVisible = 0;
            }
            break;
        }
        case SHAPE_TEXTBOX: {
            auto* pBox = static_cast<CTextBox*>(pEntry->pShape);
            if (pBox->IsSelected()) {
                Record(SHAPE_TEXTBOX, pBox, HIS_DELETE);
                pBox->SetVisible(0);
            }
            break;
        }
        default:
            break;
        }
    }
    if (m_pView)
        m_pView->viewport()->update();
}
