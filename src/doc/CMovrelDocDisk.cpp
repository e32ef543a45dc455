// The open scrap against other programs: a file changed elsewhere goes into its tab when the
// user has nothing unsaved there, and is never written over without the user's word.
#include "CMovrelDoc.h"

#include "CSBTabCtrl.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "store/CStoreEvents.h"
#include "store/ScrapStore.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Longer than the tree takes to follow a folder that was moved, so that a folder followed to
// its new place is not reported as gone.
constexpr int kGoneCheckMs = CFolderWatcher::kLongestWaitMs + 300;
// How long a change waits before another try while something still holds the tabs.
constexpr int kRetryMs = 300;

} // namespace

// Makes both single-shot timers children of the document and wires the watcher's signals; it must
// run before any watcher signal arrives, since those handlers start the timers through these
// pointers.
void CMovrelDoc::ConnectDiskWatch() {
    m_pDiskRetry = new QTimer(this);
    m_pDiskRetry->setSingleShot(true);
    m_pDiskRetry->setInterval(kRetryMs);
    // An empty list adds no names, so each retry handles only the names already waiting in
    // m_diskChanged.
    connect(m_pDiskRetry, &QTimer::timeout, this, [this] { OnDiskFilesChanged({}); });
    m_pGoneCheck = new QTimer(this);
    m_pGoneCheck->setSingleShot(true);
    m_pGoneCheck->setInterval(kGoneCheckMs);
    connect(m_pGoneCheck, &QTimer::timeout, this, &CMovrelDoc::TellFolderGone);
    connect(&m_diskWatch, &CScrapWatch::filesChanged, this, &CMovrelDoc::OnDiskFilesChanged);
    connect(&m_diskWatch, &CScrapWatch::folderGone, this, &CMovrelDoc::OnDiskFolderGone);
    connect(&m_diskWatch, &CScrapWatch::conflictsChanged, this, &CMovrelDoc::ShowConflictNote);
    // The images tab renames and deletes pictures itself: that is no outside change.
    connect(&CStoreEvents::Instance(), &CStoreEvents::folderChanged, this,
            [this](const QString& strPath) {
                // With no scrap open the path is empty and nothing is restamped; only the open
                // scrap's own images folder counts.
                if (!m_strPath.isEmpty() && strPath == m_strPath + u'/' + ScrapFiles::Images)
                    m_diskWatch.Restamp(ScrapFiles::Images);
            });
}

// A prompt, a modal dialog, an open popup menu or any held mouse button (a drag in a picture view,
// say) means the user is in the middle of something, so tab content must not be swapped under
// them.
bool CMovrelDoc::IsFreeForReload() {
    return !CPrompt::IsOpen() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && QApplication::mouseButtons() == Qt::NoButton;
}

// Names are merged without duplicates, so a file reported twice while waiting is handled once:
// reports of Main, then Main and Content, leave two names queued.
void CMovrelDoc::OnDiskFilesChanged(const QStringList& names) {
    for (const QString& strName : names)
        if (!m_diskChanged.contains(strName))
            m_diskChanged.append(strName);
    if (m_diskChanged.isEmpty())
        return;
    // Busy: restarting the single-shot retry moves the next try another kRetryMs away, and the
    // queue is kept.
    if (!IsFreeForReload()) {
        m_pDiskRetry->start();
        return;
    }
    bool bKept = false;
    // The queue is emptied before the loop, so names reported during a reload start a fresh one. A
    // name no longer marked changed is skipped. TakeFromDisk returning false means that tab holds
    // unsaved changes, which are kept.
    for (const QString& strName : std::exchange(m_diskChanged, QStringList()))
        if (m_diskWatch.ChangedOnDisk(strName) && !TakeFromDisk(strName, false))
            bKept = true;
    // The note is shown only when some change was kept. It stays until SettleChangedNote finds no
    // watched file still changed.
    if (bKept) {
        m_bChangedNote = true;
        emit statusNote(
            QStringLiteral("このスクラップのファイルが他のプログラムによって変更されました。"
                           "保存する前に確認します。"));
    }
}

