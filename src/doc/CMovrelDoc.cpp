#include "CMovrelDoc.h"

#include "CSBTabCtrl.h"
#include "CScrapFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "store/CIniFile.h"
#include "store/ScrapStore.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kMarker = QStringLiteral("★★★★");

bool IsAsciiSpace(QChar ch) {
    const char16_t c = ch.unicode();
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

} // namespace

CMovrelDoc::CMovrelDoc(QObject* pParent) : QObject(pParent) {
    ResetPrintSettings();
    ConnectDiskWatch();
}

CMovrelDoc::~CMovrelDoc() {
    // The views outlive the pictures only by a moment: untie them first.
    if (m_pWholeView)
        m_pWholeView->SetImage(nullptr);
    if (m_pCopyView)
        m_pCopyView->SetImage(nullptr);
}

void CMovrelDoc::SetViews(CAllView* pWholeView, CAllView* pCopyView, CTextView* pTextView,
                          CImagesView* pImagesView) {
    m_pWholeView = pWholeView;
    m_pCopyView = pCopyView;
    m_pTextView = pTextView;
    m_pImagesView = pImagesView;
    m_pCurView = pWholeView;
    for (CAllView* pView : {pWholeView, pCopyView}) {
        if (pView)
            connect(pView, &CAllView::penKindChanged, this, [this](int nPenKind) {
                if (m_pFrame)
                    m_pFrame->SetPenButtonImage(nPenKind);
            });
    }
    if (m_pTextView) {
        connect(m_pTextView, &CTextView::textModified, this,
                [this](bool bModified) { SetPartModified(DIRTY_TEXT, bModified); });
    }
    if (m_pImagesView)
        m_pImagesView->SetSettings(this);
}

bool CMovrelDoc::OnNewDocument() {
    SetTitle(QString());
    ResetPrintSettings();
    return true;
}

void CMovrelDoc::SetTitle(const QString& strTitle) {
    m_strTitle = strTitle;
    emit titleChanged(m_strTitle);
}

void CMovrelDoc::SetModifiedFlag(bool bModified) {
    SetModifiedFlag(bModified, true);
}

void CMovrelDoc::SetModifiedFlag(bool bModified, bool bByCaller) {
    if (!bModified) {
        m_nDirty = 0;
    } else if (bByCaller) {
        // A caller that does not say what changed: it is the current tab's content.
        switch (m_nCurTab) {
        case 0:
            m_nDirty |= DIRTY_WHOLE;
            break;
        case 1:
            m_nDirty |= DIRTY_COPY;
            break;
        case 2:
            m_nDirty |= DIRTY_TEXT;
            break;
        default:
            m_nDirty |= DIRTY_OTHER;
            break;
        }
    }
    const bool bNow = m_nDirty != 0;
    if (bNow != m_bModified) {
        m_bModified = bNow;
        emit modifiedChanged(m_bModified);
    }
}

void CMovrelDoc::SetPartModified(int nPart, bool bModified) {
    if (bModified)
        m_nDirty |= nPart;
    else
        m_nDirty &= ~nPart;
    SetModifiedFlag(m_nDirty != 0, false);
}

bool CMovrelDoc::IsImageReady(const CSBImage* pImage) {
    return pImage && pImage->IsReady();
}

bool CMovrelDoc::IsImageShown(const CSBImage* pImage) {
    return pImage && pImage->IsReady() && pImage->Display();
}

bool CMovrelDoc::IsImageLoaded(const CSBImage* pImage) {
    return pImage && pImage->IsReady() && pImage->Picture();
}

bool CMovrelDoc::IsLoaded() const {
    return IsImageLoaded(m_pCurImage);
}

void CMovrelDoc::ResetPrintSettings() {
    m_printSettings = PrintSettings();
}

