#pragma once

#include "controls/CCmdTarget.h"
#include "doc/CScrapFrame.h"

#include <QString>
#include <QWidget>
#include <memory>

class CAllView;
class CImagesView;
class CMovrelDoc;
class CMovrelView;
class CTextView;

// Writes a JPEG picture of the given size.
bool MakePicture(const QString& strPath, int nWidth, int nHeight, Qt::GlobalColor colour);
// Writes Content.txt as FF FE and UTF-16LE.
bool WriteContent(const QString& strFolder, const QString& strText);
QByteArray ReadBytes(const QString& strPath);
// A scrap folder below strParent. Letters of strParts: M Main.jpg, C Main_copy.jpg,
// T Content.txt, I Images with a PNG, G Images with a GIF only, X a Main.jpg that is no picture.
QString MakeScrap(const QString& strParent, const QString& strName, const QString& strParts);

// Stands in for the main frame: records what the document and the tab strip ask of it and runs
// commands through the document's rule and handler.
class CFakeFrame : public CScrapFrame {
public:
    void SetZoomText(int nPercent) override {
        m_strZoom = nPercent == 0 ? QString() : QStringLiteral("%1%").arg(nPercent);
    }
    QString GetZoomText() const override { return m_strZoom; }
    void SetPenButtonImage(int nPenKind) override { m_nPenImage = 23 + nPenKind; }
    void ShowSearchBar(bool bShow) override { m_bSearchBar = bShow; }
    void SetMenuForTab(int nTab) override { m_nMenu = nTab <= 1 ? 128 : nTab == 2 ? 136 : 138; }
    void OnTitleChanged(const QString& strTitle) override { m_strTitle = strTitle; }
    void RequestIdleUpdate() override { ++m_nIdleRequests; }
    bool SendCommand(int nID) override;

    CMovrelDoc* m_pDoc = nullptr;
    QString m_strZoom;
    int m_nPenImage = 23;
    bool m_bSearchBar = false;
    int m_nMenu = 128;
    QString m_strTitle;
    int m_nIdleRequests = 0;
};

// The document with its real views and tab strip, wired as the main frame wires them.
struct CDocHarness {
    CDocHarness();
    ~CDocHarness();
    // Opens a folder as a tree selection would and waits until its pictures are whole.
    bool Open(const QString& strPath);
    // Opens a folder as a tree selection would; the pictures' rows may still be arriving.
    bool OpenShown(const QString& strPath);
    void WaitForPictures();
    // The rule of a command: enabled and checked.
    bool Enabled(int nID);
    bool Checked(int nID);
    bool Run(int nID) { return m_frame.SendCommand(nID); }
    // Visible tab buttons as "tab@x" separated by blanks, e.g. "0@3 2@99".
    QString Buttons() const;

    std::unique_ptr<QWidget> m_pHost;
    CMovrelView* m_pView = nullptr;
    CAllView* m_pWholeView = nullptr;
    CAllView* m_pCopyView = nullptr;
    CTextView* m_pTextView = nullptr;
    CImagesView* m_pImagesView = nullptr;
    std::unique_ptr<CMovrelDoc> m_pDoc;
    CFakeFrame m_frame;
};
