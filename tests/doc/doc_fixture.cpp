/*
 * Builds scrap folders on disk and wires a CMovrelDoc to its real view, tab strip and four tab
 * views, with CFakeFrame in the main frame's place. Commands travel one path: CommandChain lists
 * the current picture tab's view, only while it is shown, and then the document. QueryCommand asks
 * each target in turn for the rule, and CFakeFrame::SendCommand runs the command on the target
 * that claimed it. CDocHarness owns the host window, the document and the frame, and Enabled,
 * Checked and Run all go through that same chain.
 */
#include "doc_fixture.h"

#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "pageview/CAllView.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QDir>
#include <QFile>
#include <QImage>

// The picture is one flat colour. A name ending in .gif gets PNG bytes, so only.gif holds a PNG.
// Any other name leaves the format to QImage, which picks it from the suffix. Returns false when
// the save fails, for example when the folder does not exist.
bool MakePicture(const QString& strPath, int nWidth, int nHeight, Qt::GlobalColor colour) {
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(strPath, strPath.endsWith(QLatin1String(".gif")) ? "PNG" : nullptr);
}

bool WriteContent(const QString& strFolder, const QString& strText) {
    QFile file(strFolder + QStringLiteral("/Content.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The byte order mark FF FE comes first. Each UTF-16 code unit is then written low byte first:
    // 'A' (0x0041) becomes 41 00, and 本 (0x672C) becomes 2C 67. A character outside the BMP
    // arrives as two surrogate units and is written as two units.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : strText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    // A short write counts as failure. An empty text still writes the two-byte mark.
    return file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& strPath) {
    QFile file(strPath);
    // A missing or unreadable file gives an empty array, just as an empty file does.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Letters are found with contains, so their order and any repeats in strParts do not matter; the
// steps always run in the order below. An empty strParts leaves a bare folder. The path is
// returned whether or not mkpath succeeded.
QString MakeScrap(const QString& strParent, const QString& strName, const QString& strParts) {
    const QString strPath = strParent + QLatin1Char('/') + strName;
    QDir().mkpath(strPath);
    if (strParts.contains(QLatin1Char('M')))
        MakePicture(strPath + QStringLiteral("/Main.jpg"), 300, 500, Qt::cyan);
    // Runs after M, so "MX" ends with the text bytes in Main.jpg rather than a picture.
    if (strParts.contains(QLatin1Char('X'))) {
        QFile file(strPath + QStringLiteral("/Main.jpg"));
        if (file.open(QIODevice::WriteOnly))
            file.write("not a picture");
    }
    if (strParts.contains(QLatin1Char('C')))
        MakePicture(strPath + QStringLiteral("/Main_copy.jpg"), 300, 500, Qt::yellow);
    if (strParts.contains(QLatin1Char('T')))
        WriteContent(strPath, QStringLiteral("本文 of %1").arg(strName));
    if (strParts.contains(QLatin1Char('I'))) {
        QDir().mkpath(strPath + QStringLiteral("/Images"));
        MakePicture(strPath + QStringLiteral("/Images/a.png"), 40, 30, Qt::red);
    }
    if (strParts.contains(QLatin1Char('G'))) {
        QDir().mkpath(strPath + QStringLiteral("/Images"));
        MakePicture(strPath + QStringLiteral("/Images/only.gif"), 40, 30, Qt::green);
    }
    return strPath;
}

QList<CCmdTarget*> CommandChain(CMovrelDoc* pDoc) {
    // As the main frame builds it: the current picture tab's view while shown, then the document.
    QList<CCmdTarget*> chain;
    // A null document gives an empty chain; otherwise the document is always the last entry.
    if (!pDoc)
        return chain;
    // Only tabs 0 and 1 put a view first, and only when GetCurView is non-null and not hidden. On
    // any other tab the document alone answers.
    if ((pDoc->m_nCurTab == 0 || pDoc->m_nCurTab == 1) && pDoc->GetCurView() &&
        !pDoc->GetCurView()->isHidden())
        chain << pDoc->GetCurView();
    chain << pDoc;
    return chain;
}

// Stops at the first target whose OnUpdate claims nID, so a view's rule shadows the document's.
// ppOwner may be null, and it is left untouched when nobody claims the command.
bool QueryCommand(CMovrelDoc* pDoc, int nID, CCmdUI& cmdUI, CCmdTarget** ppOwner) {
    for (CCmdTarget* pTarget : CommandChain(pDoc))
        if (pTarget->OnUpdate(nID, cmdUI)) {
            if (ppOwner)
                *ppOwner = pTarget;
            return true;
        }
    return false;
}

bool CFakeFrame::SendCommand(int nID) {
    CCmdUI cmdUI(nID);
    CCmdTarget* pOwner = nullptr;
    // The command runs only when it is claimed and enabled, and only on the target that claimed
    // it, so rule and handler come from the same target. Otherwise false is returned without
    // calling OnCommand.
    if (!QueryCommand(m_pDoc, nID, cmdUI, &pOwner) || !cmdUI.m_bEnabled)
        return false;
    return pOwner->OnCommand(nID);
}

CDocHarness::CDocHarness() : m_pHost(std::make_unique<QWidget>()) {
    m_pHost->resize(900, 700);
    // The view is a child of m_pHost, and the four tab views below are children of the tab strip,
    // so the host's widget tree owns them all.
    m_pView = new CMovrelView(m_pHost.get());
    m_pView->setGeometry(0, 0, 900, 700);
    m_pDoc = std::make_unique<CMovrelDoc>();
    // The frame link is set in both directions before the view receives the document.
    m_pDoc->SetFrame(&m_frame);
    m_frame.m_pDoc = m_pDoc.get();
    m_pView->SetDocument(m_pDoc.get());
    CSBTabCtrl* pTabs = m_pView->GetTabCtrl();
    pTabs->SetFrame(&m_frame);
    m_pWholeView = new CAllView(pTabs);
    m_pCopyView = new CAllView(pTabs);
    m_pTextView = new CTextView(pTabs);
    m_pImagesView = new CImagesView(pTabs);
    // Indices 0–3 are the tab numbers that CommandChain and Buttons use.
    pTabs->RegisterView(0, m_pWholeView);
    pTabs->RegisterView(1, m_pCopyView);
    pTabs->RegisterView(2, m_pTextView);
    pTabs->RegisterView(3, m_pImagesView);
    m_pDoc->SetViews(m_pWholeView, m_pCopyView, m_pTextView, m_pImagesView);
    // The document is the context object of these connections, so Qt drops them when the document
    // is destroyed.
    QObject::connect(m_pDoc.get(), &CMovrelDoc::titleChanged, m_pDoc.get(),
                     [this](const QString& strTitle) { m_frame.OnTitleChanged(strTitle); });
    // Both picture views write to the same frame zoom text; the one that emits last wins.
    for (CAllView* pView : {m_pWholeView, m_pCopyView}) {
        QObject::connect(pView, &CAllView::zoomTextChanged, m_pDoc.get(),
                         [this](int n) { m_frame.SetZoomText(n); });
    }
    // The document starts empty. The host is shown only after all the wiring is done.
    m_pDoc->OnNewDocument();
    m_pHost->show();
}

// m_frame is declared last, so without this reset it would be destroyed first while the document
// still pointed at it. With the reset the document goes first, then the frame, then m_pHost with
// its widgets.
CDocHarness::~CDocHarness() {
    // The views belong to the host window; the document unties itself from them first.
    m_pDoc.reset();
}

bool CDocHarness::Open(const QString& strPath) {
    return m_pView->OpenFolder(strPath);
}

// False when no target claims nID, whatever cmdUI holds.
bool CDocHarness::Enabled(int nID) {
    CCmdUI cmdUI(nID);
    return QueryCommand(m_pDoc.get(), nID, cmdUI, nullptr) && cmdUI.m_bEnabled;
}

bool CDocHarness::Checked(int nID) {
    CCmdUI cmdUI(nID);
    // Any non-zero check state counts as checked.
    return QueryCommand(m_pDoc.get(), nID, cmdUI, nullptr) && cmdUI.m_nCheck != 0;
}

// Only visible buttons are listed, in tab order and each with its x position. When no button is
// visible the result is an empty string.
QString CDocHarness::Buttons() const {
    QStringList parts;
    CSBTabCtrl* pTabs = m_pView->GetTabCtrl();
    for (int nTab = 0; nTab < CSBTabCtrl::TAB_COUNT; ++nTab) {
        if (!pTabs->Button(nTab)->isHidden())
            parts << QStringLiteral("%1@%2").arg(nTab).arg(pTabs->Button(nTab)->x());
    }
    return parts.join(QLatin1Char(' '));
}