int CMovrelDoc::AskSaveChanges(bool bCancel) {
    const QString strText =
        QStringLiteral("スクラップ '%1' の内容は変更されています。").arg(m_strTitle) +
        QStringLiteral("\r\n\r\n変更を保存しますか？");
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (bCancel)
        buttons |= QMessageBox::Cancel;
    const QMessageBox::StandardButton answer =
        CPrompt::Show(QApplication::activeWindow(), strText, buttons, QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
        m_bSaveAll = true;
        const bool bSaved = DoSave();
        m_bSaveAll = false;
        if (!bSaved)
            return QMessageBox::Cancel; // what could not be written stays, and so does the scrap
        SetModifiedFlag(false);
        return QMessageBox::Yes;
    }
    if (answer == QMessageBox::No) {
        SetModifiedFlag(false);
        return QMessageBox::No;
    }
    return bCancel ? QMessageBox::Cancel : QMessageBox::No;
}

void CMovrelDoc::CreateImages() {
    auto pWhole = std::make_unique<CSBImage>();
    auto pCopy = std::make_unique<CSBImage>();
    const bool bCurWasCopy = m_pCurImage && m_pCurImage == m_pCopyImage.get();
    const bool bHadCurrent = m_pCurImage != nullptr;
    // Undo and redo can lead a picture back to what is saved: then it no longer counts.
    connect(pWhole.get(), &CSBImage::modified, this, [this, pImage = pWhole.get()] {
        SetPartModified(DIRTY_WHOLE, !pImage->IsAtSavedState());
    });
    connect(pCopy.get(), &CSBImage::modified, this, [this, pImage = pCopy.get()] {
        SetPartModified(DIRTY_COPY, !pImage->IsAtSavedState());
    });
    for (CSBImage* pImage : {pWhole.get(), pCopy.get()}) {
        pImage->SetCache(&m_pageCache);
        // A page whose rows have all arrived can be drawn on, saved and printed now; one that
        // turned out bad has no tab any more.
        connect(pImage, &CSBImage::loadFinished, this, [this, pImage](bool bOk) {
            if (!bOk && m_pTabStrip) {
                m_pTabStrip->LayoutButtons();
                m_pTabStrip->SelectTab();
            }
            // A picture whose file ended early is shown as far as it goes, and the user is
            // told why the rest is grey.
            if (bOk && pImage->IsCutShort())
                emit statusNote(CutShortNote());
            RequestIdleUpdate();
        });
    }
    if (m_pWholeView)
        m_pWholeView->SetImage(pWhole.get());
    if (m_pCopyView)
        m_pCopyView->SetImage(pCopy.get());
    m_pWholeImage = std::move(pWhole);
    m_pCopyImage = std::move(pCopy);
    // The current picture keeps its role (whole page or copy) across the change of scrap.
    if (bHadCurrent)
        m_pCurImage = bCurWasCopy ? m_pCopyImage.get() : m_pWholeImage.get();
}

