// The open scrap and other programs: files changed on disk reach the unmodified tabs, unsaved
// work is never written over without a question naming the file, the program's own writes are
// no outside changes, a folder deleted elsewhere is told and the work kept, and a sync tool's
// conflict copy is noted.
#include "doc_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CSBImage.h"
#include "store/ScrapStore.h"
#include "tabs/CImageListCtrl.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a shell script with $S set to the scrap folder and $T to a folder of ready files.
bool Shell(const QString& strScrap, const QString& strFiles, const QString& strScript) {
    // Runs the script through "sh -c" and counts it as passed only when it ends within ten
    // seconds, exits normally and returns 0, so a hanging or failing script fails the calling
    // QVERIFY.
    QProcess sh;
    // Starting from the system environment keeps the search path that cp, mv, rm and mkdir need;
    // only S and T are added on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("S"), strScrap);
    env.insert(QStringLiteral("T"), strFiles);
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), strScript});
    return sh.waitForFinished(10000) && sh.exitStatus() == QProcess::NormalExit &&
           sh.exitCode() == 0;
}

// Starts from an empty string and returns whatever ReadContentText leaves in it; the call's own
// result is not checked, so callers compare on the text alone.
QString FileText(const QString& strScrap) {
    QString strText;
    ReadContentText(strScrap, strText);
    return strText;
}

// Reads only the picture's size through QImageReader; an unreadable path gives an invalid size,
// which fails any comparison with a real one.
QSize PictureSize(const QString& strPath) {
    return QImageReader(strPath).size();
}

// True when any logged prompt contains the name; every entry is checked, so the prompt's place in
// the log does not matter.
bool PromptNamed(const QString& strName) {
    for (const QString& strText : CPrompt::Log())
        if (strText.contains(strName))
            return true;
    return false;
}

} // namespace

// Each test opens a fresh scrap under one shared temporary root, changes it from a shell or from
// the program, and checks tabs, notes and prompts; prompts never show, they are answered with
// s_answer and recorded in CPrompt::Log.
class TestScrapFollow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_strRoot;
    QString m_strFiles; // ready-made files the shell copies in
    // Never reset, so every Scrap() call gets a new folder, even two within one test row.
    int m_nCase = 0;
    // Static because the answerer lambda set in initTestCase captures nothing and reads it at
    // prompt time.
    static QMessageBox::StandardButton s_answer;

    // The pre-increment makes the first folder scrap1.
    QString Scrap(const QString& strParts) {
        return MakeScrap(m_strRoot, QStringLiteral("scrap%1").arg(++m_nCase), strParts);
    }

private slots:
    // Test mode keeps standard paths out of the user's real folders; the ready files made here are
    // what the scripts copy in.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The root's name has non-ASCII characters, so every path in these tests passes through
        // the shell and the watcher with them.
        m_strRoot = m_dir.path() + QStringLiteral("/モヴレル");
        m_strFiles = m_dir.path() + QStringLiteral("/files");
        QDir().mkpath(m_strRoot);
        QDir().mkpath(m_strFiles);
        // 50×40 is the size the later checks expect once this picture has replaced or joined the
        // scrap's own.
        QVERIFY(MakePicture(m_strFiles + QStringLiteral("/new.jpg"), 50, 40, Qt::blue));
        QVERIFY(WriteContent(m_strFiles, QStringLiteral("their text")));
        // Replaces the dialog with a lambda returning s_answer, so no prompt blocks a test.
        CPrompt::SetAnswerer([](const QString&, QMessageBox::StandardButtons) { return s_answer; });
    }
    // Runs before every data row, so prompt counts and the default Cancel answer start fresh each
    // time.
    void init() {
        CPrompt::ClearLog();
        s_answer = QMessageBox::Cancel;
    }

    void unmodifiedTabsFollow_data();
    void unmodifiedTabsFollow();
    void unsavedWorkIsAskedFor_data();
    void unsavedWorkIsAskedFor();
    void ownWritesAreNoOutsideChanges();
    void folderDeletedKeepsWork_data();
    void folderDeletedKeepsWork();
    void conflictCopyIsNoted();
};

QMessageBox::StandardButton TestScrapFollow::s_answer = QMessageBox::Cancel;