// Called after every take from disk. Once the last changed file is settled, the status bar falls
// back through ShowConflictNote to the conflict copies, or to the cut-short note when there are
// none.
void CMovrelDoc::SettleChangedNote() {
    if (!m_bChangedNote)
        return;
    for (const QString& strName : CScrapWatch::WatchedNames())
        if (m_diskWatch.ChangedOnDisk(strName))
            return;
    m_bChangedNote = false;
    ShowConflictNote(m_diskWatch.ConflictCopies());
}

// With no scrap open or no views set there is nothing to reload; true keeps the caller from
// counting the file as kept. Each name clears only its own dirty bit, so other tabs' unsaved
// changes stay in m_nDirty.
bool CMovrelDoc::TakeFromDisk(const QString& strName, bool bForce) {
    if (m_strPath.isEmpty() || !m_pWholeView)
        return true;
    bool bTabs = false;
    if (strName == ScrapFiles::Main) {
        // Unless forced, the user's unsaved changes on the whole page win over the disk's file.
        if (!bForce && (m_nDirty & DIRTY_WHOLE))
            return false;
        m_pWholeImage->LoadPicture();
        m_pWholeImage->ResetAnnotations();
        m_nDirty &= ~DIRTY_WHOLE;
        m_pWholeView->UpdateExtent(); // repaints the view too
    } else if (strName == ScrapFiles::MainCopy) {
        if (!bForce && (m_nDirty & DIRTY_COPY))
            return false;
        // The copy may have been made or deleted elsewhere, so its existence is read again; a
        // missing copy is not loaded, and its button goes away in the layout below.
        m_bHasCopy = QFileInfo::exists(m_pCopyImage->Path());
        if (m_bHasCopy) {
            m_pCopyImage->LoadPicture();
            m_pCopyImage->ResetAnnotations();
        }
        m_nDirty &= ~DIRTY_COPY;
        if (m_pCopyView)
            m_pCopyView->UpdateExtent();
        bTabs = true;
    } else if (strName == ScrapFiles::Content) {
        if (!bForce && (m_nDirty & DIRTY_TEXT))
            return false;
        QString strText;
        // When the content file cannot be read, the text becomes empty and the text tab counts as
        // having no content.
        m_bHasText = ReadContentText(m_strPath, strText);
        m_strPageText = m_bHasText ? strText : QString();
        if (m_pTextView) {
            m_pTextView->SetText(m_strPageText);
            m_pTextView->SetUnmodified();
        }
        m_nDirty &= ~DIRTY_TEXT;
        bTabs = true;
    } else if (strName == ScrapFiles::Images) {
        // The images folder has no dirty bit and is taken whatever the user did; m_bHasImages
        // follows what the view can show.
        if (m_pImagesView)
            m_bHasImages = m_pImagesView->SetImageFolder(m_strPath);
        bTabs = true;
    }
    // Restamped for every name, including ones no branch above handles, so this version is no
    // longer reported as changed.
    m_diskWatch.Restamp(strName);
    SettleChangedNote();
    // The flag is worked out again from what is still dirty. For example, with
    // DIRTY_WHOLE|DIRTY_TEXT set, taking Content leaves DIRTY_WHOLE, so the scrap stays modified.
    SetModifiedFlag(m_nDirty != 0, false);
    if (bTabs && m_pTabStrip) {
        // Tab indices here are the strip's: 1 copy, 2 text, 3 images.
        m_pTabStrip->LayoutButtons();
        // A tab whose content went away is left for the whole page.
        if ((m_nCurTab == 1 && !m_bHasCopy) || (m_nCurTab == 2 && !m_bHasText) ||
            (m_nCurTab == 3 && !m_bHasImages))
            m_pTabStrip->OnButton(IDC_TAB_ALL);
        emit updateAllViews(HINT_TABS_CHANGED);
    }
    RequestIdleUpdate();
    return true;
}

