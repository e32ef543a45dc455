// すべて検索: every hit of the full-text search listed beside the tree, in walk order; a row
// opens its scrap on the text tab with that occurrence selected.
#include "app/CFullTextSearch.h"
#include "app/CMainFrame.h"
#include "controls/CFindDialog.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "tabs/CTextView.h"
#include "textindex/CTextIndexService.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CSearchHitModel.h"
#include "tree/CSearchHitPane.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// Builds one scrap folder: a 40×60 JPG named Main.jpg, plus Content.txt written as UTF-16
// little-endian behind an FF FE byte-order mark, each code unit as its low byte then its high
// byte.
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
    QFile file(strFolder + QStringLiteral("/Content.txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Gives the text view's selection as (start, end) character offsets, which is how the checks below
// see which occurrence was selected.
QPair<int, int> Selection(const CTextView* pView) {
    return {pView->textCursor().selectionStart(), pView->textCursor().selectionEnd()};
}

} // namespace

class TestFindAll : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strRoot;

private slots:
    // Points the standard paths and user QSettings into the temporary directory. It then lays out
    // two scraps that contain 語 (one inside フォルダ) and one that does not, and writes the same
    // Scrap.ini to the root and to フォルダ.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
        m_strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        MakeScrap(m_strRoot + QStringLiteral("/フォルダ/記事1"),
                  QStringLiteral("検索の語と\r\nもう一つの語、語"));
        MakeScrap(m_strRoot + QStringLiteral("/記事2"), QStringLiteral("語"));
        MakeScrap(m_strRoot + QStringLiteral("/記事3"), QStringLiteral("なし"));
        const QByteArray ini("[SortType]\r\nSortType=2\r\n[CustomSortID]\r\nCustomSortID=0\r\n");
        for (const QString& strFolder : {m_strRoot, m_strRoot + QStringLiteral("/フォルダ")}) {
            QFile file(strFolder + QStringLiteral("/Scrap.ini"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        // Every prompt is answered No, so no message box waits for input during the run.
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::No; });
    }

    void listsAndOpensEveryHit() {
        CMainFrame frame;
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, QString()));
        CFullTextSearch* pSearch = frame.GetFullTextSearch();
        // The search runs against the text index, so the test waits up to 20 seconds for the index
        // build to finish first.
        QTRY_VERIFY_WITH_TIMEOUT(!pSearch->Index()->IsBuilding(), 20000);

        // From the find dialog's すべて検索 button.
        QVERIFY(frame.SendCommand(ID_FULLTEXT_SEARCH));
        CFindDialog* pDialog = frame.GetFindDialog();
        QVERIFY(pDialog);
        QVERIFY(pDialog->FindAllButton()->isVisible());
        pDialog->SetFindString(QStringLiteral("語"));
        CSearchHitPane* pPane = pSearch->Pane();
        QSignalSpy finished(pPane, &CSearchHitPane::searchFinished);
        QTest::mouseClick(pDialog->FindAllButton(), Qt::LeftButton);
        QVERIFY(pSearch->Dock()->isVisible());
        // Searching is asynchronous; the spy counts finished searches, and later checks read the
        // cumulative count.
        QTRY_COMPARE(finished.size(), 1);

        CSearchHitModel* pModel = pPane->Model();
        // 記事1 holds three hits: offset 3 on its first line, and offsets 5 and 7 on its second. 記事2
        // holds one at offset 0, and 記事3 holds none. Rows follow walk order, so the subfolder's
        // scrap comes before 記事2.
        QCOMPARE(pModel->rowCount(), 4);
        const QStringList places = {QStringLiteral("フォルダ/記事1"),
                                    QStringLiteral("フォルダ/記事1"),
                                    QStringLiteral("フォルダ/記事1"), QStringLiteral("記事2")};
        const QStringList lines = {QStringLiteral("検索の語と"), QStringLiteral("もう一つの語、語"),
                                   QStringLiteral("もう一つの語、語"), QStringLiteral("語")};
        // Each point is (offset within the line, length), so (7, 1) is the second 語 in 「もう一つの語、語」.
        const QList<QPoint> ranges = {QPoint(3, 1), QPoint(5, 1), QPoint(7, 1), QPoint(0, 1)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(pModel->index(i, 0).data().toString(), places.at(i));
            QCOMPARE(pModel->index(i, 1).data().toString(), lines.at(i));
            QCOMPARE(pModel->index(i, 1).data(CSearchHitModel::HitRangeRole).toPoint(),
                     ranges.at(i));
        }
        QCOMPARE(pPane->StatusText(), QStringLiteral("「語」: 4 件"));

        // Enter on the third row: the first scrap, its third occurrence.
        QTreeView* pView = pPane->View();
        pView->setFocus();
        pView->setCurrentIndex(pModel->index(2, 0));
        QTest::keyClick(pView, Qt::Key_Return);
        CMovrelDoc* pDoc = frame.GetDocument();
        QCOMPARE(pDoc->GetPathName(), m_strRoot + QStringLiteral("/フォルダ/記事1"));
        QCOMPARE(pDoc->m_nCurTab, 2);
        // The first line has five characters and the \r\n counts as a single character, so the
        // second line starts at 6, and offset 7 there gives the selection 13 to 14.
        QCOMPARE(Selection(frame.GetTextView()), qMakePair(13, 14));
        // A double-click on the last: the other scrap.
        const QRect rect = pView->visualRect(pModel->index(3, 1));
        // The row is clicked once and then double-clicked at the centre of its line cell.
        QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(pView->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(pDoc->GetPathName(), m_strRoot + QStringLiteral("/記事2"));
        // 記事2 holds only 語, so its one hit selects 0 to 1.
        QCOMPARE(Selection(frame.GetTextView()), qMakePair(0, 1));

        // The menu command takes the dialog's text; a text found nowhere says so.
        pDialog->SetFindString(QStringLiteral("見当たらない"));
        QVERIFY(frame.SendCommand(ID_FULLTEXT_FIND_ALL));
        // The spy is still the one attached before the first search, so this second search brings
        // its count to 2.
        QTRY_COMPARE(finished.size(), 2);
        // The earlier four hits are cleared, and the status text reports the string that was not
        // found.
        QCOMPARE(pModel->rowCount(), 0);
        QCOMPARE(pPane->StatusText(), QStringLiteral("'見当たらない' が見つかりません。"));
    }
};

QTEST_MAIN(TestFindAll)
#include "tst_findall.moc"
