// Every way the program writes a file, on a full disk: the old file stays byte for byte, the
// user is told why in Japanese, and what was not saved is still there to save later.

#include "FullDisk.h"
#include "doc_fixture.h"

#include "app/CCommandTable.h"
#include "app/CMainFrame.h"
#include "app/CPrintAsk.h"
#include "capture/CCaptureWriter.h"
#include "capture/CaptureFolder.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CSBImage.h"
#include "page/CStroke.h"
#include "store/CIniFile.h"
#include "store/CaptureImport.h"
#include "store/ScrapStore.h"
#include "tabs/CImageListCtrl.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture that no format squeezes much: large rows write well past any write buffer.
QImage Noise(int nWidth, int nHeight) {
    // Fills every pixel from a fixed-seed generator, so every run writes the same bytes.
    QImage picture(nWidth, nHeight, QImage::Format_RGB32);
    quint32 nSeed = 12345;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            // A linear congruential step. The unsigned arithmetic wraps modulo 2^32.
            nSeed = nSeed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed become the pixel's colour; the low 8 bits are dropped.
            picture.setPixel(x, y, nSeed >> 8);
        }
    return picture;
}

// Large is 400×400 noise. Small is 40×30 flat cyan, which encodes to very few bytes.
QImage Picture(bool bLarge) {
    if (bLarge)
        return Noise(400, 400);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::cyan);
    return picture;
}

QString Text(bool bLarge) {
    // The large text is 7 code units ("あいうえお" plus CR LF) repeated 20000 times: 140000 units, or
    // 280002 bytes once WriteContent adds its mark.
    return bLarge ? QStringLiteral("あいうえお\r\n").repeated(20000) : QStringLiteral("短い本文");
}

// Lines of the INI file that are kept as they are, long enough for large rows.
QByteArray IniJunk(bool bLarge) {
    // Large junk is "; ", 40000 'x' and CR LF, 40004 bytes in all. Small junk is 8 bytes.
    return bLarge ? "; " + QByteArray(40000, 'x') + "\r\n" : QByteArray("; note\r\n");
}