bool CMovrelDoc::OnOpenDocument(const QString& strPath) {
    if (IsModified() && AskSaveChanges(false) == QMessageBox::Cancel)
        return false;
    SetModifiedFlag(false);

    CreateImages();

    const QString strFolder = QDir::cleanPath(strPath);
    m_strPath = strFolder;
    const int nSlash = strFolder.lastIndexOf(QLatin1Char('/'));
    SetTitle(nSlash >= 0 && nSlash + 1 < strFolder.size() ? strFolder.mid(nSlash + 1) : strFolder);
    m_pWholeImage->SetPath(strFolder + QLatin1Char('/') + ScrapFiles::Main);
    m_pCopyImage->SetPath(strFolder + QLatin1Char('/') + ScrapFiles::MainCopy);
    m_strIniPath = strFolder + QLatin1Char('/') + ScrapFiles::ImageViewIni;

    m_bHasCopy = QFileInfo::exists(m_pCopyImage->Path());

    if (!m_pWholeView)
        return true; // start-up, before the scrap views exist: only the names are known

    // The first screen comes at once; the rest of the rows arrive in the background.
    m_pWholeImage->BeginLoad();
    m_pWholeImage->ResetAnnotations();
    if (m_bHasCopy) {
        m_pCopyImage->BeginLoad();
        m_pCopyImage->ResetAnnotations();
    }

    m_strPageText.clear();
    QString strText;
    if (ReadContentText(strFolder, strText)) {
        m_strPageText = strText;
        if (m_pTextView)
            m_pTextView->SetText(m_strPageText);
        m_bHasText = true;
    } else {
        m_bHasText = false;
    }

    m_bHasImages = m_pImagesView ? m_pImagesView->SetImageFolder(strFolder) : false;
    LoadImageViewSettings();
    ResetPrintSettings();
    // From here on a file that differs from what was just read was changed by someone else.
    m_diskWatch.Open(strFolder);
    m_bChangedNote = false;
    m_diskChanged.clear();
    ShowConflictNote(m_diskWatch.ConflictCopies());
    // Loading may have reported changes; a freshly opened scrap is unmodified.
    SetModifiedFlag(false);
    RequestIdleUpdate();
    return true;
}

void CMovrelDoc::SetActiveImage(int nTab) {
    m_nCurTab = nTab;
    if (nTab == 0) {
        m_pCurImage = m_pWholeImage.get();
        m_pCurView = m_pWholeView;
    } else if (nTab == 1) {
        m_pCurImage = m_pCopyImage.get();
        m_pCurView = m_pCopyView;
    } else {
        return;
    }
    if (m_pCurView && m_pCurImage)
        m_pCurView->UpdateExtent();
}