void TestScrapFollow::unmodifiedTabsFollow_data() {
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("buttons"); // the tab buttons afterwards

    // The copy rewrites Main.jpg in place under its existing name.
    QTest::newRow("picture rewritten in place") << "MT"
                                                << "cp \"$T/new.jpg\" \"$S/Main.jpg\""
                                                << "0@3 2@99";
    // Writes a hidden temporary file and moves it over Content.txt, so the path is replaced by a
    // new file rather than rewritten.
    QTest::newRow("text replaced by a rename")
        << "MT"
        << "cp \"$T/Content.txt\" \"$S/.x.tmp\" && mv \"$S/.x.tmp\" \"$S/Content.txt\""
        << "0@3 2@99";
    QTest::newRow("copy picture arrives") << "MT"
                                          << "cp \"$T/new.jpg\" \"$S/Main_copy.jpg\""
                                          << "0@3 1@99 2@195";
    QTest::newRow("images arrive") << "MT"
                                   << "mkdir \"$S/Images\" && cp \"$T/new.jpg\" \"$S/Images/\""
                                   << "0@3 2@99 3@195";
    QTest::newRow("text removed") << "MTI"
                                  << "rm \"$S/Content.txt\""
                                  << "0@3 3@99";
}

void TestScrapFollow::unmodifiedTabsFollow() {
    QFETCH(QString, parts);
    QFETCH(QString, script);
    QFETCH(QString, buttons);
    CDocHarness h;
    const QString strScrap = Scrap(parts);
    QVERIFY(h.Open(strScrap));
    // The spy is made after Open, so only changes caused by the script are counted.
    QSignalSpy changed(&h.m_pDoc->DiskWatch(), &CScrapWatch::filesChanged);
    QVERIFY(Shell(strScrap, m_strFiles, script));
    // Waits for the signal first, then retries the button check, since the tabs may update after
    // the signal.
    QTRY_VERIFY(changed.count() > 0);
    QTRY_COMPARE(h.Buttons(), buttons);
    // Row-specific checks; each compares against the 50×40 ready picture or the ready text.
    if (QTest::currentDataTag() == QByteArray("picture rewritten in place"))
        QCOMPARE(h.m_pDoc->GetWholeImage()->Picture()->size(), QSize(50, 40));
    if (QTest::currentDataTag() == QByteArray("text replaced by a rename"))
        QCOMPARE(h.m_pTextView->GetText(), QStringLiteral("their text"));
    if (QTest::currentDataTag() == QByteArray("copy picture arrives"))
        QCOMPARE(h.m_pDoc->GetCopyImage()->Picture()->size(), QSize(50, 40));
    if (QTest::currentDataTag() == QByteArray("images arrive")) {
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        QCOMPARE(h.m_pImagesView->ListedNames(), QStringList{"new.jpg"});
    }
    // Following outside changes into unmodified tabs must leave the document clean and ask
    // nothing.
    QVERIFY(!h.m_pDoc->IsModified());
    QVERIFY(CPrompt::Log().isEmpty());
}

// Six rows: each file with each answer; Yes is named "keep mine", No "take theirs", Cancel
// "cancel".
void TestScrapFollow::unsavedWorkIsAskedFor_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("answer");
    for (const QString& strFile : {QStringLiteral("Content.txt"), QStringLiteral("Main.jpg")}) {
        for (int nAnswer : {int(QMessageBox::Yes), int(QMessageBox::No), int(QMessageBox::Cancel)})
            QTest::addRow("%s %s", qPrintable(strFile),
                          nAnswer == QMessageBox::Yes  ? "keep mine"
                          : nAnswer == QMessageBox::No ? "take theirs"
                                                       : "cancel")
                << strFile << nAnswer;
    }
}

