#include "tabs/CImageListCtrl.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"
#include "store/CStoreEvents.h"
#include "store/ScrapStore.h"
#include "tabs/CImageListModel.h"
#include "tabs/CLabelDelegate.h"
#include "tabs/ImageFiles.h"
#include "tabs/ImageViewSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

CImageListCtrl::CImageListCtrl(int nColumns, QWidget* pParent)
    : QWidget(pParent), m_pModel(new CImageListModel(nColumns, this)),
      m_pLoader(new CImageLoader(this)), m_pPopup(new QMenu(this)) {
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    connect(m_pLoader, &CImageLoader::itemLoaded, this,
            [this](const LoadedItem& item) { ApplyLoaded(item); });
    // The editor commits inside its own closing: a refusal's message waits until it is gone,
    // and the list has the keys again afterwards.
    connect(m_pModel, &CImageListModel::renameRequested, this,
            [this](int nRow, const QString& strName) {
                const QString strOld = GetNames().value(nRow);
                QMetaObject::invokeMethod(
                    this,
                    [this, nRow, strOld, strName] {
                        if (GetNames().value(nRow) != strOld)
                            return; // the list was read again meanwhile
                        if (!RenameItem(nRow, strName) && m_pView && m_pView->isVisible())
                            m_pView->setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
            });

    // Menu 206 (Image Popup): carried out on this list at once, not through the command chain.
    m_pPopup->setObjectName(QStringLiteral("206"));
    QAction* pCopy = m_pPopup->addAction(QStringLiteral("クリップボードにコピー"));
    pCopy->setData(int(ID_IMAGES_COPY));
    connect(pCopy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    QAction* pDesktop = m_pPopup->addAction(QStringLiteral("デスクトップに送る"));
    pDesktop->setData(int(ID_IMAGES_TO_DESKTOP));
    connect(pDesktop, &QAction::triggered, this, [this] { SendToDesktop(); });
}

CImageListCtrl::~CImageListCtrl() {
    // The loader must not deliver into a half-destroyed list.
    m_pLoader->Stop();
}

void CImageListCtrl::SetItemView(QAbstractItemView* pView) {
    m_pView = pView;
    layout()->addWidget(pView);
    pView->setModel(m_pModel);
    pView->setItemDelegate(new CLabelDelegate(pView));
    // Labels are edited only by F2. The context-menu keys open the list's own menu (OnKey), not
    // the control's.
    pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pView->setContextMenuPolicy(Qt::PreventContextMenu);
    pView->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    pView->installEventFilter(this);
    pView->viewport()->installEventFilter(this);
    setFocusProxy(pView);
}

const QStringList& CImageListCtrl::GetNames() const {
    return m_pModel->Names();
}

bool CImageListCtrl::HasCurrentItem() const {
    return m_nCurItem >= 0 && m_nCurItem < GetNames().size();
}

QString CImageListCtrl::GetCurrentName() const {
    return HasCurrentItem() ? GetNames().at(m_nCurItem) : QString();
}

QString CImageListCtrl::GetCurrentPath() const {
    return HasCurrentItem() ? m_strFolder + QLatin1Char('/') + GetCurrentName() : QString();
}

void CImageListCtrl::SetCurrentItem(int nItem) {
    if (nItem == m_nCurItem)
        return;
    m_nCurItem = nItem;
    OnCurrentItemChanged();
    emit currentItemChanged(nItem);
}

bool CImageListCtrl::StopLoading() {
    return m_pLoader->Stop();
}

bool CImageListCtrl::Reload() {
    StopLoading();
    m_bModelChanging = true;
    m_pModel->Clear();
    DropCurrentPicture();
    m_nCurItem = -1;
    const bool bListed = ListImageFiles();
    m_bModelChanging = false;
    if (bListed)
        RestartLoader();
    return bListed;
}

bool CImageListCtrl::ListImageFiles() {
    const bool bShowGif = !m_pSettings || m_pSettings->IsShowGif;
    const QStringList names = ListImageNames(m_strFolder, bShowGif);
    m_pModel->SetNames(names);
    // With a single picture nothing is current until the user picks it.
    m_nCurItem = names.size() >= 2 ? 0 : -1;
    return !names.isEmpty();
}

void CImageListCtrl::ResumeLoading() {
    if (!IsLoading())
        RestartLoader();
}

void CImageListCtrl::RestartLoader() {
    QVector<CImageLoader::Entry> entries;
    const QStringList& names = GetNames();
    for (int i = 0; i < names.size(); ++i) {
        if (!m_pModel->IsLoaded(i))
            entries.append({i, names[i]});
    }
    if (entries.isEmpty())
        m_pLoader->Stop();
    else
        m_pLoader->Start(m_strFolder, entries, LoaderWork());
}

void CImageListCtrl::DropCurrentPicture() {
    m_picture = QImage();
    m_bHasPicture = false;
    m_bPictureTooLarge = false;
    m_nPictureItem = -1;
}

void CImageListCtrl::SetCurrentPicture(int nItem, const QImage& picture, bool bTooLarge) {
    m_picture = picture;
    m_bHasPicture = true;
    m_bPictureTooLarge = bTooLarge;
    m_nPictureItem = nItem;
}

void CImageListCtrl::DecodeCurrentPicture() {
    DropCurrentPicture();
    if (!HasCurrentItem())
        return;
    const int nType = PictureFormatFromName(GetCurrentName());
    if (nType != 0)
        m_bPictureTooLarge = CPictureCodec::Load(GetCurrentPath(), nType, m_picture) ==
                             CPictureCodec::LOAD_TOO_LARGE;
    m_bHasPicture = true;
    m_nPictureItem = m_nCurItem;
}

bool CImageListCtrl::CopyToClipboard() {
    if (!HasCurrentItem() || PictureFormatFromName(GetCurrentName()) == 0)
        return false;
    if (!HasCurrentPicture())
        DecodeCurrentPicture();
    if (m_picture.isNull()) {
        CPrompt::Error(this, QStringLiteral("'%1' をクリップボードにコピーすることができません。")
                                 .arg(GetCurrentName()));
        return false;
    }
    QGuiApplication::clipboard()->setImage(m_picture);
    return true;
}

bool CImageListCtrl::SendToDesktop() {
    if (!HasCurrentItem())
        return false;
    const QString strName = GetCurrentName();
    const QString strDesktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString strError;
    if (strDesktop.isEmpty() || !QDir().mkpath(strDesktop)) {
        CPrompt::Error(this,
                       QStringLiteral("'%1' をデスクトップに送ることができません。").arg(strName));
        return false;
    }
    const QString strTarget = strDesktop + QLatin1Char('/') + strName;
    // Written whole beside the target and put in place only then; never over an existing file
    // unless the user says so.
    if (CopyFileAtomically(GetCurrentPath(), strTarget, CAtomicFile::CreateNew, &strError))
        return true;
    // Only an existing file is worth the question; any other failure is told as it is.
    if (QFileInfo::exists(strTarget) && !QFileInfo(strTarget).isDir()) {
        const QString strAsk = QStringLiteral("'") + strName +
                               QStringLiteral("' は既に存在します。\n上書きしますか？");
        if (CPrompt::Show(this, strAsk, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) !=
            QMessageBox::Yes)
            return false;
        if (CopyFileAtomically(GetCurrentPath(), strTarget, CAtomicFile::Replace, &strError))
            return false;
    }
    CPrompt::Error(
        this,
        QStringLiteral("'%1' をデスクトップに送ることができません。\n%2").arg(strName, strError));
    return false;
}

void CImageListCtrl::DeleteCurrentFile() {
    if (!HasCurrentItem())
        return;
    const int nItem = m_nCurItem;
    const QString strName = GetCurrentName();
    // The loader works through the rows by index: it stops before a row goes away and goes on
    // with what is left afterwards.
    StopLoading();
    const CStoreEvents::Report report(m_strFolder); // the program's own change, not another's
    QFile file(m_strFolder + QLatin1Char('/') + strName);
    if (!file.remove() && QFileInfo::exists(file.fileName())) {
        CPrompt::Error(this, QStringLiteral("'%1' を削除することができません。\n%2")
                                 .arg(strName, file.errorString()));
        RestartLoader();
        return;
    }
    DropCurrentPicture();
    m_bModelChanging = true;
    m_pModel->RemoveRow(nItem);
    m_bModelChanging = false;
    // The index stays and so names the following file; past the end nothing is current.
    if (m_nCurItem >= GetNames().size())
        m_nCurItem = -1;
    OnCurrentItemChanged();
    emit currentItemChanged(m_nCurItem);
    RestartLoader();
}

void CImageListCtrl::OpenCurrentFile() {
    if (!HasCurrentItem())
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(GetCurrentPath())))
        CPrompt::Error(this, QStringLiteral("'%1' を開くことができません。").arg(GetCurrentName()));
}

bool CImageListCtrl::RenameItem(int nItem, const QString& strNewName) {
    const QStringList& names = GetNames();
    if (nItem < 0 || nItem >= names.size())
        return false;
    const QString strOld = names.at(nItem);
    if (strNewName == strOld)
        return false;
    // A typed name must stay a file of this folder.
    if (!IsUsableFolderName(strNewName)) {
        CPrompt::Error(
            this,
            QStringLiteral("ファイル名には、空の名前、「.」「..」や「/」を含む名前は使えません。"));
        return false;
    }
    const QString strFrom = m_strFolder + QLatin1Char('/') + strOld;
    const QString strTo = m_strFolder + QLatin1Char('/') + strNewName;
    // Two names that differ only in case are one file on some file systems and two here; a
    // file of the new name is never replaced.
    if (QFileInfo::exists(strTo) && QFileInfo(strTo) != QFileInfo(strFrom)) {
        CPrompt::Error(this,
                       QStringLiteral("'%1' の名前を変更できません。\n'%2' は既に存在します。")
                           .arg(strOld, strNewName));
        return false;
    }
    const bool bLoading = IsLoading();
    StopLoading();
    const CStoreEvents::Report report(m_strFolder); // the program's own change, not another's
    QFile file(strFrom);
    const bool bOk = file.rename(strTo);
    if (bOk)
        m_pModel->RenameRow(nItem, strNewName);
    else
        CPrompt::Error(
            this,
            QStringLiteral("'%1' の名前を変更できません。\n%2").arg(strOld, file.errorString()));
    if (bLoading)
        RestartLoader();
    return bOk;
}

bool CImageListCtrl::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (!m_pView)
        return QWidget::eventFilter(pWatched, pEvent);
    if (pWatched == m_pView) {
        if (pEvent->type() == QEvent::ShortcutOverride || pEvent->type() == QEvent::KeyPress) {
            // While a label is being edited every key belongs to the editor.
            if (IsEditingLabel())
                return false;
            auto* pKey = static_cast<QKeyEvent*>(pEvent);
            if (pEvent->type() == QEvent::ShortcutOverride) {
                switch (pKey->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Delete:
                case Qt::Key_F2:
                case Qt::Key_F5:
                    pEvent->accept();
                    return true;
                default:
                    return false;
                }
            }
            return OnKey(pKey);
        }
    } else if (pWatched == m_pView->viewport()) {
        if (pEvent->type() == QEvent::MouseButtonPress) {
            OnMousePress(static_cast<QMouseEvent*>(pEvent));
        } else if (pEvent->type() == QEvent::MouseButtonDblClick) {
            auto* pMouse = static_cast<QMouseEvent*>(pEvent);
            const QModelIndex index = m_pView->indexAt(pMouse->position().toPoint());
            if (pMouse->button() == Qt::LeftButton && index.isValid()) {
                // The first click of the pair made it current; a double click alone does too.
                if (index.row() != m_nCurItem)
                    SetCurrentItem(index.row());
                OpenCurrentFile();
                return true;
            }
        }
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

bool CImageListCtrl::IsEditingLabel() const {
    // Keys the editor leaves alone come on to the control; they are no commands then.
    return m_nEditItem >= 0 && m_pView->indexWidget(m_pModel->index(m_nEditItem, 0));
}

bool CImageListCtrl::OnKey(QKeyEvent* pKey) {
    const Qt::KeyboardModifiers mods = pKey->modifiers() & ~Qt::KeypadModifier;
    switch (pKey->key()) {
    case Qt::Key_F10:
        if (mods != Qt::ShiftModifier)
            return false;
        RunPopupMenu(PopupPointForKeys());
        return true;
    case Qt::Key_Menu:
        RunPopupMenu(PopupPointForKeys());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (HasCurrentItem())
            OpenCurrentFile();
        return true;
    case Qt::Key_Delete:
        AskDeleteCurrentFile();
        return true;
    case Qt::Key_F2:
        if (HasCurrentItem()) {
            m_nEditItem = m_nCurItem;
            m_pView->edit(m_pModel->index(m_nCurItem, 0));
        }
        return true;
    case Qt::Key_F5:
        Reload();
        return true;
    default:
        return false;
    }
}

void CImageListCtrl::AskDeleteCurrentFile() {
    if (!HasCurrentItem())
        return;
    const QString strAsk =
        QStringLiteral("'") + GetCurrentName() + QStringLiteral("'を削除しますか？");
    if (CPrompt::AskYesNo(this, strAsk))
        DeleteCurrentFile();
}

void CImageListCtrl::OnMousePress(QMouseEvent* pMouse) {
    if (pMouse->button() != Qt::LeftButton && pMouse->button() != Qt::RightButton)
        return;
    const QModelIndex index = m_pView->indexAt(pMouse->position().toPoint());
    // A click on empty space keeps the current item.
    if (index.isValid() && index.row() != m_nCurItem)
        SetCurrentItem(index.row());
    if (pMouse->button() == Qt::RightButton)
        RunPopupMenu(pMouse->globalPosition().toPoint());
}

QPoint CImageListCtrl::PopupPointForKeys() const {
    // Below the middle of the current item while it is in sight, else the list's top-left.
    QRect rcItem;
    if (HasCurrentItem())
        rcItem = m_pView->visualRect(m_pModel->index(m_nCurItem, 0));
    const QRect rcViewport = m_pView->viewport()->rect();
    if (rcItem.isValid() && rcViewport.intersects(rcItem)) {
        const QPoint pt(rcItem.center().x(), rcItem.bottom());
        return m_pView->viewport()->mapToGlobal(
            QPoint(qBound(0, pt.x(), rcViewport.right()), qBound(0, pt.y(), rcViewport.bottom())));
    }
    return m_pView->viewport()->mapToGlobal(QPoint(0, 0));
}

void CImageListCtrl::RunPopupMenu(const QPoint& ptGlobal) {
    // Both entries are always offered; with no current item they do nothing.
    m_pPopup->exec(ptGlobal);
}
