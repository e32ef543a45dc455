// The full-text search and the text tab in the main window: hits open scraps on the text tab,
// find-next runs through the open text first, the keys of the text view.
#include "app/CFullTextSearch.h"
#include "app/CMainFrame.h"
#include "controls/CDimEditCtrl.h"
#include "controls/CFindDialog.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "tabs/CTextView.h"
#include "textindex/CTextIndexService.h"
#include "tree/CFolderTreeCtrl.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void WriteFile(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A scrap with a small picture and its text.
void MakeScrap(const QString& strFolder, const QString& strText) {
    QDir().mkpath(strFolder);
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(strFolder + QStringLiteral("/Main.jpg"), "JPG");
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : strText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    WriteFile(strFolder + QStringLiteral("/Content.txt"), bytes);
}

QPair<int, int> Selection(const CTextView* pView) {
    return {pView->textCursor().selectionStart(), pView->textCursor().selectionEnd()};
}

} // namespace

class TestFullText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strRoot;
    QString m_strFirst;  // フォルダ/記事1: two occurrences
    QString m_strSecond; // 記事2: one occurrence
    QString m_strThird;  // 記事3: none

    // A search as the find dialog starts it, to its end (the index answers in the background).
    void Search(CMainFrame& frame, const QString& strText, bool bDown) {
        QSignalSpy finished(frame.GetTreeCtrl(), &CFolderTreeCtrl::findFinished);
        emit frame.fullTextFindNext(strText, false, bDown);
        QTRY_COMPARE(finished.size(), 1);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
        m_strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        const QString strFolder = m_strRoot + QStringLiteral("/フォルダ");
        m_strFirst = strFolder + QStringLiteral("/記事1");
        m_strSecond = m_strRoot + QStringLiteral("/記事2");
        m_strThird = m_strRoot + QStringLiteral("/記事3");
        MakeScrap(m_strFirst, QStringLiteral("検索の語と\r\nもう一つの語"));
        MakeScrap(m_strSecond, QStringLiteral("語"));
        MakeScrap(m_strThird, QStringLiteral("なし"));
        // Name order everywhere: フォルダ, 記事2, 記事3 below the root.
        const QByteArray ini("[SortType]\r\nSortType=2\r\n[CustomSortID]\r\nCustomSortID=0\r\n");
        WriteFile(m_strRoot + QStringLiteral("/Scrap.ini"), ini);
        WriteFile(strFolder + QStringLiteral("/Scrap.ini"), ini);
    }
    void init() {
        CPrompt::ClearLog();
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    }
    void cleanup() { CPrompt::SetAnswerer({}); }

    void stepsThroughHitsBothWays() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, QString()));
        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        CMovrelDoc* pDoc = frame.GetDocument();
        CTextView* pText = frame.GetTextView();
        pTree->CollapseAll();
        pTree->setCurrentItem(pTree->GetRootItem());

        Search(frame, QStringLiteral("語"), true);
        QCOMPARE(pDoc->GetPathName(), m_strFirst);
        QCOMPARE(pDoc->m_nCurTab, 2);
        QVERIFY(!pText->isHidden());
        QCOMPARE(Selection(pText), qMakePair(3, 4));
        // Find-next runs through the open text before it moves on.
        Search(frame, QStringLiteral("語"), true);
        QCOMPARE(pDoc->GetPathName(), m_strFirst);
        QCOMPARE(Selection(pText), qMakePair(11, 12));
        Search(frame, QStringLiteral("語"), true);
        QCOMPARE(pDoc->GetPathName(), m_strSecond);
        QCOMPARE(Selection(pText), qMakePair(0, 1));
        QCOMPARE(pTree->GetSelectedPath(), m_strSecond);
        // Backward: the scrap above, at its last occurrence, then its first.
        Search(frame, QStringLiteral("語"), false);
        QCOMPARE(pDoc->GetPathName(), m_strFirst);
        QCOMPARE(Selection(pText), qMakePair(11, 12));
        Search(frame, QStringLiteral("語"), false);
        QCOMPARE(Selection(pText), qMakePair(3, 4));
        QVERIFY(CPrompt::Log().isEmpty());
        Search(frame, QStringLiteral("語"), false);
        QCOMPARE(CPrompt::Log(), QStringList{QStringLiteral("'語' が見つかりません。")});
        QCOMPARE(pDoc->GetPathName(), m_strFirst);
        QCOMPARE(Selection(pText), qMakePair(3, 4));
        QVERIFY(pTree->updatesEnabled());
    }

    // The edit is found once it is saved: the search reads the files.
    // A search waiting for the index gives way to Esc and to a new search: nothing of it is
    // done when its answer comes, and the next search is right.
    void searchGivenUp() {
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, QString()));
        CTextIndexService* pIndex = frame.GetFullTextSearch()->Index();
        QTRY_VERIFY_WITH_TIMEOUT(!pIndex->IsBuilding(), 20000);
        CFolderTreeCtrl* pTree = frame.GetTreeCtrl();
        CMovrelDoc* pDoc = frame.GetDocument();
        pTree->setCurrentItem(pTree->GetRootItem());
        const QString strOpen = pDoc->GetPathName();
        QSignalSpy finished(pTree, &CFolderTreeCtrl::findFinished);

        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        pTree->setFocus();
        emit frame.fullTextFindNext(QStringLiteral("語"), false, true);
        QVERIFY(pTree->IsFinding());
        QTest::keyClick(pTree, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), -1);
        QVERIFY(!pTree->IsFinding());
        // The answer that was on its way arrives and changes nothing.
        pIndex->WaitForIdle();
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(pDoc->GetPathName(), strOpen);
        QCOMPARE(pTree->currentItem(), pTree->GetRootItem());

        // A new text while the old one waits: the old one ends unanswered, the new one finds.
        emit frame.fullTextFindNext(QStringLiteral("見当たらない"), false, true);
        emit frame.fullTextFindNext(QStringLiteral("語"), false, true);
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(finished.at(1).at(0).toInt(), -1);
        QCOMPARE(finished.at(2).at(0).toInt(), 1);
        QVERIFY(CPrompt::Log().isEmpty()); // no "not found" for the text given up
        QCOMPARE(pDoc->GetPathName(), m_strFirst);
        QVERIFY(!pTree->IsFinding());
    }

    void findsASavedEdit() {
        const QString strScrap = m_strRoot + QStringLiteral("/記事4");
        MakeScrap(strScrap, QStringLiteral("元の文"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strScrap));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strScrap);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        CTextView* pText = frame.GetTextView();
        pText->setFocus();
        pText->moveCursor(QTextCursor::End);
        QTest::keyClicks(pText, QStringLiteral("added"));
        QVERIFY(frame.GetDocument()->IsModified());
        QTRY_VERIFY(frame.SendCommand(ID_FILE_SAVE));
        QVERIFY(!frame.GetDocument()->IsModified());
        frame.GetTreeCtrl()->setCurrentItem(frame.GetTreeCtrl()->GetRootItem());
        Search(frame, QStringLiteral("ADDED"), true); // case ignored
        QCOMPARE(frame.GetDocument()->GetPathName(), strScrap);
        QCOMPARE(Selection(pText), qMakePair(3, 8));
        QDir(strScrap).removeRecursively();
    }

    // A hit elsewhere cannot be shown while the open scrap's changes cannot be saved: the user
    // stays in that scrap and the search ends there, without the not-found message.
    void unsavableScrapEndsTheSearch() {
        const QString strScrap = m_strRoot + QStringLiteral("/記事0");
        MakeScrap(strScrap, QStringLiteral("変更前"));
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, strScrap));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), strScrap);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        frame.GetTextView()->setFocus();
        QTest::keyClicks(frame.GetTextView(), QStringLiteral("x"));
        QVERIFY(frame.GetDocument()->IsModified());
        QVERIFY(QDir(strScrap).removeRecursively()); // its text can no longer be written
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; });
        Search(frame, QStringLiteral("語"), true);
        QCOMPARE(frame.GetDocument()->GetPathName(), strScrap);
        QVERIFY(frame.GetDocument()->IsModified());
        QCOMPARE(frame.GetTreeCtrl()->GetSelectedPath(), strScrap);
        QVERIFY(!CPrompt::Log().isEmpty());
        for (const QString& strText : CPrompt::Log())
            QVERIFY2(!strText.contains(QStringLiteral("見つかりません")), qPrintable(strText));
        QVERIFY(frame.GetTreeCtrl()->updatesEnabled());
    }

    // The accelerators reach the text view before the edit control takes the keys.
    void findKeysInTheWindow() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QVERIFY(frame.InitFrame(m_strRoot, m_strFirst));
        QTRY_COMPARE(frame.GetDocument()->GetPathName(), m_strFirst);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        CTextView* pText = frame.GetTextView();
        pText->setFocus();
        QTRY_VERIFY(pText->hasFocus());
        frame.GetSearchBox()->setText(QStringLiteral("語"));
        QTest::keyClick(pText, Qt::Key_F3);
        QCOMPARE(Selection(pText), qMakePair(3, 4));
        QTest::keyClick(pText, Qt::Key_F3);
        QCOMPARE(Selection(pText), qMakePair(11, 12));
        QTest::keyClick(pText, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(Selection(pText), qMakePair(3, 4));
        QCOMPARE(pText->GetText(), QStringLiteral("検索の語と\nもう一つの語")); // no key typed
        // Ctrl+F opens the text view's find dialog, with the box's text.
        QTest::keyClick(pText, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(pText->GetFindDialog());
        QCOMPARE(pText->GetFindDialog()->GetFindString(), QStringLiteral("語"));
    }
};

QTEST_MAIN(TestFullText)
#include "tst_fulltext.moc"