void TestScrapFollow::unsavedWorkIsAskedFor() {
    QFETCH(QString, file);
    QFETCH(int, answer);
    const bool bText = file == QLatin1String("Content.txt");
    CDocHarness h;
    const QString strScrap = Scrap("MT");
    QVERIFY(h.Open(strScrap));
    if (bText) {
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        h.m_pTextView->setFocus();
        h.m_pTextView->moveCursor(QTextCursor::End);
        QTest::keyClicks(h.m_pTextView, QStringLiteral(" mine"));
    } else {
        // The picture case only raises the modified flag; nothing is actually drawn.
        h.m_pDoc->SetModifiedFlag(true); // the whole page was drawn on
    }
    QVERIFY(h.m_pDoc->IsModified());
    // Taken in both cases; in the picture case it is the untouched text, which the Cancel branch
    // still expects.
    const QString strMine = h.m_pTextView->GetText();

    QSignalSpy changed(&h.m_pDoc->DiskWatch(), &CScrapWatch::filesChanged);
    QSignalSpy notes(h.m_pDoc.get(), &CMovrelDoc::statusNote);
    // Every emission is recorded, so the last one is the note currently shown; no emission at all
    // counts as an empty note.
    const auto lastNote = [&notes]() {
        return notes.isEmpty() ? QString() : notes.last().at(0).toString();
    };
    // For the picture case the ready new.jpg is moved in under the name Main.jpg.
    const QString strSource = bText ? QStringLiteral("Content.txt") : QStringLiteral("new.jpg");
    QVERIFY(Shell(strScrap, m_strFiles,
                  QStringLiteral("cp \"$T/%1\" \"$S/.x.tmp\" && mv \"$S/.x.tmp\" \"$S/%2\"")
                      .arg(strSource, file)));
    QTRY_VERIFY(changed.count() > 0);
    // The outside change is only noted while unsaved work exists; the question waits for the save.
    QTRY_VERIFY(lastNote().contains(QStringLiteral("他のプログラムによって変更されました")));
    // The tab with the user's changes stays as it is until the save.
    QVERIFY(h.m_pDoc->IsModified());
    QCOMPARE(h.m_pTextView->GetText(), strMine);
    QVERIFY(CPrompt::Log().isEmpty());

    // Set before DoSave because the answerer reads s_answer when the prompt happens.
    s_answer = QMessageBox::StandardButton(answer);
    const bool bSaved = h.m_pDoc->DoSave();
    // Exactly one question, and it must name the file; on failure the whole log is printed joined
    // by "|".
    QCOMPARE(CPrompt::Log().size(), 1);
    QVERIFY2(PromptNamed(file), qPrintable(CPrompt::Log().join("|")));
    const QString strPath = strScrap + u'/' + file;
    // Keep mine: the save succeeds and writes over theirs; 300×500 is the size of the scrap's own
    // picture as opened, also checked in conflictCopyIsNoted.
    if (answer == QMessageBox::Yes) {
        QVERIFY(bSaved);
        QVERIFY(!h.m_pDoc->IsModified());
        if (bText)
            QCOMPARE(FileText(strScrap), strMine);
        else
            QCOMPARE(PictureSize(strPath), QSize(300, 500));
    } else if (answer == QMessageBox::No) {
        QVERIFY(bSaved);
        QVERIFY(!h.m_pDoc->IsModified());
        if (bText) {
            QCOMPARE(FileText(strScrap), QStringLiteral("their text"));
            QCOMPARE(h.m_pTextView->GetText(), QStringLiteral("their text"));
        } else {
            QCOMPARE(PictureSize(strPath), QSize(50, 40));
            QCOMPARE(h.m_pDoc->GetWholeImage()->Picture()->size(), QSize(50, 40));
        }
    } else {
        QVERIFY(!bSaved);
        QVERIFY(h.m_pDoc->IsModified());
        QCOMPARE(h.m_pTextView->GetText(), strMine);
        if (bText)
            QCOMPARE(FileText(strScrap), QStringLiteral("their text"));
        else
            QCOMPARE(PictureSize(strPath), QSize(50, 40));
        // Asked again at the next save: the answer did not make the newer file count as read.
        s_answer = QMessageBox::Yes;
        // The note is still up after the cancel, since the conflict was not settled.
        QVERIFY(lastNote().contains(QStringLiteral("他のプログラムによって変更されました")));
        QVERIFY(h.m_pDoc->DoSave());
        // The second save asks again, so the log now holds two questions.
        QCOMPARE(CPrompt::Log().size(), 2);
    }
    // Settled one way or the other: the note goes.
    QCOMPARE(lastNote(), QString());
}

// Saves and a rename made by the program must be seen by the folder watcher yet never reach
// filesChanged, and a later save must not ask.
void TestScrapFollow::ownWritesAreNoOutsideChanges() {
    CDocHarness h;
    const QString strScrap = Scrap("MTI");
    QVERIFY(h.Open(strScrap));
    QSignalSpy seen(&h.m_pDoc->DiskWatch().Watcher(), &CFolderWatcher::changed);
    QSignalSpy changed(&h.m_pDoc->DiskWatch(), &CScrapWatch::filesChanged);

    // The whole page and the text saved, a picture of the images tab renamed.
    QVERIFY(h.m_pDoc->DoSave()); // the whole page tab
    h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
    h.m_pTextView->setFocus();
    h.m_pTextView->moveCursor(QTextCursor::End);
    QTest::keyClicks(h.m_pTextView, QStringLiteral(" one"));
    QVERIFY(h.m_pDoc->DoSave());
    h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
    QVERIFY(h.m_pImagesView->GetActiveList()->RenameItem(0, QStringLiteral("b.png")));
    QTRY_VERIFY(seen.count() > 0);
    // Waits until the watcher has no pending work, so the zero count below is final and not just
    // early.
    QTRY_VERIFY(!h.m_pDoc->DiskWatch().Watcher().IsPending());
    QCOMPARE(changed.count(), 0);

    h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
    h.m_pTextView->setFocus();
    h.m_pTextView->moveCursor(QTextCursor::End);
    QTest::keyClicks(h.m_pTextView, QStringLiteral(" two"));
    QVERIFY(h.m_pDoc->DoSave());
    QVERIFY(CPrompt::Log().isEmpty());
    // The expected text is the scrap's starting text plus both typed words, proving the earlier
    // save was not mistaken for an outside change.
    QCOMPARE(FileText(strScrap),
             QStringLiteral("本文 of %1 one two").arg(QFileInfo(strScrap).fileName()));
}