bool CMovrelDoc::SavePictureOf(CSBImage* pImage) {
    if (!pImage || !pImage->Picture())
        return false;
    const bool bCopy = pImage == m_pCopyImage.get();
    const QString& strName = bCopy ? ScrapFiles::MainCopy : ScrapFiles::Main;
    const int nAnswer = CheckDiskBeforeSave(strName, bCopy ? DIRTY_COPY : DIRTY_WHOLE);
    if (nAnswer != QMessageBox::Yes)
        return nAnswer == QMessageBox::No;
    // The grey rows of a picture cut short would replace what a better copy of the file might
    // still give: asked first, and No writes nothing (the changes stay).
    const bool bCut = pImage->IsCutShort();
    if (bCut && CPrompt::Show(
                    QApplication::activeWindow(),
                    QStringLiteral("%1 は途中で切れています。保存すると、読み込めなかった部分は"
                                   "灰色のまま書き込まれます。\r\n\r\n保存しますか？")
                        .arg(strName),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes)
        return false;
    // The picture writes through a temporary file and reports a refused write itself.
    if (!pImage->SavePicture())
        return false;
    m_diskWatch.Restamp(strName);
    if (bCut)
        emit statusNote(CutShortNote());
    return true;
}

bool CMovrelDoc::SaveAll() {
    bool bOk = true;
    if (IsImageLoaded(m_pWholeImage.get()) && !SavePictureOf(m_pWholeImage.get()))
        bOk = false;
    if (m_bHasCopy && IsImageLoaded(m_pCopyImage.get()) && !SavePictureOf(m_pCopyImage.get()))
        bOk = false;
    if (!SaveText())
        bOk = false;
    if (!SaveImageViewSettings())
        bOk = false;
    m_bSaveAll = false;
    return bOk;
}

bool CMovrelDoc::DoSave() {
    if (TellIfFolderGone()) {
        m_bSaveAll = false;
        return false;
    }
    if (m_bSaveAll) {
        const bool bSaved = SaveAll();
        SettleChangedNote();
        if (!bSaved)
            return false;
        SetModifiedFlag(false);
        return true;
    }
    bool bOk = false;
    int nPart = 0;
    switch (m_nCurTab) {
    case 0:
        bOk = SavePictureOf(m_pWholeImage.get());
        nPart = DIRTY_WHOLE;
        break;
    case 1:
        bOk = SavePictureOf(m_pCopyImage.get());
        nPart = DIRTY_COPY;
        break;
    case 2:
        bOk = SaveText();
        nPart = DIRTY_TEXT;
        break;
    default:
        bOk = SaveImageViewSettings();
        nPart = DIRTY_OTHER;
        break;
    }
    SettleChangedNote();
    if (!bOk)
        return false;
    // Only what was written is no longer modified: a change on another tab still counts.
    m_nDirty &= ~(nPart | DIRTY_OTHER);
    SetModifiedFlag(m_nDirty != 0, false);
    return true;
}

bool CMovrelDoc::SaveText() {
    // A scrap opened without a readable Content.txt never gets the text view's text: the view
    // may still hold an earlier scrap's text.
    if (!m_bHasText)
        return true;
    const int nAnswer = CheckDiskBeforeSave(ScrapFiles::Content, DIRTY_TEXT);
    if (nAnswer != QMessageBox::Yes)
        return nAnswer == QMessageBox::No;
    if (m_pTextView) {
        // The edit box breaks lines with LF alone; the file keeps the CR LF it was captured with.
        m_strPageText = m_pTextView->GetText();
        m_strPageText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_strPageText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    QString strError;
    if (!WriteContentText(m_strPath, m_strPageText, &strError)) {
        CPrompt::Error(
            QApplication::activeWindow(),
            QStringLiteral("テキストを保存することができません。\n%1\n%2")
                .arg(QDir::toNativeSeparators(m_strPath + QLatin1Char('/') + ScrapFiles::Content),
                     strError));
        return false;
    }
    if (m_pTextView)
        m_pTextView->SetUnmodified();
    m_diskWatch.Restamp(ScrapFiles::Content);
    return true;
}

void CMovrelDoc::LoadImageViewSettings() {
    if (m_strIniPath.isEmpty())
        return;
    // Missing or empty values keep what the document holds; a mode that is no mode too.
    const int nMode = CIniFile::GetInt(m_strIniPath, QStringLiteral("ViewMode"),
                                       QStringLiteral("ViewMode"), ViewMode, 10);
    if (nMode >= 0 && nMode <= 2)
        ViewMode = nMode;
    IsShowGif = CIniFile::GetInt(m_strIniPath, QStringLiteral("IsShowGif"),
                                 QStringLiteral("IsShowGif"), IsShowGif ? 1 : 0, 10) != 0;
}

bool CMovrelDoc::SaveImageViewSettings() {
    if (m_strIniPath.isEmpty())
        return true;
    QString strError;
    const bool bOk = CIniFile::WriteInt(m_strIniPath, QStringLiteral("ViewMode"),
                                        QStringLiteral("ViewMode"), ViewMode, &strError) &&
                     CIniFile::WriteInt(m_strIniPath, QStringLiteral("IsShowGif"),
                                        QStringLiteral("IsShowGif"), IsShowGif ? 1 : 0, &strError);
    if (!bOk)
        CPrompt::Error(QApplication::activeWindow(),
                       QStringLiteral("画像表示設定を保存することができません。\n%1\n%2")
                           .arg(QDir::toNativeSeparators(m_strIniPath), strError));
    return bOk;
}

QString CMovrelDoc::PageAddress(const QString& strText) {
    const int nStart = strText.indexOf(kMarker);
    if (nStart < 0)
        return QString();
    const int nFrom = nStart + kMarker.size();
    const int nEnd = strText.indexOf(kMarker, nFrom);
    if (nEnd < 0)
        return QString();
    int nLeft = nFrom;
    int nRight = nEnd;
    while (nLeft < nRight && IsAsciiSpace(strText.at(nLeft)))
        ++nLeft;
    while (nRight > nLeft && IsAsciiSpace(strText.at(nRight - 1)))
        --nRight;
    return strText.mid(nLeft, nRight - nLeft);
}

void CMovrelDoc::OpenPageAddress() {
    if (m_strPageText.isEmpty())
        return;
    // The address comes from a captured file: only a web address goes to the browser, never a
    // local program or file.
    const QUrl url(PageAddress(m_strPageText), QUrl::StrictMode);
    const QString strScheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))) {
        CPrompt::Show(QApplication::activeWindow(), QStringLiteral("URL情報がありません。"));
        return;
    }
    QDesktopServices::openUrl(url);
}