// nPart is the DIRTY_ bit of the tab that holds strName. No means the disk's version is now in
// that tab, so the caller writes nothing and does not count it as a failure.
int CMovrelDoc::CheckDiskBeforeSave(const QString& strName, int nPart) {
    if (!m_diskWatch.ChangedOnDisk(strName))
        return QMessageBox::Yes;
    // Something other than a file in its place is no newer version: the write reports it.
    const QFileInfo info(m_strPath + u'/' + strName);
    if (info.exists() && !info.isFile())
        return QMessageBox::Yes;
    // Nothing of the user's is in that tab: the newer file stays as it is.
    if (!(m_nDirty & nPart)) {
        TakeFromDisk(strName, true);
        return QMessageBox::No;
    }
    const QString strText =
        QStringLiteral(
            "スクラップ '%1' の %2 は、開いた後で他のプログラムによって変更されています。")
            .arg(m_strTitle, strName) +
        QStringLiteral(
            "\r\n\r\n自分の変更で上書きしますか？\r\n\r\n"
            "「はい」: 自分の変更を保存します。\r\n"
            "「いいえ」: 他のプログラムによる内容を読み込みます (自分の変更は破棄されます)。\r\n"
            "「キャンセル」: 保存しません。");
    // Only reached when both the disk and the user changed the file.
    const QMessageBox::StandardButton answer = CPrompt::Show(
        QApplication::activeWindow(), strText,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning);
    if (answer == QMessageBox::Yes)
        return QMessageBox::Yes;
    if (answer == QMessageBox::No) {
        // Forced: the disk's file replaces the user's unsaved changes in that tab.
        TakeFromDisk(strName, true);
        return QMessageBox::No;
    }
    return QMessageBox::Cancel;
}

// Shows the error and returns true when the scrap's folder is gone, so a save can stop before
// writing; false shows nothing.
bool CMovrelDoc::TellIfFolderGone() {
    if (!m_diskWatch.IsFolderGone())
        return false;
    CPrompt::Error(QApplication::activeWindow(),
                   QStringLiteral("スクラップ '%1' のフォルダは他のプログラムによって削除または"
                                  "移動されたため、保存できません。\n%2\n\n"
                                  "変更は破棄するまで残ります。画像書き出しやPDF書き出しで"
                                  "別の場所に保存できます。")
                       .arg(m_strTitle, QDir::toNativeSeparators(m_strPath)));
    return true;
}

void CMovrelDoc::OnDiskFolderGone() {
    // Reporting waits kGoneCheckMs, so a folder the tree follows to its new place is not reported;
    // another report restarts the wait.
    m_pGoneCheck->start();
}

void CMovrelDoc::TellFolderGone() {
    // Followed to its new place meanwhile, or back again: nothing to tell.
    if (!m_diskWatch.IsFolderGone())
        return;
    // Busy: waits another kGoneCheckMs rather than open a message over a question or a menu.
    if (!IsFreeForReload()) {
        m_pGoneCheck->start();
        return;
    }
    const QString strText = QStringLiteral("スクラップ '%1' のフォルダは他のプログラムによって削除"
                                           "または移動されました。")
                                .arg(m_strTitle);
    // With nothing unsaved at stake, a status note is enough; with changes, a message tells the
    // user what becomes of them.
    if (!IsModified()) {
        emit statusNote(strText);
        return;
    }
    CPrompt::Show(QApplication::activeWindow(),
                  strText + QStringLiteral("\n%1\n\n変更は破棄するまで残ります。画像書き出しや"
                                           "PDF書き出しで別の場所に保存できます。")
                                .arg(QDir::toNativeSeparators(m_strPath)),
                  QMessageBox::Ok, QMessageBox::Warning);
}

QString CMovrelDoc::CutShortNote() const {
    QStringList names;
    if (m_pWholeImage && m_pWholeImage->IsCutShort())
        names.append(ScrapFiles::Main);
    // The copy counts only while the scrap has one, so a picture left over from before is not
    // named.
    if (m_bHasCopy && m_pCopyImage && m_pCopyImage->IsCutShort())
        names.append(ScrapFiles::MainCopy);
    if (names.isEmpty())
        return QString();
    return QStringLiteral("%1 は途中で切れています。読み込めた部分だけを表示しています"
                          "（残りは灰色）。")
        .arg(names.join(QStringLiteral("、")));
}

void CMovrelDoc::ShowConflictNote(const QStringList& names) {
    // An empty conflict list does not blank the status bar: the cut-short note takes its place,
    // and it is empty only when no picture is cut short.
    if (names.isEmpty()) {
        emit statusNote(CutShortNote());
        return;
    }
    emit statusNote(QStringLiteral("同期ツールの競合コピーがあります: %1")
                        .arg(names.join(QStringLiteral("、"))));
}