// Three ways the folder vanishes: deleted, moved elsewhere, or moved into a trash-like folder.
void TestScrapFollow::folderDeletedKeepsWork_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("deleted") << "rm -r \"$S\"";
    // Moved out of the scrapbook, or to the trash by the other copy of the program (a rename
    // on the same file system): the folder's files are untouched, only the folder went.
    QTest::newRow("moved away") << "mkdir -p \"$T/away\" && mv \"$S\" \"$T/away/\"";
    QTest::newRow("to the trash") << "mkdir -p \"$T/Trash/files\" && mv \"$S\" \"$T/Trash/files/\"";
}

void TestScrapFollow::folderDeletedKeepsWork() {
    QFETCH(QString, script);
    CDocHarness h;
    const QString strScrap = Scrap("MT");
    QVERIFY(h.Open(strScrap));
    QSignalSpy notes(h.m_pDoc.get(), &CMovrelDoc::statusNote);
    h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
    h.m_pTextView->setFocus();
    QTest::keyClicks(h.m_pTextView, QStringLiteral("work "));
    const QString strMine = h.m_pTextView->GetText();
    QVERIFY(Shell(strScrap, m_strFiles, script));
    // Told once, with the scrap's name; the work stays.
    QTRY_COMPARE(CPrompt::Log().size(), 1);
    QVERIFY(PromptNamed(QFileInfo(strScrap).fileName()));
    QVERIFY(h.m_pDoc->IsModified());
    QCOMPARE(h.m_pTextView->GetText(), strMine);
    // A save cannot write it back into a folder that is gone: told, and still kept.
    QVERIFY(!h.m_pDoc->DoSave());
    QCOMPARE(CPrompt::Log().size(), 2);
    QVERIFY(h.m_pDoc->IsModified());
    QVERIFY(!QFileInfo::exists(strScrap));

    // Unmodified: only a note.
    CDocHarness other;
    const QString strOther = Scrap("MT");
    QVERIFY(other.Open(strOther));
    QSignalSpy otherNotes(other.m_pDoc.get(), &CMovrelDoc::statusNote);
    QVERIFY(Shell(strOther, m_strFiles, script));
    QTRY_VERIFY(otherNotes.count() > 0);
    QVERIFY(otherNotes.last().at(0).toString().contains(QFileInfo(strOther).fileName()));
    // Still two, because the log holds the first half's prompts; init runs only once per row.
    QCOMPARE(CPrompt::Log().size(), 2);
}

// A sync tool's conflict copy is noted by name, both when present at open and when arriving later,
// without changing the scrap or asking anything.
void TestScrapFollow::conflictCopyIsNoted() {
    CDocHarness h;
    const QString strScrap = Scrap("MT");
    QVERIFY(Shell(strScrap, m_strFiles,
                  QStringLiteral("cp \"$T/new.jpg\" "
                                 "\"$S/Main.sync-conflict-20261215-101010-ABCDEFG.jpg\"")));
    // The spy is made before Open, since the note is sent while opening.
    QSignalSpy notes(h.m_pDoc.get(), &CMovrelDoc::statusNote);
    QVERIFY(h.Open(strScrap));
    QVERIFY(!notes.isEmpty());
    QVERIFY(notes.last().at(0).toString().contains(
        QStringLiteral("Main.sync-conflict-20261215-101010-ABCDEFG.jpg")));
    // The scrap itself is as it was: its own picture, no new tab.
    QCOMPARE(h.m_pDoc->GetWholeImage()->Picture()->size(), QSize(300, 500));
    // The conflict copy adds no tab: the buttons are those of a plain scrap.
    QCOMPARE(h.Buttons(), QStringLiteral("0@3 2@99"));

    // The user sorts it out elsewhere: the note goes.
    QVERIFY(Shell(strScrap, m_strFiles, QStringLiteral("rm \"$S\"/Main.sync-conflict-*")));
    // Removing the copy clears the note, so the latest note is empty.
    QTRY_VERIFY(notes.last().at(0).toString().isEmpty());
    // One arriving while the scrap is open is noted too.
    QVERIFY(Shell(
        strScrap, m_strFiles,
        QStringLiteral("cp \"$T/Content.txt\" \"$S/Content (conflicted copy 2026-12-15).txt\"")));
    // A copy in a second naming style, arriving while open, is noted too.
    QTRY_VERIFY(notes.last().at(0).toString().contains(QStringLiteral("conflicted copy")));
    QVERIFY(CPrompt::Log().isEmpty());
}

QTEST_MAIN(TestScrapFollow)
#include "tst_scrap_follow.moc"
