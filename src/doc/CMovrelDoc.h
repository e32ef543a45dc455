#pragma once

#include "CScrapWatch.h"
#include "controls/CCmdTarget.h"
#include "page/CPageCache.h"
#include "print/PrintSettings.h"
#include "tabs/ImageViewSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class CAllView;
class CSBImage;
class CScrapFrame;
class CSBTabCtrl;
class CTextView;
class CImagesView;

// The open scrap: its two page pictures, its text, the images tab's two settings, its print
// settings and the current tab. One document lives for the whole run; opening another scrap
// folder reuses it. It carries the scrap's commands (save, exports, zoom box, copy tab, text)
// and their rules; the whole-page commands are the picture views' own (CPageCommands).
class CMovrelDoc : public QObject, public CCmdTarget, public ImageViewSettings {
    Q_OBJECT
public:
    // Update hints sent to the views.
    enum : int { HINT_TREE_SELECTION = 1, HINT_TABS_CHANGED = 2 };

    explicit CMovrelDoc(QObject* pParent = nullptr);
    ~CMovrelDoc() override;

    // The scrap views (owned by the tab strip's window) and the frame's services.
    void SetViews(CAllView* pWholeView, CAllView* pCopyView, CTextView* pTextView,
                  CImagesView* pImagesView);
    void SetFrame(CScrapFrame* pFrame) { m_pFrame = pFrame; }
    void SetTabStrip(CSBTabCtrl* pTabStrip) { m_pTabStrip = pTabStrip; }

    bool OnNewDocument();
    // Opens a scrap folder (or any folder: then nothing loads). False only when the user's
    // changes to the scrap being left could not be saved: the scrap stays open then.
    bool OnOpenDocument(const QString& strPath);
    bool IsModified() const { return m_bModified; }
    // Set: the current tab's content changed. Clear: nothing counts as changed any more.
    void SetModifiedFlag(bool bModified = true);
    void SetTitle(const QString& strTitle);
    void SetActiveImage(int nTab);
    void ResetPrintSettings();
    // The save command's work; false when something could not be written (a message was shown
    // and the scrap stays modified).
    bool DoSave();
    bool SaveText();
    void LoadImageViewSettings();
    bool SaveImageViewSettings();
    // The question asked before the modified scrap is left (bCancel: offer Cancel as well).
    // Returns the button chosen; Yes has saved everything, Yes and No clear the modified flag.
    // A Yes whose save failed is reported as Cancel: nothing was discarded.
    int AskSaveChanges(bool bCancel);

    // The page address between the first two "★★★★" markers, ASCII white space trimmed.
    static QString PageAddress(const QString& strText);

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

    // Members, named as the rest of the program knows them.
    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetPathName() const { return m_strPath; }
    // True when the open scrap is one of the folders or lies below one.
    bool IsAtOrBelowAny(const QStringList& folders) const;
    // A folder was renamed or moved: the open scrap's paths follow when it is at or below it.
    void OnFolderMoved(const QString& strFrom, const QString& strTo);
    // The open scrap's files as other programs change them.
    CScrapWatch& DiskWatch() { return m_diskWatch; }
    CSBImage* GetWholeImage() const { return m_pWholeImage.get(); }
    CSBImage* GetCopyImage() const { return m_pCopyImage.get(); }
    CSBImage* GetCurImage() const { return m_pCurImage; }
    CAllView* GetCurView() const { return m_pCurView; }
    CAllView* GetWholeView() const { return m_pWholeView; }
    CAllView* GetCopyView() const { return m_pCopyView; }
    CTextView* GetTextView() const { return m_pTextView; }
    CImagesView* GetImagesView() const { return m_pImagesView; }
    bool IsLoaded() const; // the current picture exists, is ready and holds a picture
    static bool IsImageLoaded(const CSBImage* pImage);
    static bool IsImageReady(const CSBImage* pImage);
    // The picture is on the screen, whole or with rows still arriving.
    static bool IsImageShown(const CSBImage* pImage);

    bool m_bSaveAll = false;
    bool m_bHasCopy = false;
    // ViewMode and IsShowGif: the images tab's settings (ImageViewSettings).
    int m_nCurTab = 0;
    QString m_strPageText;
    QString m_strIniPath;
    bool m_bHasText = false;
    bool m_bHasImages = false;
    PrintSettings m_printSettings;

signals:
    void modifiedChanged(bool bModified);
    void titleChanged(const QString& strTitle);
    // The scrap's tabs changed (hint 2) or the tree selection changed (hint 1).
    void updateAllViews(int nHint);
    // A note about the open scrap for the status bar (empty: none).
    void statusNote(const QString& strText);

private:
    // What has unsaved changes, so that saving one tab does not hide another tab's changes.
    enum : int { DIRTY_WHOLE = 1, DIRTY_COPY = 2, DIRTY_TEXT = 4, DIRTY_OTHER = 8 };

    void SetModifiedFlag(bool bModified, bool bByCaller);
    // One part (DIRTY_...) has unsaved changes or is back to what is saved.
    void SetPartModified(int nPart, bool bModified);
    void CreateImages();
    bool SaveAll();
    bool SavePictureOf(CSBImage* pImage);
    void ApplyZoomBox();
    void OpenPageAddress();
    void CreateCopyTab();
    void DeleteCopyTab();
    void RequestIdleUpdate();

    // Other programs' changes to the open scrap (CMovrelDocDisk.cpp).
    void ConnectDiskWatch();
    void OnDiskFilesChanged(const QStringList& names);
    void OnDiskFolderGone();
    void TellFolderGone();
    void ShowConflictNote(const QStringList& names);
    // Takes the note about files changed elsewhere away once none of them is left unread.
    void SettleChangedNote();
    // The note about pictures whose file ended early (empty: none is).
    QString CutShortNote() const;
    // Nothing holds the tabs' content right now (a question, a menu, a pressed button).
    static bool IsFreeForReload();
    // The disk's version of one file goes into its tab; false when the user's unsaved changes
    // are there and bForce is not set.
    bool TakeFromDisk(const QString& strName, bool bForce);
    // Before a file is written: when another program changed it since it was read, the user
    // chooses. Yes: write it; No: the disk's version was taken, nothing to write; Cancel.
    int CheckDiskBeforeSave(const QString& strName, int nPart);
    bool TellIfFolderGone();

    QString m_strTitle;
    QString m_strPath;
    bool m_bModified = false;
    int m_nDirty = 0;
    // Pictures of scraps shown lately; before the pictures, which leave theirs in it when they
    // go.
    CPageCache m_pageCache;
    std::unique_ptr<CSBImage> m_pWholeImage;
    std::unique_ptr<CSBImage> m_pCopyImage;
    CSBImage* m_pCurImage = nullptr;
    CAllView* m_pCurView = nullptr;
    CAllView* m_pWholeView = nullptr;
    CAllView* m_pCopyView = nullptr;
    CTextView* m_pTextView = nullptr;
    CImagesView* m_pImagesView = nullptr;
    CScrapFrame* m_pFrame = nullptr;
    CSBTabCtrl* m_pTabStrip = nullptr;
    CScrapWatch m_diskWatch;
    QStringList m_diskChanged;   // changes waiting until nothing holds the tabs
    bool m_bChangedNote = false; // the status bar tells of files changed elsewhere
    QTimer* m_pDiskRetry = nullptr;
    QTimer* m_pGoneCheck = nullptr;
};
