/*
 * Drives CMovrelDoc through CDocHarness: each case builds fresh scrap folders with MakeScrap
 * letters, opens them through the view, then switches tabs, sets tools and runs commands through
 * the same command chain the frame uses. Cases check enable and check rules, the bytes written,
 * the prompts logged by CPrompt and what the fake frame recorded (menu, title, zoom text, pen
 * picture). Prompts are answered by a lambda that says No unless a case calls AnswerAll.
 * CPageLoader::SetBandSeam lets cases hold or slow picture decoding band by band, and each such
 * case clears the seam again.
 */
#include "doc_fixture.h"

#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/CPageLoader.h"
#include "page/CSBImage.h"
#include "page/CStroke.h"
#include "pageview/CAllView.h"
#include "store/ScrapStore.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <memory>

// Receives the addresses the document hands to the browser.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every address that reaches Open, in the order received.
    QList<QUrl> m_urls;
public slots:
    // The slot name must stay "Open", since setUrlHandler finds it by that name.
    void Open(const QUrl& url) { m_urls.append(url); }
};

class TestMovrelDoc : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_strRoot;
    // Never reset, so folder names stay unique across all cases of a run: scrap1, scrap2 and so
    // on.
    int m_nCase = 0;
    QString Scrap(const QString& strParts) {
        return MakeScrap(m_strRoot, QStringLiteral("scrap%1").arg(++m_nCase), strParts);
    }
    static void AnswerAll(QMessageBox::StandardButton answer) {
        // The same answer is given to every question, even when that button is not among those
        // offered.
        CPrompt::SetAnswerer(
            [answer](const QString&, QMessageBox::StandardButtons) { return answer; });
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The scraps live below a folder with a Japanese name under the temporary directory.
        m_strRoot = m_dir.path() + QStringLiteral("/モヴレル");
        QDir().mkpath(m_strRoot);
    }
    void init() {
        CPrompt::ClearLog();
        // Every case starts with an empty log and No as the answer.
        AnswerAll(QMessageBox::No);
    }
    void cleanup() { CPrompt::SetAnswerer({}); }

    // A scrap with a tall whole-page picture, whose rows come in many bands.
    QString TallScrap(Qt::GlobalColor colour) {
        // Scrap("T") gives the folder and Content.txt; Main.jpg is written separately as a
        // 200×2400 picture.
        const QString strPath = Scrap("T");
        QImage picture(200, 2400, QImage::Format_RGB32);
        picture.fill(colour);
        // Rows 2000 to 2399 are black, so the bottom of the page differs from its top.
        QPainter(&picture).fillRect(0, 2000, 200, 400, Qt::black);
        // An empty string on a failed save makes the later Open of that path fail.
        return picture.save(strPath + QStringLiteral("/Main.jpg"), "JPEG") ? strPath : QString();
    }

    // While a page's rows arrive it is shown and can be zoomed; drawing, saving and copying wait
    // until the last band is in (printing and export follow the same "loaded"), and the rules
    // are asked again then.
    void commandsWaitForWholePage() {
        const QString strScrap = TallScrap(Qt::cyan);
        CDocHarness h;
        // Shared ownership keeps the semaphore alive inside the seam even if decoding calls it
        // after this function returns.
        const auto pRelease = std::make_shared<QSemaphore>();
        // A call whose row count is at most one band waits up to 20 s for a release, so the page
        // stays partly decoded while the checks below run.
        CPageLoader::SetBandSeam([pRelease](int nRows) {
            if (nRows <= CPageLoader::BAND_ROWS)
                pRelease->tryAcquire(1, 20000);
        });
        // OpenShown returns while rows are still arriving, which is what lets IsLoading be true
        // here.
        QVERIFY(h.OpenShown(strScrap));
        CSBImage* pImage = h.m_pDoc->GetWholeImage();
        QVERIFY(pImage->IsLoading());
        QCOMPARE(h.m_pDoc->m_nCurTab, 0);
        QVERIFY(h.Buttons().startsWith(QStringLiteral("0@")));
        for (int nID : {ID_FILE_SAVE, ID_COPYTAB_CREATE, ID_TOOL_PEN, ID_TOOL_TEXTBOX,
                        ID_RANGE_SELECT, ID_CUTOUT})
            QVERIFY2(!h.Enabled(nID), qPrintable(QString::number(nID)));
        for (int nID : {ID_ZOOM_FIT, ID_ZOOM_100, ID_ZOOM_IN, IDC_ZOOM_BOX})
            QVERIFY2(h.Enabled(nID), qPrintable(QString::number(nID)));
        // Run gives false because the save rule is disabled, so no handler runs.
        QVERIFY(!h.Run(ID_FILE_SAVE));
        // The count is kept so that the end of loading can be seen to request an idle update.
        const int nIdle = h.m_frame.m_nIdleRequests;

        pRelease->release(1);
        QTRY_VERIFY(!pImage->IsLoading());
        // The seam is cleared before further checks so later cases decode unhindered.
        CPageLoader::SetBandSeam({});
        // Loading finished and asked for an idle update, so the enable rules are asked again.
        QVERIFY(h.m_frame.m_nIdleRequests > nIdle);
        for (int nID : {ID_FILE_SAVE, ID_COPYTAB_CREATE, ID_TOOL_PEN, ID_RANGE_SELECT, ID_CUTOUT})
            QVERIFY2(h.Enabled(nID), qPrintable(QString::number(nID)));
    }

    // Clicking another scrap while a page arrives stops its decoding; a scrap clicked again
    // comes back from the recently shown pictures without a decoding, unless its file changed.
    void switchStopsAndReopensFromCache() {
        const QString strA = TallScrap(Qt::cyan), strB = TallScrap(Qt::yellow);
        CDocHarness h;
        // Atomic, since the seam may be called from the decoding side while the test reads it.
        std::atomic<int> nBands{0};
        CPageLoader::SetBandSeam([&nBands](int) {
            ++nBands;
            // At 5 ms a band a 2400-row page takes many tens of milliseconds.
            QThread::msleep(5); // slower than a real page, so there is a middle to stop in
        });
        QVERIFY(h.OpenShown(strA));
        QTRY_VERIFY(nBands.load() >= 2);
        QVERIFY(h.OpenShown(strB)); // A's page goes; its decoding stops on the way
        // Fewer bands than a whole 2400-row page needs show that A's decoding was stopped.
        QVERIFY(nBands.load() < 2400 / CPageLoader::BAND_ROWS);
        h.WaitForPictures();
        QCOMPARE(CPageLoader::RunningCount(), 0);
        // A deep copy of B's picture to compare with what comes back from the recent pictures.
        const QImage pictureB = h.m_pDoc->GetWholeImage()->Picture()->copy();

        // B was whole when left: back without decoding. A was not: decoded again.
        QVERIFY(h.Open(strA));
        // The counter is reset so that any decoding of B on reopening would show.
        nBands = 0;
        QVERIFY(h.OpenShown(strB));
        QVERIFY(!h.m_pDoc->GetWholeImage()->IsLoading());
        // No band was decoded: B came back from the recently shown pictures.
        QCOMPARE(nBands.load(), 0);
        QCOMPARE(*h.m_pDoc->GetWholeImage()->Picture(), pictureB);
        // A page taken from the recent pictures counts as whole, so drawing is enabled at once.
        QVERIFY(h.Enabled(ID_TOOL_PEN));

        // B's file rewritten behind the program: the new picture is decoded.
        QVERIFY(h.Open(strA));
        QImage changed(200, 2400, QImage::Format_RGB32);
        changed.fill(Qt::red);
        // The rewritten file is how the document sees that B changed.
        QVERIFY(changed.save(strB + QStringLiteral("/Main.jpg"), "JPEG"));
        nBands = 0;
        QVERIFY(h.Open(strB));
        QVERIFY(nBands.load() > 0);
        const QRgb top = h.m_pDoc->GetWholeImage()->Picture()->pixel(10, 10);
        // JPEG shifts colours a little, so the check uses thresholds: red well above 200 and green
        // below 60.
        QVERIFY(qRed(top) > 200 && qGreen(top) < 60);
        CPageLoader::SetBandSeam({});
    }

    // A page whose file ends early stays with its tab and is noted in the status bar; saving it
    // asks first, and No writes nothing.
    void cutPageNotedAndAskedBeforeSave() {
        const QString strScrap = TallScrap(Qt::cyan);
        const QString strMain = strScrap + QStringLiteral("/Main.jpg");
        const QByteArray whole = ReadBytes(strMain);
        QFile file(strMain);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the first half of the JPEG bytes stays on disk.
        const QByteArray cut = whole.left(whole.size() / 2);
        QVERIFY(file.write(cut) == cut.size());
        file.close();
        CDocHarness h;
        QStringList notes;
        // Collects every status note the document sends.
        connect(h.m_pDoc.get(), &CMovrelDoc::statusNote, this,
                [&notes](const QString& strText) { notes.append(strText); });
        QVERIFY(h.Open(strScrap));
        CSBImage* pImage = h.m_pDoc->GetWholeImage();
        QVERIFY(pImage->Picture());
        QVERIFY(pImage->IsCutShort());
        QVERIFY(h.Buttons().startsWith(QStringLiteral("0@")));
        QVERIFY(!notes.isEmpty());
        QVERIFY2(notes.last().startsWith(QStringLiteral("Main.jpg は途中で切れています。")),
                 qPrintable(notes.last()));
        // A cut-off page is reported in the status bar only; opening it asks nothing.
        QVERIFY(CPrompt::Log().isEmpty());

        QVERIFY(h.Enabled(ID_FILE_SAVE));
        AnswerAll(QMessageBox::No);
        // With No, the one question is logged and the truncated file keeps its bytes.
        h.Run(ID_FILE_SAVE);
        QCOMPARE(CPrompt::Log().size(), 1);
        QVERIFY(CPrompt::Log().first().contains(QStringLiteral("保存しますか")));
        QCOMPARE(ReadBytes(strMain), cut);
        AnswerAll(QMessageBox::Yes);
        // The log is not cleared, so 2 means exactly one more question. With Yes the page is
        // written whole: the flag clears and the status note is emptied.
        h.Run(ID_FILE_SAVE);
        QCOMPARE(CPrompt::Log().size(), 2);
        QVERIFY(!pImage->IsCutShort());
        QCOMPARE(notes.last(), QString());
        const QImage saved(strMain);
        // The saved picture has the full 200×2400 size again.
        QCOMPARE(saved.size(), QSize(200, 2400));
        QVERIFY(qAbs(qRed(saved.pixel(100, 2390)) - 236) < 8);
    }

    // Opening folders: the tab chosen, the buttons laid out, menu and search bar.
    void openChoosesTab_data() {
        // Each row can first open a scrap and switch to previousTab, then opens a second scrap and
        // checks the buttons, current tab and menu.
        QTest::addColumn<QString>("previousParts");
        QTest::addColumn<int>("previousTab");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("menu");
        QTest::newRow("main only") << "" << 0 << "M"
                                   << "0@3" << 0 << 128;
        // The copy tab cannot be kept when the new scrap has no copy, and here the text tab (2)
        // takes its place. When the previous tab does exist it is kept.
        QTest::newRow("copy tab was current") << "MC" << 1 << "MTI"
                                              << "0@3 2@99 3@195" << 2 << 136;
        QTest::newRow("copy tab kept") << "MC" << 1 << "MCT"
                                       << "0@3 1@99 2@195" << 1 << 128;
        QTest::newRow("images tab was current") << "MI" << 3 << "MI"
                                                << "0@3 3@99" << 3 << 138;
        // No images here: back to the whole-page tab 0.
        QTest::newRow("images tab, none here") << "MI" << 3 << "MT"
                                               << "0@3 2@99" << 0 << 128;
        // An empty folder shows no buttons but still counts as tab 0.
        QTest::newRow("not a scrap") << "M" << 0 << ""
                                     << "" << 0 << 128;
        // A Main.jpg that is not a picture gives no whole-page button, so the text tab is first
        // and sits at x 3.
        QTest::newRow("broken picture, text") << "M" << 0 << "XT"
                                              << "2@3" << 2 << 136;
    }
    void openChoosesTab() {
        QFETCH(QString, previousParts);
        QFETCH(int, previousTab);
        QFETCH(QString, parts);
        QFETCH(QString, buttons);
        QFETCH(int, tab);
        QFETCH(int, menu);
        CDocHarness h;
        // The previous scrap is opened and its tab chosen first, so the tab choice for the second
        // scrap can depend on it.
        if (!previousParts.isEmpty()) {
            QVERIFY(h.Open(Scrap(previousParts)));
            h.m_pView->GetTabCtrl()->OnButton(CSBTabCtrl::ButtonId(previousTab));
            QCOMPARE(h.m_pDoc->m_nCurTab, previousTab);
        }
        const QString strPath = Scrap(parts);
        QVERIFY(h.Open(strPath));
        QCOMPARE(h.Buttons(), buttons);
        QCOMPARE(h.m_pDoc->m_nCurTab, tab);
        QCOMPARE(h.m_frame.m_nMenu, menu);
        // The search bar shows only on the text tab.
        QCOMPARE(h.m_frame.m_bSearchBar, tab == 2);
        // The frame title is the folder's name.
        QCOMPARE(h.m_frame.m_strTitle, QFileInfo(strPath).fileName());
        CSBTabCtrl* pTabs = h.m_pView->GetTabCtrl();
        for (int n = 0; n < CSBTabCtrl::TAB_COUNT; ++n) {
            // A view is shown only for the current tab, and only when some button is visible. The
            // highlight follows the current tab even when no button is shown.
            const bool bShown = !buttons.isEmpty() && n == tab;
            QCOMPARE(!pTabs->View(n)->isHidden(), bShown);
            QCOMPARE(pTabs->Button(n)->IsHighlighted(), n == tab);
        }
    }

    void folderWithoutContent() {
        CDocHarness h;
        // A folder with none of the files disables saving, copy creation and opening the page
        // address.
        QVERIFY(h.Open(Scrap("")));
        QVERIFY(!h.m_pDoc->m_bHasCopy);
        QVERIFY(!h.m_pDoc->m_bHasText);
        QVERIFY(!h.m_pDoc->m_bHasImages);
        QVERIFY(!h.Enabled(ID_FILE_SAVE));
        QVERIFY(!h.Enabled(ID_COPYTAB_CREATE));
        QVERIFY(!h.Enabled(ID_OPEN_PAGE_ADDRESS));
        // The grey pane: the strip paints it, no view covers it.
        const QImage shot = h.m_pView->grab().toImage();
        // With no view covering it, the pixel at (400, 300) is the strip's grey 128, 128, 128.
        QCOMPARE(shot.pixelColor(400, 300), QColor(128, 128, 128));
    }

    // The enable and check rules, case by case.
    void rules_data() {
        // A row gives the scrap's letters, the tab to switch to, the tool set on the current
        // picture, the command, and the expected enabled and checked states.
        QTest::addColumn<QString>("parts");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // TOOL_NONE, so the row sets no tool.
        const int none = TOOL_NONE;
        QTest::newRow("save loaded") << "MT" << 0 << none << int(ID_FILE_SAVE) << true << false;
        QTest::newRow("save on text tab")
            << "MT" << 2 << none << int(ID_FILE_SAVE) << true << false;
        // A scrap with text but no picture has nothing for the save rule to act on.
        QTest::newRow("save no picture") << "T" << 2 << none << int(ID_FILE_SAVE) << false << false;
        QTest::newRow("fit") << "M" << 0 << none << int(ID_ZOOM_FIT) << true << false;
        QTest::newRow("select checked")
            << "M" << 0 << int(TOOL_SELECT) << int(ID_TOOL_SELECT) << true << true;
        // On the text tab the picture tool's command is neither enabled nor checked, even though
        // the picture still has the select tool.
        QTest::newRow("select on text tab unchecked")
            << "MT" << 2 << int(TOOL_SELECT) << int(ID_TOOL_SELECT) << false << false;
        QTest::newRow("pen checked")
            << "M" << 0 << int(TOOL_PEN) << int(ID_TOOL_PEN) << true << true;
        QTest::newRow("arrow unchecked")
            << "M" << 0 << int(TOOL_PEN) << int(ID_TOOL_ARROW) << true << false;
        QTest::newRow("range checked")
            << "M" << 0 << int(TOOL_RANGE) << int(ID_RANGE_SELECT) << true << true;
        QTest::newRow("pen kind with pen")
            << "M" << 0 << int(TOOL_PEN) << int(ID_PEN_BLACK_THIN) << true << true;
        QTest::newRow("other pen kind")
            << "M" << 0 << int(TOOL_PEN) << int(ID_PEN_PINK) << true << false;
        // A broken Main.jpg, with no picture current before it, disables the pen kinds;
        // pictureNotLoaded shows the case where a picture was current.
        QTest::newRow("pen kind before any picture was current")
            << "X" << 0 << none << int(ID_PEN_BLACK_THIN) << false << false;
        QTest::newRow("pen kind on images tab")
            << "MI" << 3 << int(TOOL_PEN) << int(ID_PEN_BLACK_THIN) << false << false;
        QTest::newRow("delete shapes with select")
            << "M" << 0 << int(TOOL_SELECT) << int(ID_SHAPE_DELETE) << true << false;
        QTest::newRow("delete shapes without select")
            << "M" << 0 << int(TOOL_PEN) << int(ID_SHAPE_DELETE) << false << false;
        QTest::newRow("undo without history")
            << "M" << 0 << none << int(ID_SHAPE_UNDO) << false << false;
        QTest::newRow("step back at first state")
            << "M" << 0 << none << int(ID_VIEW_STEP_BACK) << false << false;
        QTest::newRow("step forward")
            << "M" << 0 << none << int(ID_VIEW_STEP_FORWARD) << true << false;
        QTest::newRow("range copy, empty selection")
            << "M" << 0 << int(TOOL_RANGE) << int(ID_RANGE_COPY) << false << false;
        QTest::newRow("range copy on images tab")
            << "MI" << 3 << none << int(ID_RANGE_COPY) << false << false;
        QTest::newRow("copy tab create")
            << "M" << 0 << none << int(ID_COPYTAB_CREATE) << true << false;
        QTest::newRow("copy tab create when there")
            << "MC" << 0 << none << int(ID_COPYTAB_CREATE) << false << false;
        QTest::newRow("copy tab delete on text tab")
            << "MCT" << 2 << none << int(ID_COPYTAB_DELETE) << true << false;
        QTest::newRow("open page with text")
            << "T" << 2 << none << int(ID_OPEN_PAGE_ADDRESS) << true << false;
        QTest::newRow("find without text")
            << "M" << 0 << none << int(ID_EDIT_FIND) << false << false;
        // The zoom box belongs to the picture tabs only.
        QTest::newRow("zoom box on text tab")
            << "MT" << 2 << none << int(IDC_ZOOM_BOX) << false << false;
        QTest::newRow("zoom in at 100") << "M" << 0 << none << int(ID_ZOOM_IN) << true << false;
    }
    void rules() {
        QFETCH(QString, parts);
        QFETCH(int, tab);
        QFETCH(int, tool);
        QFETCH(int, id);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        CDocHarness h;
        // The pen kind is not held by the harness and lasts between cases, so each row starts it
        // at kind 0.
        SetCurrentPenKind(0);
        QVERIFY(h.Open(Scrap(parts)));
        h.m_pView->GetTabCtrl()->OnButton(CSBTabCtrl::ButtonId(tab));
        QCOMPARE(h.m_pDoc->m_nCurTab, tab);
        // A scrap without a picture has no current image, and no tool can be set on it.
        if (h.m_pDoc->GetCurImage())
            h.m_pDoc->GetCurImage()->SetTool(tool);
        QCOMPARE(h.Enabled(id), enabled);
        QCOMPARE(h.Checked(id), checked);
    }

    // A picture object that exists but holds no picture: only the pen kinds stay enabled.
    void pictureNotLoaded() {
        CDocHarness h;
        // A picture is made current first; this is what keeps the pen kinds enabled afterwards.
        QVERIFY(h.Open(Scrap("M")));
        QVERIFY(h.Open(Scrap("XT")));
        QVERIFY(h.m_pDoc->GetCurImage());
        QVERIFY(!h.m_pDoc->IsLoaded());
        // The whole-page tab current and its view shown, as after a picture that failed to load.
        h.m_pDoc->m_nCurTab = 0;
        h.m_pWholeView->show();
        QVERIFY(h.Enabled(ID_PEN_BLACK_THIN));
        QVERIFY(!h.Enabled(ID_TOOL_PEN));
        QVERIFY(!h.Enabled(ID_FILE_SAVE));
        QVERIFY(!h.Enabled(ID_COPYTAB_CREATE));
    }

    // Undo, redo, delete and the range commands act on the picture of the current tab, on
    // either picture tab, and follow their enable rules.
    void historyCommandsOnBothPictureTabs_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("whole page") << 0;
        QTest::newRow("copy") << 1;
    }
    void historyCommandsOnBothPictureTabs() {
        QFETCH(int, tab);
        CDocHarness h;
        QVERIFY(h.Open(Scrap("MC")));
        h.m_pView->GetTabCtrl()->OnButton(CSBTabCtrl::ButtonId(tab));
        CSBImage* pImage = h.m_pDoc->GetCurImage();
        // The other picture tab's image, which must not be touched by these commands.
        CSBImage* pOther = tab == 0 ? h.m_pDoc->GetCopyImage() : h.m_pDoc->GetWholeImage();
        QVERIFY(pImage && pOther && pImage != pOther);
        QVERIFY(!h.Enabled(ID_SHAPE_UNDO));
        QVERIFY(!h.Enabled(ID_SHAPE_REDO));
        // A stroke in the current pen kind gives the history one entry.
        CStroke* pStroke = pImage->NewStroke(GetCurrentPenKind());
        pStroke->AddPoint(5, 5);
        pStroke->AddPoint(60, 5);
        pStroke->Finish();
        pImage->PlaceShape(pStroke);
        QVERIFY(h.Enabled(ID_SHAPE_UNDO));
        QVERIFY(!h.Enabled(ID_SHAPE_REDO));
        // Undo leads back to the page as it was opened: nothing left to save. Redo changes it.
        QVERIFY(h.Run(ID_SHAPE_UNDO));
        QCOMPARE(pStroke->IsVisible(), 0);
        QVERIFY(!h.m_pDoc->IsModified());
        QVERIFY(h.Enabled(ID_SHAPE_REDO));
        QVERIFY(h.Run(ID_SHAPE_REDO));
        QCOMPARE(pStroke->IsVisible(), 1);
        QVERIFY(h.m_pDoc->IsModified());

        // Delete: only with the select tool.
        pStroke->SetSelected(1);
        // Without the select tool, delete is refused even with a selected stroke.
        QVERIFY(!h.Run(ID_SHAPE_DELETE));
        QVERIFY(h.Run(ID_TOOL_SELECT));
        pStroke->SetSelected(1);
        QVERIFY(h.Run(ID_SHAPE_DELETE));
        QCOMPARE(pStroke->IsVisible(), 0);
        // The delete itself became the undo position.
        QCOMPARE(pImage->UndoPosition()->Action(), int(HIS_DELETE));

        // Erase and copy: the range tool with a selection.
        QVERIFY(h.Run(ID_RANGE_SELECT));
        // With the range tool but no selection, erase and copy stay disabled.
        QVERIFY(!h.Enabled(ID_RANGE_ERASE));
        QVERIFY(!h.Enabled(ID_RANGE_COPY));
        pImage->SetSelectionRect(QRect(10, 10, 30, 20));
        QVERIFY(h.Enabled(ID_RANGE_ERASE));
        QVERIFY(h.Enabled(ID_RANGE_COPY));
        const QImage before = *pImage->Display();
        QVERIFY(h.Run(ID_RANGE_ERASE));
        // The erased area of the display is white.
        QCOMPARE(pImage->Display()->pixel(20, 20), qRgb(255, 255, 255));
        QVERIFY(pImage->Selection().IsEmpty());
        // A single undo restores the display as it was before the erase.
        QVERIFY(h.Run(ID_SHAPE_UNDO));
        QCOMPARE(*pImage->Display(), before);
        // The other picture gained no history.
        QVERIFY(pOther->History().empty());
    }

    // Stepping back through cut-outs shows the zoom of the state it comes back to.
    void cutoutStepsShowTheirZoom() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        CSBImage* pImage = h.m_pDoc->GetCurImage();
        // The zoom is set before entering cut-out mode, so stepping back has 50 % to return to.
        h.m_pWholeView->SetZoom(50);
        QVERIFY(h.Run(ID_CUTOUT));
        // PushCutout adds view state 1 to the picture.
        QVERIFY(pImage->PushCutout(QRect(10, 10, 100, 100)));
        QVERIFY(h.Run(ID_ZOOM_100));
        QVERIFY(h.Enabled(ID_VIEW_STEP_BACK));
        QVERIFY(h.Run(ID_VIEW_STEP_BACK));
        // Stepping back to state 0 brings back its 50 % zoom into the frame's box.
        QCOMPARE(h.m_frame.m_strZoom, QStringLiteral("50%"));
        QVERIFY(h.Run(ID_VIEW_STEP_FORWARD));
        QCOMPARE(pImage->ViewState(), 1);
        QCOMPARE(h.m_frame.m_strZoom, QStringLiteral("100%"));
    }

    // Leaving the range tool drops what is lifted at the next update of its rule.
    void leavingRangeToolDropsLifted() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        CSBImage* pImage = h.m_pDoc->GetCurImage();
        QVERIFY(h.Run(ID_RANGE_SELECT));
        pImage->SetSelectionRect(QRect(0, 0, 20, 20));
        // One red pixel at (3, 4) to follow through the move.
        pImage->PaintOnDisplay(QRect(3, 4, 1, 1), [](QPainter& dc) {
            dc.fillRect(QRect(3, 4, 1, 1), QColor(200, 0, 0)); // a mark to follow
        });
        const QImage lifted = pImage->Display()->copy(0, 0, 20, 20);
        QVERIFY(pImage->LiftAndErase());
        // The lifted block is moved 40 pixels right before the tool changes.
        pImage->SetSelectionRect(pImage->Selection().m_rect.translated(40, 0));
        QVERIFY(h.Run(ID_TOOL_PEN));
        QVERIFY(!pImage->Selection().IsEmpty()); // until the rule runs
        // The rule's result is ignored; asking it is what drops the lifted block at its new place.
        h.Enabled(ID_RANGE_SELECT);
        QVERIFY(pImage->Selection().IsEmpty());
        QCOMPARE(pImage->Display()->copy(40, 0, 20, 20), lifted);
        // The mark now sits at (43, 4), 40 right of where it was, and the old spot is white.
        QCOMPARE(pImage->Display()->pixel(43, 4), qRgb(200, 0, 0));
        QCOMPARE(pImage->Display()->pixel(3, 4), qRgb(255, 255, 255));
    }

    void cutoutAndToolToggles() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        CSBImage* pImage = h.m_pDoc->GetCurImage();
        QVERIFY(h.Run(ID_TOOL_ARROW));
        QCOMPARE(pImage->Tool(), int(TOOL_ARROW));
        // Choosing the active tool again turns it off.
        QVERIFY(h.Run(ID_TOOL_ARROW));
        QCOMPARE(pImage->Tool(), int(TOOL_NONE));
        QVERIFY(h.Run(ID_CUTOUT));
        // Cut-out mode sets Annotate to 0 and is shown checked.
        QCOMPARE(pImage->Annotate(), 0);
        QVERIFY(h.Checked(ID_CUTOUT));
        QVERIFY(h.Run(ID_TOOL_SELECT)); // any tool leaves cut-out mode
        QCOMPARE(pImage->Annotate(), 1);
        QCOMPARE(pImage->Tool(), int(TOOL_SELECT));
        // Choosing 蛍光緑 while the arrow is active makes it the pen, kind 4, picture 27.
        QVERIFY(h.Run(ID_TOOL_ARROW));
        QVERIFY(h.Run(ID_PEN_GREEN));
        QCOMPARE(pImage->Tool(), int(TOOL_PEN));
        QCOMPARE(GetCurrentPenKind(), 4);
        QCOMPARE(h.m_frame.m_nPenImage, 27);
        // The pen commands run contiguously from ID_PEN_FIRST to ID_PEN_LAST, and only the chosen
        // one is checked.
        for (int nID = ID_PEN_FIRST; nID <= ID_PEN_LAST; ++nID)
            QCOMPARE(h.Checked(nID), nID == ID_PEN_GREEN);
        // Each picture keeps its own tool.
        QVERIFY(h.Run(ID_COPYTAB_CREATE));
        QCOMPARE(h.m_pDoc->m_nCurTab, 1);
        QCOMPARE(h.m_pDoc->GetCurImage()->Tool(), int(TOOL_NONE));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_ALL);
        QCOMPARE(h.m_pDoc->GetCurImage()->Tool(), int(TOOL_PEN));
    }

    void zoomBox_data() {
        // typed is placed as the box's text, the rule applies it, and text is what the box then
        // shows.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("text");
        QTest::newRow("number") << "250\n" << 250 << "250%";
        QTest::newRow("percent") << "150%\n" << 150 << "150%";
        QTest::newRow("carriage return") << "80\r\n" << 80 << "80%";
        // Letters give zoom 1, the lower limit shown in zoomLimits.
        QTest::newRow("letters") << "abc\n" << 1 << "1%";
        // An empty entry changes neither the zoom, which stays 100, nor the box text.
        QTest::newRow("empty") << "\n" << 100 << "\n";
        // Without a line break the text is not applied, and it stays as typed.
        QTest::newRow("no enter yet") << "300" << 100 << "300";
    }
    void zoomBox() {
        QFETCH(QString, typed);
        QFETCH(int, zoom);
        QFETCH(QString, text);
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        // The box text is set directly in the fake frame, as though typed.
        h.m_frame.m_strZoom = typed;
        // Asking the box's rule is what reads and applies the text.
        QVERIFY(h.Enabled(IDC_ZOOM_BOX));
        QCOMPARE(h.m_pWholeView->CurrentState().nZoom, zoom);
        QCOMPARE(h.m_frame.m_strZoom, text);
    }

    // Zoom in stops at 1000 %, zoom out at 1 %.
    void zoomLimits_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<bool>("zoomOut");
        // At 1000 only zoom out is enabled; at 1 only zoom in.
        QTest::newRow("1000") << 1000 << false << true;
        QTest::newRow("999") << 999 << true << true;
        QTest::newRow("2") << 2 << true << true;
        QTest::newRow("1") << 1 << true << false;
    }
    void zoomLimits() {
        QFETCH(int, zoom);
        QFETCH(bool, zoomIn);
        QFETCH(bool, zoomOut);
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        // SetZoom is checked to take the value as given before the rules are asked.
        h.m_pWholeView->SetZoom(zoom);
        QCOMPARE(h.m_pWholeView->CurrentState().nZoom, zoom);
        QCOMPARE(h.Enabled(ID_ZOOM_IN), zoomIn);
        QCOMPARE(h.Enabled(ID_ZOOM_OUT), zoomOut);
    }

    void fitZoomShowsPercent() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("M")));
        QVERIFY(h.Run(ID_ZOOM_FIT));
        // Fit picks a zoom of its own. The picture, the view and the box must all agree on it.
        const int nZoom = h.m_pWholeView->CurrentState().nZoom;
        QCOMPARE(h.m_pDoc->GetCurImage()->Zoom(), nZoom);
        QCOMPARE(h.m_frame.m_strZoom, QStringLiteral("%1%").arg(nZoom));
        QVERIFY(h.Run(ID_ZOOM_100));
        QCOMPARE(h.m_pWholeView->CurrentState().nZoom, 100);
    }

    // ImageView.ini: byte layout, missing values keep the last scrap's, junk does no harm.
    void imageViewSettings() {
        CDocHarness h;
        const QString strFirst = Scrap("MI");
        QVERIFY(h.Open(strFirst));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        h.m_pDoc->ViewMode = 2;
        h.m_pDoc->IsShowGif = false;
        // Saving from the images tab writes ImageView.ini with one section per key and CR LF
        // endings.
        QVERIFY(h.Run(ID_FILE_SAVE));
        QCOMPARE(ReadBytes(strFirst + QStringLiteral("/ImageView.ini")),
                 QByteArray("[ViewMode]\r\nViewMode=2\r\n[IsShowGif]\r\nIsShowGif=0\r\n"));

        // A scrap without ImageView.ini keeps the values read last.
        QVERIFY(h.Open(Scrap("M"))); // no ImageView.ini: the values stay
        QCOMPARE(h.m_pDoc->ViewMode, 2);
        QCOMPARE(h.m_pDoc->IsShowGif, false);

        const QString strJunk = Scrap("M");
        QFile ini(strJunk + QStringLiteral("/ImageView.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // 77 is no view mode and "5x" is no number.
        ini.write("[ViewMode]\r\nViewMode=77\r\n[IsShowGif]\r\nIsShowGif=5x\r\n");
        ini.close();
        QVERIFY(h.Open(strJunk));
        QCOMPARE(h.m_pDoc->ViewMode, 2); // no such mode: kept
        // After the junk line IsShowGif is true, not the false set earlier.
        QCOMPARE(h.m_pDoc->IsShowGif, true);

        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Section and key match whatever their case, and a blank before the value is accepted.
        ini.write("[VIEWMODE]\r\nviewmode= 1\r\n");
        ini.close();
        QVERIFY(h.Open(strJunk));
        QCOMPARE(h.m_pDoc->ViewMode, 1);
    }

    // A mode out of range in ImageView.ini keeps the mode in use, so the images still show;
    // switching modes and the GIF filter never mark the scrap modified.
    void imageViewModeFromIniOutOfRange() {
        CDocHarness h;
        const QString strPath = Scrap("MI");
        QFile ini(strPath + QStringLiteral("/ImageView.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Mode 3 is out of range, so the mode set before opening must stay.
        ini.write("[ViewMode]\r\nViewMode=3\r\n");
        ini.close();
        h.m_pDoc->ViewMode = 1;
        QVERIFY(h.Open(strPath));
        QCOMPARE(h.m_pDoc->ViewMode, 1);
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        QVERIFY(h.m_pDoc->m_bHasImages);
        QVERIFY(!h.m_pImagesView->isHidden());
        QCOMPARE(h.m_pImagesView->ListedNames(), QStringList{QStringLiteral("a.png")});
        // The details command sets view mode 2.
        QVERIFY(h.m_pImagesView->OnCommand(ID_IMAGES_DETAILS));
        QCOMPARE(h.m_pDoc->ViewMode, 2);
        h.m_pImagesView->SetGifShown(false);
        QVERIFY(!h.m_pDoc->IsShowGif);
        // Mode and GIF filter changes leave the scrap unmodified.
        QVERIFY(!h.m_pDoc->IsModified());
    }

    void saveTextTab() {
        CDocHarness h;
        const QString strPath = Scrap("MT");
        QVERIFY(h.Open(strPath));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QVERIFY(!h.m_pDoc->IsModified());
        h.m_pTextView->setFocus();
        h.m_pTextView->moveCursor(QTextCursor::End);
        // Typing marks the document modified; the save then clears the flag.
        QTest::keyClicks(h.m_pTextView, QStringLiteral("add"));
        QVERIFY(h.m_pDoc->IsModified());
        QVERIFY(h.Run(ID_FILE_SAVE));
        QVERIFY(!h.m_pDoc->IsModified());
        QString strText;
        QVERIFY(ReadContentText(strPath, strText));
        // MakeScrap's text "本文 of scrapN" with "add" at its end.
        QCOMPARE(strText, QStringLiteral("本文 of %1add").arg(QFileInfo(strPath).fileName()));
        // The file still starts with the FF FE mark.
        QVERIFY(ReadBytes(strPath + QStringLiteral("/Content.txt")).startsWith("\xFF\xFE"));
    }

    // Content.txt keeps its CR LF line breaks when the edited text is written back.
    void savedTextKeepsLineBreaks() {
        CDocHarness h;
        const QString strPath = Scrap("M");
        // Written by WriteContent, since the T letter would give text without line breaks.
        QVERIFY(WriteContent(strPath, QStringLiteral("一行目\r\n二行目\r\n")));
        QVERIFY(h.Open(strPath));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        h.m_pTextView->moveCursor(QTextCursor::End);
        QTest::keyClicks(h.m_pTextView, QStringLiteral("3"));
        // The Return key typed in the editor becomes CR LF on disk, like the lines already there.
        QTest::keyClick(h.m_pTextView, Qt::Key_Return);
        QVERIFY(h.Run(ID_FILE_SAVE));
        QString strText;
        QVERIFY(ReadContentText(strPath, strText));
        QCOMPARE(strText, QStringLiteral("一行目\r\n二行目\r\n3\r\n"));
    }

    // Saving one tab leaves another tab's changes marked.
    void saveOneTabKeepsOtherChanges() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("MT")));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(h.m_pTextView, QStringLiteral("x"));
        // The save runs from the whole-page tab; the text typed on the text tab stays unsaved.
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_ALL);
        QVERIFY(h.Run(ID_FILE_SAVE));
        QVERIFY(h.m_pDoc->IsModified());
    }

    void failedSaveKeepsChanges() {
        CDocHarness h;
        const QString strPath = Scrap("MT");
        QVERIFY(h.Open(strPath));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        QTest::keyClicks(h.m_pTextView, QStringLiteral("x"));
        // Content.txt can no longer be written: a folder stands in its place.
        QVERIFY(QFile::remove(strPath + QStringLiteral("/Content.txt")));
        QVERIFY(QDir().mkdir(strPath + QStringLiteral("/Content.txt")));
        CPrompt::ClearLog();
        h.Run(ID_FILE_SAVE);
        QVERIFY(h.m_pDoc->IsModified());
        QCOMPARE(CPrompt::Log().size(), 1);
        // Leaving with Yes: the save fails again, so the scrap stays open and modified.
        AnswerAll(QMessageBox::Yes);
        const QString strOther = Scrap("M");
        // With Yes the save is tried again and fails, so Open returns false and the scrap stays
        // open.
        QVERIFY(!h.Open(strOther));
        QCOMPARE(h.m_pDoc->GetPathName(), strPath);
        QVERIFY(h.m_pDoc->IsModified());
        // No drops the changes and leaves.
        AnswerAll(QMessageBox::No);
        // With No the changes are dropped and the other scrap opens.
        QVERIFY(h.Open(strOther));
        QVERIFY(!h.m_pDoc->IsModified());
    }

    void leavingAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void leavingAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        CDocHarness h;
        const QString strPath = Scrap("MT");
        QVERIFY(h.Open(strPath));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_TEXT);
        h.m_pTextView->moveCursor(QTextCursor::End);
        QTest::keyClicks(h.m_pTextView, QStringLiteral("changed"));
        AnswerAll(QMessageBox::StandardButton(answer));
        CPrompt::ClearLog();
        const QString strOther = Scrap("M");
        QVERIFY(h.Open(strOther));
        // The question names the folder and has an empty line between its two sentences.
        QCOMPARE(CPrompt::Log(),
                 QStringList{QStringLiteral("スクラップ '%1' の内容は変更されています。\r\n\r\n"
                                            "変更を保存しますか？")
                                 .arg(QFileInfo(strPath).fileName())});
        // Whatever the answer, the document moves on to the other scrap, unmodified.
        QCOMPARE(h.m_pDoc->GetPathName(), strOther);
        QVERIFY(!h.m_pDoc->IsModified());
        QString strText;
        QVERIFY(ReadContentText(strPath, strText));
        QCOMPARE(strText.endsWith(QLatin1String("changed")), saved);
        // Yes writes ImageView.ini as well as the text; No writes neither.
        QVERIFY(QFileInfo::exists(strPath + QStringLiteral("/ImageView.ini")) == saved);
    }

    // The text view still holds the earlier scrap's text: it must never reach a scrap that had
    // no Content.txt.
    void saveAllWritesNoForeignText() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("MT")));
        const QString strPath = Scrap("M");
        QVERIFY(h.Open(strPath));
        // The text view still holds the first scrap's text.
        QVERIFY(!h.m_pTextView->GetText().isEmpty());
        h.m_pDoc->SetModifiedFlag(true);
        AnswerAll(QMessageBox::Yes);
        // Leaving with Yes saves the second scrap: ImageView.ini is written, but no Content.txt
        // appears.
        QVERIFY(h.Open(Scrap("M")));
        QVERIFY(!QFileInfo::exists(strPath + QStringLiteral("/Content.txt")));
        QVERIFY(QFileInfo::exists(strPath + QStringLiteral("/ImageView.ini")));
    }

    void pageAddress_data() {
        // The address is what lies between the first two "★★★★" markers, with ASCII white space
        // trimmed from both ends.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::newRow("blank and line break")
            << "本文\r\n★★★★ https://example.org/a?b=1\r\n★★★★\r\n"
            << "https://example.org/a?b=1";
        QTest::newRow("all ascii white space") << "★★★★\t\v\f http://x.example/ \n\r★★★★"
                                               << "http://x.example/";
        QTest::newRow("one marker") << "★★★★ https://example.org/"
                                    << "";
        QTest::newRow("no marker") << "https://example.org/"
                                   << "";
        // Three stars are not a marker; only the closing "★★★★" is, so there is no pair.
        QTest::newRow("three stars only") << "★★★ https://example.org/ ★★★★"
                                          << "";
        QTest::newRow("first pair wins") << "★★★★a★★★★b★★★★"
                                         << "a";
        // U+3000 is not ASCII white space, so it is kept.
        QTest::newRow("ideographic space kept") << "★★★★　x　★★★★"
                                                << "　x　";
    }
    void pageAddress() {
        QFETCH(QString, text);
        QFETCH(QString, address);
        // PageAddress is static and needs no harness.
        QCOMPARE(CMovrelDoc::PageAddress(text), address);
    }

    void openPageAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("message");
        QTest::newRow("web address") << "★★★★ https://www.example.org/p ★★★★"
                                     << "https://www.example.org/p" << false;
        QTest::newRow("single marker") << "★★★★ https://www.example.org/p"
                                       << "" << true;
        QTest::newRow("local program") << "★★★★ file:///usr/bin/xterm ★★★★"
                                       << "" << true;
        QTest::newRow("plain path") << "★★★★ /etc/passwd ★★★★"
                                    << "" << true;
    }
    void openPageAddress() {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QFETCH(bool, message);
        CUrlCatcher catcher;
        // Every http, https and file address goes to the catcher instead of a program.
        for (const char* pszScheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(pszScheme), &catcher, "Open");
        CDocHarness h;
        const QString strPath = Scrap("M");
        // Each row's text becomes the scrap's Content.txt, so the page address is read from there.
        WriteContent(strPath, text);
        QVERIFY(h.Open(strPath));
        CPrompt::ClearLog();
        // The command reports true whether it opens an address or shows a message.
        QVERIFY(h.Run(ID_OPEN_PAGE_ADDRESS));
        // The handlers are removed before any check can fail, so none outlives the case.
        for (const char* pszScheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(pszScheme));
        QCOMPARE(catcher.m_urls.isEmpty(), opened.isEmpty());
        if (!opened.isEmpty())
            QCOMPARE(catcher.m_urls.first(), QUrl(opened));
        // A file address or a bare path opens nothing and gives the message instead.
        QCOMPARE(CPrompt::Log().contains(QStringLiteral("URL情報がありません。")), message);
    }

    void copyTabCreateAndDelete() {
        CDocHarness h;
        const QString strPath = Scrap("MT");
        QVERIFY(h.Open(strPath));
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_ALL);
        QVERIFY(h.Run(ID_COPYTAB_CREATE));
        // Creation writes Main_copy.jpg, and the text button moves from x 99 to 195.
        QVERIFY(QFileInfo::exists(strPath + QStringLiteral("/Main_copy.jpg")));
        QCOMPARE(h.Buttons(), QStringLiteral("0@3 1@99 2@195"));
        QCOMPARE(h.m_pDoc->m_nCurTab, 1);
        QVERIFY(!h.m_pCopyView->isHidden());
        QVERIFY(!h.Enabled(ID_COPYTAB_CREATE));
        // Deleting removes the file and asks nothing, so the log stays empty.
        QVERIFY(h.Run(ID_COPYTAB_DELETE));
        QVERIFY(!QFileInfo::exists(strPath + QStringLiteral("/Main_copy.jpg")));
        QCOMPARE(h.Buttons(), QStringLiteral("0@3 2@99"));
        QCOMPARE(h.m_pDoc->m_nCurTab, 0);
        QVERIFY(CPrompt::Log().isEmpty());
        // An existing copy is not replaced, only loaded.
        MakePicture(strPath + QStringLiteral("/Main_copy.jpg"), 77, 55, Qt::blue);
        const QByteArray before = ReadBytes(strPath + QStringLiteral("/Main_copy.jpg"));
        // Clearing the flag by hand enables creation although the file exists.
        h.m_pDoc->m_bHasCopy = false;
        QVERIFY(h.Run(ID_COPYTAB_CREATE));
        // The existing 77×55 copy is loaded untouched, not replaced.
        QCOMPARE(ReadBytes(strPath + QStringLiteral("/Main_copy.jpg")), before);
        QCOMPARE(h.m_pDoc->GetCopyImage()->Picture()->width(), 77);
    }

    void gifOnlyImagesHidden() {
        CDocHarness h;
        QVERIFY(h.Open(Scrap("MG")));
        // The images button shows at first although the only image is a GIF.
        QCOMPARE(h.Buttons(), QStringLiteral("0@3 3@99"));
        h.m_pDoc->IsShowGif = false;
        // With GIFs hidden, switching to the tab finds no images, hides the view and removes its
        // button.
        h.m_pView->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        QVERIFY(!h.m_pDoc->m_bHasImages);
        QVERIFY(h.m_pImagesView->isHidden());
        QCOMPARE(h.Buttons(), QStringLiteral("0@3"));
    }

    void scrapDeletedBehindTheProgram() {
        CDocHarness h;
        const QString strPath = Scrap("MTI");
        QVERIFY(h.Open(strPath));
        h.m_pDoc->SetModifiedFlag(true);
        QVERIFY(QDir(strPath).removeRecursively());
        AnswerAll(QMessageBox::Yes);
        // The save fails with a message; the scrap stays, nothing crashes.
        QVERIFY(!h.Open(Scrap("M")));
        QVERIFY(!CPrompt::Log().isEmpty());
        AnswerAll(QMessageBox::No);
        // Reopening the missing path succeeds but shows no buttons and does not recreate the
        // folder.
        QVERIFY(h.Open(strPath)); // reopening the vanished folder: nothing to show
        QCOMPARE(h.Buttons(), QString());
        QVERIFY(!QFileInfo::exists(strPath));
    }

    void unreadableContent() {
        CDocHarness h;
        const QString strPath = Scrap("M");
        // A folder named Content.txt cannot be read as text.
        QVERIFY(QDir().mkdir(strPath + QStringLiteral("/Content.txt")));
        QVERIFY(h.Open(strPath));
        QVERIFY(!h.m_pDoc->m_bHasText);
        QVERIFY(!h.Enabled(ID_EDIT_FIND));
        // Only the whole-page button remains.
        QCOMPARE(h.Buttons(), QStringLiteral("0@3"));
    }
};

QTEST_MAIN(TestMovrelDoc)
#include "tst_movreldoc.moc"
