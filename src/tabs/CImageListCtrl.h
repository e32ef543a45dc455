#pragma once

#include "tabs/CImageLoader.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class CImageListModel;
class QAbstractItemView;
class QMenu;
struct ImageViewSettings;

// What the thumbnail list and the detail list share: the folder, the listed names (the model's
// rows), the current item, the background loader and the file commands (open, rename, delete,
// copy the picture, send to the desktop) with their keys and the right-click menu 206.
//
// The current item is the program's own notion: it follows clicks and is what every command
// acts on; a reload sets it without selecting anything in the control.
class CImageListCtrl : public QWidget {
    Q_OBJECT
public:
    ~CImageListCtrl() override;

    void SetFolder(const QString& strFolder) { m_strFolder = strFolder; }
    const QString& GetFolder() const { return m_strFolder; }
    // Where the GIF filter is read; without it GIF files are listed.
    void SetSettings(const ImageViewSettings* pSettings) { m_pSettings = pSettings; }

    // Stops the loader: its results are dropped from now on; waits up to 500 ms for it.
    virtual bool StopLoading();
    // Stops the loader, empties the list, lists the folder again and starts a loader. False
    // when nothing is listed.
    virtual bool Reload();
    // Lists the folder's pictures into the rows; the first is current when two or more are
    // listed. True when at least one is listed.
    bool ListImageFiles();
    // Starts a loader for the rows that have nothing loaded yet (unless one runs).
    void ResumeLoading();

    bool IsLoading() const { return m_pLoader->IsRunning(); }
    int GetCurItem() const { return m_nCurItem; }
    bool HasCurrentItem() const;
    QString GetCurrentName() const;
    QString GetCurrentPath() const;
    const QStringList& GetNames() const;
    CImageListModel* GetModel() const { return m_pModel; }
    QAbstractItemView* GetItemView() const { return m_pView; }
    // The decoded picture of the current item when the list holds one (null: it did not
    // decode).
    bool HasCurrentPicture() const { return m_bHasPicture && m_nPictureItem == m_nCurItem; }
    const QImage& GetCurrentPicture() const { return m_picture; }

    // The picture of the current item to the clipboard; false when none was placed.
    bool CopyToClipboard();
    // Copies the current file to the desktop; true only when the first try (without
    // overwriting) succeeded.
    bool SendToDesktop();
    // Deletes the current file for good (after the question of the Delete key).
    void DeleteCurrentFile();
    // Opens the current file with the desktop's default program.
    void OpenCurrentFile();
    // Renames the file of a row; false when it was not renamed (refused or failed: told).
    bool RenameItem(int nItem, const QString& strNewName);
    // The right-click menu's two commands.
    QMenu* GetPopupMenu() const { return m_pPopup; }

signals:
    // The current item changed by a click or a key.
    void currentItemChanged(int nItem);

protected:
    CImageListCtrl(int nColumns, QWidget* pParent);
    // Takes the control that shows the rows; the list owns it.
    void SetItemView(QAbstractItemView* pView);
    void SetCurrentItem(int nItem);
    // Runs on the loader thread for one file.
    virtual CImageLoader::Work LoaderWork() const = 0;
    virtual void ApplyLoaded(const LoadedItem& item) = 0;
    // The current item changed by the user (click, key) or by a delete.
    virtual void OnCurrentItemChanged() {}
    void DropCurrentPicture();
    // The decoded picture of an item arrived (null: it did not decode).
    void SetCurrentPicture(int nItem, const QImage& picture);
    // Decodes the current item's file as its picture (null when it does not decode).
    void DecodeCurrentPicture();
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    CImageListModel* m_pModel;
    CImageLoader* m_pLoader;
    QAbstractItemView* m_pView = nullptr;
    // Rows are being replaced or removed by the list itself: the control's own current index
    // moves then, which is no choice of the user.
    bool m_bModelChanging = false;

private:
    // Stops a running loader and starts one for the rows that have nothing loaded yet.
    void RestartLoader();
    bool IsEditingLabel() const;
    bool OnKey(QKeyEvent* pKey);
    void OnMousePress(QMouseEvent* pMouse);
    void RunPopupMenu(const QPoint& ptGlobal);
    // Where Shift+F10 and the Menu key open the menu, in screen coordinates.
    QPoint PopupPointForKeys() const;
    void AskDeleteCurrentFile();
    bool CopyFileTo(const QString& strFrom, const QString& strTo, bool bOverwrite, QString* pError);

    QString m_strFolder;
    const ImageViewSettings* m_pSettings = nullptr;
    int m_nCurItem = -1;
    int m_nEditItem = -1; // the row whose label F2 opened last
    QImage m_picture;
    bool m_bHasPicture = false;
    int m_nPictureItem = -1;
    QMenu* m_pPopup;
};