bool WriteBytes(const QString& strPath, const QByteArray& bytes) {
    QFile file(strPath);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The text shown ends with the reason, on a line of its own.
bool ToldWhy(const QString& strReason) {
    // Exactly one prompt may be logged. Its text must end with a line break followed by the
    // reason, so the reason has to stand on its own line.
    const QStringList& log = CPrompt::Log();
    return log.size() == 1 && log.first().endsWith(QLatin1Char('\n') + strReason);
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    // Puts QStandardPaths in test mode and sends native user-scope QSettings into m_config's
    // temporary folder, so settings written by the program land there.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_config.path() + QStringLiteral("/config"));
    }
    void init() {
        CPrompt::ClearLog();
        // Answers Yes whenever Yes is offered and Ok otherwise. Questions about replacing or
        // saving are therefore accepted, and the program goes on to the write that meets the full
        // disk.
        CPrompt::SetAnswerer([](const QString&, QMessageBox::StandardButtons buttons) {
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    // An empty answerer undoes the one set in init.
    void cleanup() { CPrompt::SetAnswerer({}); }

    void writeOnFullDisk_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bLarge");
        // 11 paths, each run small and large, give 22 rows. The names must match the comparisons
        // in writeOnFullDisk exactly, or the row reaches QFAIL.
        const char* paths[] = {"copy-tab creation", "page save", "copy-tab save",  "text save",
                               "ImageView.ini",     "Scrap.ini", "picture export", "PDF export",
                               "send to desktop",   "import",    "capture folder"};
        for (const char* pszPath : paths) {
            QTest::addRow("%s, small", pszPath) << QString::fromLatin1(pszPath) << false;
            QTest::addRow("%s, large", pszPath) << QString::fromLatin1(pszPath) << true;
        }
    }
    void writeOnFullDisk() {
        QFETCH(QString, path);
        QFETCH(bool, bLarge);
        // Each row gets a fresh CFullDisk. The scrap and its Main.jpg are written before Fill,
        // while there is still room.
        CFullDisk disk;
        const QString strRoot = disk.Path() + QStringLiteral("/モヴレル");
        const QString strScrap = strRoot + QStringLiteral("/ページ");
        QVERIFY(QDir().mkpath(strScrap));
        QVERIFY(Picture(bLarge).save(strScrap + QStringLiteral("/Main.jpg"), "JPG", 100));

        if (path == "page save" || path == "copy-tab save") {
            const bool bCopy = path == "copy-tab save";
            if (bCopy)
                QVERIFY(Picture(bLarge).save(strScrap + QStringLiteral("/Main_copy.jpg"), "JPG"));
            const QString strFile =
                strScrap + (bCopy ? QStringLiteral("/Main_copy.jpg") : QStringLiteral("/Main.jpg"));
            // The old bytes and the folder listing are taken before the disk is filled. Comparing
            // them afterwards catches both a changed file and a leftover temporary file.
            const QByteArray old = ReadBytes(strFile);
            CDocHarness h;
            QVERIFY(h.Open(strScrap));
            // Switching to the copy or whole-page tab makes ID_FILE_SAVE act on that tab's
            // picture.
            h.m_pView->GetTabCtrl()->OnButton(bCopy ? IDC_TAB_COPY : IDC_TAB_ALL);
            CSBImage* pImage = h.m_pDoc->GetCurImage();
            QVERIFY(pImage);
            // One placed stroke with pen kind 0 gives the picture something to save.
            CStroke* pStroke = pImage->NewStroke(0);
            pStroke->AddPoint(2, 2);
            pStroke->AddPoint(30, 20);
            pStroke->Finish();
            pImage->PlaceShape(pStroke);
            h.m_pDoc->SetModifiedFlag(true);
            const QStringList before = CFullDisk::Entries(strScrap);
            QVERIFY(disk.Fill());
            h.Run(ID_FILE_SAVE);
            // Free comes before the checks so that the second save below has room.
            disk.Free();
            QCOMPARE(ReadBytes(strFile), old);
            QCOMPARE(CFullDisk::Entries(strScrap), before);
            QVERIFY2(ToldWhy(disk.Reason()), qPrintable(CPrompt::Log().join('|')));
            // The stroke is still there and still to be saved.
            QVERIFY(h.m_pDoc->IsModified());
            QCOMPARE(pImage->Strokes().size(), size_t(1));
            QCOMPARE(pStroke->IsVisible(), 1);
            // With room again the same command saves it.
            CPrompt::ClearLog();
            // With the log cleared, a clean save logs no prompt and changes the file.
            h.Run(ID_FILE_SAVE);
            QVERIFY(CPrompt::Log().isEmpty());
            QVERIFY(ReadBytes(strFile) != old);
        } else if (path == "copy-tab creation") {
            CDocHarness h;
            QVERIFY(h.Open(strScrap));
            const QStringList before = CFullDisk::Entries(strScrap);
            QVERIFY(disk.Fill());
            // The disk fills after opening, so only the creation of the copy meets the full disk.
            h.Run(ID_COPYTAB_CREATE);
            disk.Free();
            // No copy at all rather than half of one, and no tab for it.
            QCOMPARE(CFullDisk::Entries(strScrap), before);
            QVERIFY2(ToldWhy(disk.Reason()), qPrintable(CPrompt::Log().join('|')));
            // The document keeps no copy and stays on tab 0.
            QVERIFY(!h.m_pDoc->m_bHasCopy);
            QCOMPARE(h.m_pDoc->m_nCurTab, 0);
        } else if (path == "text save") {
            QVERIFY(WriteContent(strScrap, Text(bLarge)));
            const QByteArray old = ReadBytes(strScrap + QStringLiteral("/Content.txt"));
            CDocHarness h;
            QVERIFY(h.Open(strScrap));
            h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
            // Focus and an end cursor make the typed text go to the end of the loaded content.
            h.m_pTextView->setFocus();
            h.m_pTextView->moveCursor(QTextCursor::End);
            QTest::keyClicks(h.m_pTextView, QStringLiteral("added"));
            const QStringList before = CFullDisk::Entries(strScrap);
            QVERIFY(disk.Fill());
            h.Run(ID_FILE_SAVE);
            disk.Free();
            QCOMPARE(ReadBytes(strScrap + QStringLiteral("/Content.txt")), old);
            QCOMPARE(CFullDisk::Entries(strScrap), before);
            QVERIFY2(ToldWhy(disk.Reason()), qPrintable(CPrompt::Log().join('|')));
            QVERIFY(h.m_pDoc->IsModified());
            QVERIFY(h.m_pTextView->GetText().endsWith(QStringLiteral("added")));
        } else if (path == "ImageView.ini") {
            // An Images folder with a PNG gives the scrap an images tab to switch to.
            QVERIFY(QDir().mkpath(strScrap + QStringLiteral("/Images")));
            QVERIFY(Picture(false).save(strScrap + QStringLiteral("/Images/a.png")));
            const QString strIni = strScrap + QStringLiteral("/ImageView.ini");
            // The existing ini carries junk, large in the large rows, ahead of the one section.
            const QByteArray old = IniJunk(bLarge) + "[ViewMode]\r\nViewMode=0\r\n";
            QVERIFY(WriteBytes(strIni, old));
            CDocHarness h;
            QVERIFY(h.Open(strScrap));
            h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
            // A changed view mode makes the save write ImageView.ini, and that write fails.
            h.m_pDoc->ViewMode = 2;
            QVERIFY(disk.Fill());
            h.Run(ID_FILE_SAVE);
            disk.Free();
            QCOMPARE(ReadBytes(strIni), old);
            QVERIFY2(ToldWhy(disk.Reason()), qPrintable(CPrompt::Log().join('|')));
            // The view mode in memory stays what was chosen, not what is on disk.
            QCOMPARE(h.m_pDoc->ViewMode, 2);
        } else if (path == "Scrap.ini") {
            // The tree writes it when it lets go of a folder and carries on without a word.
            const QString strIni = strRoot + QStringLiteral("/Scrap.ini");
            // SaveSortSettings reports failure only through its return value. CIniFile::WriteInt
            // also hands back the reason, and that text must be the disk's own.
            const QByteArray old = IniJunk(bLarge) + "[SortType]\r\nSortType=1\r\n";
            QVERIFY(WriteBytes(strIni, old));
            QVERIFY(disk.Fill());
            const bool bSaved = SaveSortSettings(strRoot, 3, 7);
            disk.Free();
            QVERIFY(!bSaved);
            QCOMPARE(ReadBytes(strIni), old);
            QString strError;
            QVERIFY(disk.Fill());
            const bool bWritten = CIniFile::WriteInt(strIni, QStringLiteral("SortType"),
                                                     QStringLiteral("SortType"), 3, &strError);
            disk.Free();
            QVERIFY(!bWritten);
            QCOMPARE(strError, disk.Reason());
            QCOMPARE(ReadBytes(strIni), old);
        } else if (path == "picture export" || path == "PDF export") {
            const bool bPdf = path == "PDF export";
            // The target already exists, so the check below shows that a failed export leaves the
            // old file as it was.
            const QString strTarget = disk.Path() + (bPdf ? QStringLiteral("/書き出し.pdf")
                                                          : QStringLiteral("/書き出し.png"));
            QVERIFY(WriteBytes(strTarget, "old export"));
            CMainFrame frame;
            // A whole CMainFrame is built here, because the exports run through its command table.
            QVERIFY(frame.InitFrame(strRoot, strScrap));
            // QTRY_VERIFY polls until the page is loaded, since the export commands need a loaded
            // page.
            QTRY_VERIFY(frame.GetDocument()->IsLoaded());
            // Answers the file name question with the target, without a window.
            struct NameAsk : CPrintAsk {
                QString strName;
                QString SaveName(QWidget*, const QString&, const QString&, const QStringList&,
                                 QString*) override {
                    return strName;
                }
            } ask;
            ask.strName = strTarget;
            // Every save-name question now gets strTarget without a dialog.
            frame.SetPrintAsk(&ask);
            QVERIFY(disk.Fill());
            frame.GetCommandTable()
                ->Action(bPdf ? ID_FILE_EXPORT_PDF : ID_FILE_EXPORT_PICTURE)
                ->trigger();
            disk.Free();
            QCOMPARE(ReadBytes(strTarget), QByteArray("old export"));
            QVERIFY2(ToldWhy(disk.Reason()), qPrintable(CPrompt::Log().join('|')));
            // The first line of the message names the kind of file that could not be written.
            QCOMPARE(CPrompt::Log().first().section('\n', 0, 0),
                     bPdf ? QStringLiteral("PDFファイルへ保存することができません。")
                          : QStringLiteral("画像ファイルへ保存することができません。"));
        } else if (path == "send to desktop") {
            QVERIFY(QDir().mkpath(strScrap + QStringLiteral("/Images")));
            QVERIFY(Picture(bLarge).save(strScrap + QStringLiteral("/Images/a.png")));
            const QString strDesktop =
                QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
            QVERIFY(!strDesktop.isEmpty());
            // The desktop folder is emptied first so its listing holds only what this row writes.
            QDir(strDesktop).removeRecursively();
            // The desktop is the full disk here; the scrap has room.
            CFullDisk desktop(strDesktop, 64 << 10);
            QVERIFY(WriteBytes(strDesktop + QStringLiteral("/a.png"), "old copy"));
            CDocHarness h;
            QVERIFY(h.Open(strScrap));
            h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
            CImageListCtrl* pList = h.m_pImagesView->GetActiveList();
            // Waits until the image list has made its first item current, which SendToDesktop acts
            // on.
            QTRY_COMPARE(pList->GetCurItem(), 0);
            QVERIFY(desktop.Fill());
            QVERIFY(!pList->SendToDesktop());
            desktop.Free();
            QCOMPARE(ReadBytes(strDesktop + QStringLiteral("/a.png")), QByteArray("old copy"));
            // The question whether to replace, then the reason it could not be.
            QCOMPARE(CPrompt::Log().size(), 2);
            QVERIFY2(CPrompt::Log().last().endsWith(QLatin1Char('\n') + desktop.Reason()),
                     qPrintable(CPrompt::Log().join('|')));
            // No partial or temporary file is left beside the old a.png.
            QCOMPARE(CFullDisk::Entries(strDesktop), QStringList{QStringLiteral("a.png")});
        } else if (path == "import") {
            // The capture holds text and a picture. The scrap's own Content.txt must survive the
            // failed import.
            QTemporaryDir capture;
            QVERIFY(WriteContent(capture.path(), Text(bLarge)));
            QVERIFY(QDir().mkpath(capture.path() + QStringLiteral("/Images")));
            QVERIFY(Picture(bLarge).save(capture.path() + QStringLiteral("/Images/p.png")));
            QVERIFY(WriteContent(strScrap, QStringLiteral("前の本文")));
            const QByteArray old = ReadBytes(strScrap + QStringLiteral("/Content.txt"));
            QString strError;
            QVERIFY(disk.Fill());
            // ImportCapture fails as a whole. Its error text equals the disk's reason, and the
            // capture's files stay where they were.
            const bool bImported = ImportCapture(capture.path(), strScrap, &strError);
            disk.Free();
            QVERIFY(!bImported);
            QCOMPARE(strError, disk.Reason());
            QCOMPARE(ReadBytes(strScrap + QStringLiteral("/Content.txt")), old);
            // What could not be copied stays in the capture.
            QVERIFY(QFile::exists(capture.path() + QStringLiteral("/Content.txt")));
            QVERIFY(QFile::exists(capture.path() + QStringLiteral("/Images/p.png")));
            QVERIFY(!QFile::exists(strScrap + QStringLiteral("/Images/p.png")));
        } else if (path == "capture folder") {
            // A capture written on a full temporary folder says so and leaves nothing behind.
            qputenv(kCaptureTempVariable, QFile::encodeName(disk.Path()));
            CCaptureWriter writer;
            QString strError;
            // Begin runs before Fill, so creating the capture folder still has room.
            QVERIFY(writer.Begin(QStringLiteral("ページ"), QUrl(QStringLiteral("http://h/")),
                                 strError));
            const QString strFolder = writer.Folder();
            QVERIFY(disk.Fill());
            const bool bMain = writer.WriteMain(Picture(bLarge), strError);
            // Saved here because WriteContent reuses strError.
            const QString strMainError = strError;
            const bool bText = writer.WriteContent(Text(bLarge), strError);
            // Abort runs before Free, and the folder it should remove must be gone afterwards.
            writer.Abort();
            disk.Free();
            qunsetenv(kCaptureTempVariable);
            QVERIFY(!bMain);
            QVERIFY(!bText);
            QVERIFY2(strMainError.endsWith(QLatin1Char('\n') + disk.Reason()),
                     qPrintable(strMainError));
            QVERIFY2(strError.endsWith(QLatin1Char('\n') + disk.Reason()), qPrintable(strError));
            QVERIFY(!QFileInfo::exists(strFolder));
        } else {
            // A row name that matches no branch ends the row as a failure.
            QFAIL("unknown row");
        }
    }

private:
    // Holds the QSettings files written during the run.
    QTemporaryDir m_config;
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