void CMovrelDoc::CreateCopyTab() {
    if (!m_pWholeImage || !m_pCopyImage)
        return;
    // An existing copy is never replaced (it is then simply loaded); a copy that cannot be
    // written whole is not made at all.
    QString strError;
    if (!CopyFileAtomically(m_pWholeImage->Path(), m_pCopyImage->Path(), CAtomicFile::CreateNew,
                            &strError) &&
        !QFileInfo::exists(m_pCopyImage->Path())) {
        CPrompt::Error(QApplication::activeWindow(),
                       QStringLiteral("コピーを作ることができません。\n%1").arg(strError));
        return;
    }
    m_pCopyImage->LoadPicture();
    m_pCopyImage->ResetAnnotations();
    m_bHasCopy = QFileInfo::exists(m_pCopyImage->Path());
    m_diskWatch.Restamp(ScrapFiles::MainCopy);
    m_nDirty &= ~DIRTY_COPY;
    SetModifiedFlag(m_nDirty != 0, false);
    if (m_pTabStrip) {
        m_pTabStrip->LayoutButtons();
        m_pTabStrip->OnButton(IDC_TAB_COPY);
    }
    emit updateAllViews(HINT_TABS_CHANGED);
}

void CMovrelDoc::DeleteCopyTab() {
    if (!m_pCopyImage)
        return;
    QFile::remove(m_pCopyImage->Path());
    m_bHasCopy = QFileInfo::exists(m_pCopyImage->Path());
    m_diskWatch.Restamp(ScrapFiles::MainCopy);
    if (!m_bHasCopy) {
        // The copy's unsaved drawing went with its file.
        m_nDirty &= ~DIRTY_COPY;
        SetModifiedFlag(m_nDirty != 0, false);
    }
    if (m_pTabStrip) {
        m_pTabStrip->LayoutButtons();
        m_pTabStrip->OnButton(IDC_TAB_ALL);
    }
    emit updateAllViews(HINT_TABS_CHANGED);
}

void CMovrelDoc::ApplyZoomBox() {
    if (!m_pFrame || !m_pCurView)
        return;
    QString strText = m_pFrame->GetZoomText();
    const int nLineFeed = strText.indexOf(QLatin1Char('\n'));
    if (nLineFeed < 0)
        return; // Enter not pressed yet
    QString strBefore = strText.left(nLineFeed);
    if (strBefore.endsWith(QLatin1Char('\r')))
        strBefore.chop(1);
    QString strValue = strBefore + strText.mid(nLineFeed + 1);
    strValue = strValue.trimmed();
    while (strValue.endsWith(QLatin1Char('%')))
        strValue.chop(1);
    if (strValue.isEmpty())
        return;
    m_pCurView->SetZoom(AtoI(ToAnsiBytes(strValue)));
    // The view reports the new percent; write it here as well so no line break is left over.
    m_pFrame->SetZoomText(m_pCurView->CurrentState().nZoom);
}

void CMovrelDoc::RequestIdleUpdate() {
    if (m_pFrame)
        m_pFrame->RequestIdleUpdate();
}

bool CMovrelDoc::OnUpdate(int nID, CCmdUI& cmdUI) {
    if (m_pTabStrip && m_pTabStrip->OnUpdate(nID, cmdUI))
        return true;
    // The whole-page commands belong to the picture tabs' views (CPageCommands); what is left
    // here is the scrap's: saving, exports, the zoom box, the copy tab and the text.
    const bool bTab01 = m_nCurTab == 0 || m_nCurTab == 1;
    const bool bLoaded = IsLoaded();
    switch (nID) {
    case ID_FILE_SAVE:
        cmdUI.Enable(bLoaded);
        return true;
    case IDC_ZOOM_BOX: {
        // Zooming works with the final size while the rows are still arriving.
        const bool bShown = IsImageShown(m_pCurImage);
        cmdUI.Enable(bTab01 && bShown);
        if (bTab01 && bShown)
            ApplyZoomBox();
        return true;
    }
    case ID_RANGE_COPY:
        // On a picture tab its view takes the command first.
        cmdUI.Enable(m_nCurTab == 2 && m_pTextView && !m_pTextView->GetSelectedText().isEmpty());
        return true;
    case ID_COPYTAB_CREATE:
        cmdUI.Enable(bLoaded && !m_bHasCopy);
        return true;
    case ID_COPYTAB_DELETE:
        cmdUI.Enable(bLoaded && m_bHasCopy);
        return true;
    case ID_OPEN_PAGE_ADDRESS:
    case ID_EDIT_FIND:
        cmdUI.Enable(m_bHasText);
        return true;
    default:
        break;
    }
    return false;
}

bool CMovrelDoc::OnCommand(int nID) {
    if (m_pTabStrip && m_pTabStrip->OnCommand(nID))
        return true;
    switch (nID) {
    case ID_FILE_SAVE:
        DoSave();
        return true;
    case ID_OPEN_PAGE_ADDRESS:
        OpenPageAddress();
        return true;
    case ID_COPYTAB_CREATE:
        CreateCopyTab();
        return true;
    case ID_COPYTAB_DELETE:
        DeleteCopyTab();
        return true;
    case ID_RANGE_COPY:
        if (m_nCurTab == 2 && m_pTextView)
            m_pTextView->copy();
        return true;
    case ID_EDIT_FIND:
        if (m_pTextView)
            m_pTextView->OpenFindDialog();
        return true;
    default:
        break;
    }
    return false;
}

namespace {
bool IsAtOrBelow(const QString& strPath, const QString& strFolder) {
    return !strFolder.isEmpty() &&
           (strPath == strFolder || strPath.startsWith(strFolder + QLatin1Char('/')));
}
} // namespace

bool CMovrelDoc::IsAtOrBelowAny(const QStringList& folders) const {
    for (const QString& strFolder : folders) {
        if (IsAtOrBelow(m_strPath, QDir::cleanPath(strFolder)))
            return true;
    }
    return false;
}

void CMovrelDoc::OnFolderMoved(const QString& strFrom, const QString& strTo) {
    const QString strOld = QDir::cleanPath(strFrom);
    if (m_strPath.isEmpty() || !IsAtOrBelow(m_strPath, strOld))
        return;
    // Unsaved changes must still be saved into the scrap's new place.
    const QString strFolder = QDir::cleanPath(strTo) + m_strPath.mid(strOld.size());
    m_strPath = strFolder;
    SetTitle(strFolder.mid(strFolder.lastIndexOf(QLatin1Char('/')) + 1));
    if (m_pWholeImage)
        m_pWholeImage->SetPath(strFolder + QLatin1Char('/') + ScrapFiles::Main);
    if (m_pCopyImage)
        m_pCopyImage->SetPath(strFolder + QLatin1Char('/') + ScrapFiles::MainCopy);
    m_strIniPath = strFolder + QLatin1Char('/') + ScrapFiles::ImageViewIni;
    if (m_pImagesView)
        m_bHasImages = m_pImagesView->SetImageFolder(strFolder);
    if (!m_diskWatch.Folder().isEmpty())
        m_diskWatch.FollowMove(strFolder);
}
