// The status bar's panes, the owner-drawn pen menu and the dim edit box.

#include "app/CMenuEx.h"
#include "app/CScrapStatusBar.h"
#include "controls/CDimEditCtrl.h"
#include "controls/CPrompt.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QtTest>

namespace {

// Eight pen labels in the order of their command IDs, so kPenTexts[i] becomes the text of item
// 32821 + i.
const char* const kPenTexts[8] = {"黒細ペン", "黒太ペン", "赤細ペン",   "蛍光黄色",
                                  "蛍光緑",   "蛍光青",   "蛍光ピンク", "消しゴム"};

// The pen drop-down as the frame builds it, with a separator and an item without a picture.
void FillPenMenu(CMenuEx& menu) {
    // IDs run from 32821 to 32828 for i = 0..7, so the separator lands at index 8 and the arrow
    // item at index 9; menuRadioAndPictures relies on both positions and on the count of 10.
    for (int i = 0; i < 8; ++i)
        menu.AppendItem(32821 + i, QString::fromUtf8(kPenTexts[i]));
    menu.AppendSeparator();
    menu.AppendItem(32781, QStringLiteral("矢印"));
}

// Pixels of a grey dim colour drawn on white: the colour itself and its antialiased edges.
int CountDimPixels(const QImage& img, const QColor& clrDim) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor clr = img.pixelColor(x, y);
            // A pixel counts only if it is grey (equal channels), no more than 2 darker than the
            // dim channel, and below 245. For a dim colour of 191 that keeps greys from 189 to
            // 244. White background and darker text fall outside that band.
            if (clr.red() == clr.green() && clr.green() == clr.blue() &&
                clr.red() >= clrDim.red() - 2 && clr.red() < 245)
                ++n;
        }
    }
    return n;
}

} // namespace

// QtTest runs the private slots in declaration order and feeds each slot from the rows of its
// matching _data slot.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends QStandardPaths lookups to test locations, so anything the widgets store
    // while under test stays out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void statusBarStartsEmpty();
    void showPaneValue_data();
    void showPaneValue();
    void clearPane_data();
    void clearPane();
    void resizeFirstPane_data();
    void resizeFirstPane();
    void promptCoversOnlyFirstPane();

    void dimColor_data();
    void dimColor();
    void dimPromptFollowsText();
    void dimPromptIsPainted();
    void enterSelectsAndRequestsSearch();
    void cutToAnsiBytes_data();
    void cutToAnsiBytes();
    void limitTextCountsAnsiBytes();

    void menuRadioAndPictures();
    void menuDrawsCheckHighlightAndSeparator();
    void menuReportsChosenCommand();

    void yesNoQuestionNeedsAnAnswer_data();
    void yesNoQuestionNeedsAnAnswer();
};

// A new bar shows the idle text in pane 0, and every value pane starts empty with no icon. Pane 0
// is 620 pixels wide and each other pane 117.
void TestWidgets::statusBarStartsEmpty() {
    CScrapStatusBar bar;
    QCOMPARE(bar.GetPaneText(0), QStringLiteral("レディ"));
    for (int i = 1; i < CScrapStatusBar::PANE_COUNT; ++i) {
        QCOMPARE(bar.GetPaneText(i), QString());
        QVERIFY(!bar.IsPaneIconShown(i));
        QCOMPARE(bar.GetPaneWidth(i), 117);
    }
    QCOMPARE(bar.GetPaneWidth(0), 620);
}

// The ID chooses the pane and the format. 59143 writes "a, b" to pane 1, while 59144 and 59145
// write "a X b" to panes 2 and 3. ID 0 and unknown IDs fall back to pane 0 with the "X" format.
void TestWidgets::showPaneValue_data() {
    QTest::addColumn<int>("nID");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("nPane");
    QTest::addColumn<QString>("strText");
    QTest::newRow("position") << 59143 << 3 << 4 << 1 << QStringLiteral("3, 4");
    QTest::newRow("range") << 59144 << 120 << 45 << 2 << QStringLiteral("120 X 45");
    QTest::newRow("size, negative") << 59145 << -1 << 0 << 3 << QStringLiteral("-1 X 0");
    QTest::newRow("prompt pane by id 0") << 0 << 7 << 8 << 0 << QStringLiteral("7 X 8");
    QTest::newRow("unknown id") << 12345 << 1 << 2 << 0 << QStringLiteral("1 X 2");
}

void TestWidgets::showPaneValue() {
    QFETCH(int, nID);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, nPane);
    QFETCH(QString, strText);
    CScrapStatusBar bar;
    bar.ShowPaneValue(nID, a, b);
    for (int i = 0; i < CScrapStatusBar::PANE_COUNT; ++i) {
        if (i == nPane) {
            QCOMPARE(bar.GetPaneText(i), strText);
            // The icon appears with a value in panes 1 to 3 but never in the prompt pane 0.
            QCOMPARE(bar.IsPaneIconShown(i), i != 0);
        } else {
            // Every other pane is untouched: pane 0 keeps the idle text, and the rest stay empty
            // without an icon.
            QCOMPARE(bar.GetPaneText(i), i == 0 ? CScrapStatusBar::IdleText() : QString());
            QVERIFY(!bar.IsPaneIconShown(i));
        }
    }
}

void TestWidgets::clearPane_data() {
    QTest::addColumn<int>("nID");
    QTest::addColumn<int>("nPane");
    QTest::newRow("position") << 59143 << 1;
    QTest::newRow("range") << 59144 << 2;
    QTest::newRow("size") << 59145 << 3;
    // ClearPane maps ID 0 and unknown IDs to the position pane 1. ShowPaneValue sends those same
    // IDs to pane 0 instead.
    QTest::newRow("id 0 clears the position") << 0 << 1;
    QTest::newRow("unknown id clears the position") << 999 << 1;
}

void TestWidgets::clearPane() {
    QFETCH(int, nID);
    QFETCH(int, nPane);
    CScrapStatusBar bar;
    // All three value panes are filled first, so clearing one can be told apart from a pane that
    // was never set.
    bar.ShowPaneValue(59143, 1, 2);
    bar.ShowPaneValue(59144, 3, 4);
    bar.ShowPaneValue(59145, 5, 6);
    bar.ClearPane(nID);
    for (int i = 1; i < CScrapStatusBar::PANE_COUNT; ++i) {
        // Only the cleared pane loses its text and icon; the other two keep both.
        QCOMPARE(bar.GetPaneText(i).isEmpty(), i == nPane);
        QCOMPARE(bar.IsPaneIconShown(i), i != nPane);
    }
    QCOMPARE(bar.GetPaneText(0), CScrapStatusBar::IdleText());
}

void TestWidgets::resizeFirstPane_data() {
    QTest::addColumn<int>("cxFirst");
    QTest::addColumn<int>("cxSecond");
    QTest::addColumn<int>("nExpected");
    // 3 x 117 + 50 = 401 pixels are kept for the other panes.
    QTest::newRow("wide") << 1400 << 1000 << 599;
    // 502 - 401 = 101, which is above 100, so it is applied. At 501 the result would be exactly
    // 100, which is not above 100, so the 999 from the 1400-pixel step stays.
    QTest::newRow("just above 100") << 1400 << 502 << 101;
    QTest::newRow("exactly 100 keeps the width") << 1400 << 501 << 999;
    // 800 - 401 = 399 on the first step. The second step gives 300 - 401 = -101, which is below
    // the 100 floor, so 399 is kept.
    QTest::newRow("narrow keeps the width") << 800 << 300 << 399;
}

void TestWidgets::resizeFirstPane() {
    QFETCH(int, cxFirst);
    QFETCH(int, cxSecond);
    QFETCH(int, nExpected);
    QMainWindow win;
    auto* pBar = new CScrapStatusBar;
    win.setStatusBar(pBar);
    win.resize(cxFirst, 400);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    // The layout hands the new width to the bar only after the resize is processed, so the test
    // polls until it arrives.
    QTRY_COMPARE(pBar->width(), cxFirst);
    pBar->ResizeFirstPane();
    // For the 1400-pixel rows this is 1400 - 401 = 999.
    QCOMPARE(pBar->GetPaneWidth(0), cxFirst - 401);
    // The frame calls it after a resize; the bar also does it by itself.
    win.resize(cxSecond, 400);
    // The window cannot shrink below its minimum size hint, so the bar's width is the larger of
    // the request and that hint.
    QTRY_COMPARE(pBar->width(), qMax(cxSecond, win.minimumSizeHint().width()));
    pBar->ResizeFirstPane();
    QCOMPARE(pBar->GetPaneWidth(0), nExpected);
    // Only pane 0 follows the window; the value panes keep their fixed 117 pixels.
    QCOMPARE(pBar->GetPaneWidth(1), 117);
}

void TestWidgets::promptCoversOnlyFirstPane() {
    QMainWindow win;
    auto* pBar = new CScrapStatusBar;
    win.setStatusBar(pBar);
    win.resize(900, 400);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    pBar->ShowPaneValue(59145, 1280, 20000);
    // The pane widgets are looked up by object name: "0" for the prompt pane and "59145" for the
    // size pane.
    QWidget* pFirst = pBar->findChild<QWidget*>(QStringLiteral("0"));
    QWidget* pSize = pBar->findChild<QWidget*>(QStringLiteral("59145"));
    QVERIFY(pFirst && pSize);

    // A command's status tip reaches the bar through the window, as a hovered action sends it.
    const QString strTip = QStringLiteral("スクラップの変更を保存する");
    // While a status tip is shown, only the prompt pane is hidden under the message. The size pane
    // stays visible and keeps its value.
    QStatusTipEvent tip(strTip);
    QCoreApplication::sendEvent(&win, &tip);
    QCOMPARE(pBar->currentMessage(), strTip);
    QVERIFY(!pFirst->isVisible());
    QVERIFY(pSize->isVisible());
    QCOMPARE(pBar->GetPaneText(3), QStringLiteral("1280 X 20000"));

    // An empty tip ends the message and brings pane 0 back with the idle text.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&win, &none);
    QCOMPARE(pBar->currentMessage(), QString());
    QVERIFY(pFirst->isVisible());
    QCOMPARE(pBar->GetPaneText(0), QStringLiteral("レディ"));
}

void TestWidgets::dimColor_data() {
    QTest::addColumn<QColor>("clrWindow");
    QTest::addColumn<QColor>("clrDim");
    // Each channel gets -64 added. For white, 255 - 64 = 191 in every channel.
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(191, 191, 191);
    // 0 - 64 = -64 wraps to 192, as the rows expect.
    QTest::newRow("black wraps around") << QColor(0, 0, 0) << QColor(192, 192, 192);
    // The channels are worked out on their own: 10 - 64 wraps to 202, 100 - 64 = 36, and 250 - 64
    // = 186.
    QTest::newRow("mixed") << QColor(10, 100, 250) << QColor(202, 36, 186);
}

void TestWidgets::dimColor() {
    QFETCH(QColor, clrWindow);
    QFETCH(QColor, clrDim);
    QCOMPARE(CDimEditCtrl::ComputeDimColor(clrWindow, -64, -64, -64), clrDim);

    // The box recomputes its colour when its window colour changes.
    CDimEditCtrl edit;
    QPalette pal = edit.palette();
    pal.setColor(QPalette::Base, clrWindow);
    // Changing the Base colour of the palette is enough to make the box recompute. The result must
    // match the static computation with the same -64 offsets.
    edit.setPalette(pal);
    QCOMPARE(edit.GetDimColor(), clrDim);
}

// IsShowDim follows emptiness whatever empties or fills the box: typing, Backspace, setText or
// clear.
void TestWidgets::dimPromptFollowsText() {
    CDimEditCtrl edit;
    edit.SetDimText(QStringLiteral("検索"));
    QVERIFY(edit.IsShowDim());
    QTest::keyClicks(&edit, QStringLiteral("a"));
    QVERIFY(!edit.IsShowDim());
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QVERIFY(edit.text().isEmpty());
    QVERIFY(edit.IsShowDim());
    edit.setText(QStringLiteral("abc"));
    QVERIFY(!edit.IsShowDim());
    edit.clear();
    QVERIFY(edit.IsShowDim());
}

void TestWidgets::dimPromptIsPainted() {
    QWidget win;
    auto* pEdit = new CDimEditCtrl(&win);
    // A second line edit gives the focus somewhere to go later in the test.
    auto* pOther = new QLineEdit(&win);
    pEdit->setGeometry(10, 10, 160, 26);
    pOther->setGeometry(10, 50, 160, 26);
    QPalette pal = pEdit->palette();
    // The window colour is set to white, so the dim colour is a grey that CountDimPixels can pick
    // out.
    pal.setColor(QPalette::Base, Qt::white);
    pEdit->setPalette(pal);
    win.resize(200, 100);
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    const QColor clrDim = pEdit->GetDimColor();

    pEdit->SetDimText(QString());
    // The baseline counts the greys the box draws with no prompt, such as frame edges, so that
    // only the prompt's extra pixels count.
    const int nBaseline = CountDimPixels(pEdit->grab().toImage(), clrDim);
    pEdit->SetDimText(QStringLiteral("検索"));
    const int nWithPrompt = CountDimPixels(pEdit->grab().toImage(), clrDim);
    // The prompt must add more than 10 pixels in the dim band.
    QVERIFY2(nWithPrompt > nBaseline + 10, "the prompt is drawn in the dim colour");

    // The prompt stays while the empty box has the focus.
    win.activateWindow();
    pEdit->setFocus();
    QTRY_VERIFY(pEdit->hasFocus());
    QVERIFY(CountDimPixels(pEdit->grab().toImage(), clrDim) > nBaseline + 10);

    // Never over typed text, even when the flag is forced on.
    pEdit->setText(QStringLiteral("abc"));
    // With the focus elsewhere, no text cursor is drawn, so the two grabs below differ only by
    // what the prompt would add.
    pOther->setFocus();
    QTRY_VERIFY(pOther->hasFocus());
    pEdit->SetDimText(QString());
    const QImage imgTextOnly = pEdit->grab().toImage();
    pEdit->SetDimText(QStringLiteral("検索"));
    pEdit->SetShowDim(true);
    // The two images must be pixel-identical: with text present, neither the prompt text nor the
    // forced flag changes the drawing.
    QCOMPARE(pEdit->grab().toImage(), imgTextOnly);
}

void TestWidgets::enterSelectsAndRequestsSearch() {
    CDimEditCtrl edit;
    QSignalSpy spy(&edit, &CDimEditCtrl::returnPressedSearch);
    // Return and Enter both emit returnPressedSearch, even for an empty box.
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(spy.count(), 1); // an empty box still asks; the text view then does nothing
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QVERIFY(!edit.hasSelectedText());
    QTest::keyClick(&edit, Qt::Key_Enter);
    QCOMPARE(spy.count(), 2);
    // Enter also selects the whole text. The Key_A press that follows replaces the selection
    // without emitting the signal.
    QCOMPARE(edit.selectedText(), QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(spy.count(), 2);
}

void TestWidgets::cutToAnsiBytes_data() {
    QTest::addColumn<QString>("strText");
    QTest::addColumn<QString>("strExpected");
    const QString strKen = QStringLiteral("検");
    QTest::newRow("short stays") << QStringLiteral("検索") << QStringLiteral("検索");
    // Bytes are counted as the rows expect: one per ASCII or half-width kana character, two per
    // other character here. With 130 'a' at one byte each, 128 of them fit.
    QTest::newRow("130 ascii") << QString(130, QLatin1Char('a')) << QString(128, QLatin1Char('a'));
    // 65 double-byte characters make 130 bytes; 64 of them make exactly 128.
    QTest::newRow("65 double-byte") << strKen.repeated(65) << strKen.repeated(64);
    QTest::newRow("no split of a double-byte character")
        << (QStringLiteral("a") + strKen.repeated(64))
        << (QStringLiteral("a") + strKen.repeated(63));
    QTest::newRow("half-width kana are one byte")
        << QStringLiteral("ｱ").repeated(129) << QStringLiteral("ｱ").repeated(128);
}

void TestWidgets::cutToAnsiBytes() {
    QFETCH(QString, strText);
    QFETCH(QString, strExpected);
    // The 128-byte limit here matches the cut SetDimText applies to the prompt.
    QCOMPARE(CDimEditCtrl::CutToAnsiBytes(strText, 128), strExpected);
    CDimEditCtrl edit;
    edit.SetDimText(strText);
    QCOMPARE(edit.GetDimText(), strExpected);
}

void TestWidgets::limitTextCountsAnsiBytes() {
    CDimEditCtrl edit;
    // SetLimitText counts bytes in the same way, not characters.
    edit.SetLimitText(128);
    QTest::keyClicks(&edit, QString(130, QLatin1Char('x')));
    QCOMPARE(edit.text().size(), 128);
    edit.clear();
    for (int i = 0; i < 70; ++i) // typed one by one, as an input method would commit them
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("検"),
                            Qt::NoModifier);
    // 70 double-byte characters are typed, but only 64 fit in 128 bytes; the remaining 6 are
    // refused.
    QCOMPARE(edit.text(), QStringLiteral("検").repeated(64));
    // A pasted text is cut to what still fits, as typed characters are; the text already in the
    // box stays.
    edit.setText(QStringLiteral("ab"));
    edit.setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("索").repeated(100));
    // "ab" takes 2 bytes, which leaves 126, so 63 of the pasted double-byte characters are
    // inserted after "a". The cursor ends after them at 1 + 63 = 64.
    edit.paste();
    QCOMPARE(edit.text(),
             QStringLiteral("a") + QStringLiteral("索").repeated(63) + QStringLiteral("b"));
    QCOMPARE(edit.cursorPosition(), 64);
}

void TestWidgets::menuRadioAndPictures() {
    CMenuEx menu;
    FillPenMenu(menu);
    QCOMPARE(menu.actions().size(), 10);
    QVERIFY(menu.actions().at(8)->isSeparator());
    // CheckRadioItem checks 32827 and unchecks every other item from 32821 to 32828.
    menu.CheckRadioItem(32821, 32828, 32827);
    for (int nID = 32821; nID <= 32828; ++nID) {
        QAction* pItem = menu.FindItem(nID);
        QVERIFY(pItem);
        // Each item's data holds its own command ID, which FindItem and commandChosen rely on.
        QCOMPARE(pItem->data().toInt(), nID);
        QCOMPARE(pItem->isChecked(), nID == 32827);
        // ItemPicture is looked up by ID alone. The arrow item, ID 0 and unknown IDs give a null
        // picture, and FindItem returns null for an ID not in the menu.
        QVERIFY2(!CMenuEx::ItemPicture(nID).isNull(), "every pen has a picture");
    }
    QVERIFY(!menu.FindItem(32781)->isChecked());
    QVERIFY(CMenuEx::ItemPicture(32781).isNull());
    QVERIFY(CMenuEx::ItemPicture(0).isNull());
    QVERIFY(!menu.FindItem(4242));
    // These two colours are the highlight fill and frame that menuDrawsCheckHighlightAndSeparator
    // expects in the drawn pixels.
    QCOMPARE(menu.m_clrHighlightFill, QColor(216, 216, 235));
    QCOMPARE(menu.m_clrHighlightFrame, QColor(64, 64, 128));
}

void TestWidgets::menuDrawsCheckHighlightAndSeparator() {
    CMenuEx menu;
    FillPenMenu(menu);
    // 32823 is checked and 32825 made active, so one grab shows a check box, a plain row, a
    // highlighted row and the separator together.
    menu.CheckRadioItem(32821, 32828, 32823);
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QAction* pHot = menu.FindItem(32825);
    menu.setActiveAction(pHot);
    const QImage img = menu.grab().toImage();
    const QColor clrFrame(64, 64, 128), clrFill(216, 216, 235);

    const QRect rcChecked = menu.actionGeometry(menu.FindItem(32823));
    const QRect rcPlain = menu.actionGeometry(menu.FindItem(32822));
    const QRect rcHot = menu.actionGeometry(pHot);
    const QRect rcSep = menu.actionGeometry(menu.actions().at(8));
    // Item rows are at least 18 pixels tall, and the separator row is exactly 8.
    QVERIFY(rcChecked.height() >= 18);
    QCOMPARE(rcSep.height(), 8);

    // Checked item: a framed, filled box with the tick (first stroke at L + 5, T + 8).
    const int L = rcChecked.left(), T = rcChecked.top();
    QCOMPARE(img.pixelColor(L + 1, T), clrFrame);
    QCOMPARE(img.pixelColor(L + 3, T + 3), clrFill);
    QCOMPARE(img.pixelColor(L + 5, T + 8), clrFrame);
    QCOMPARE(img.pixelColor(L + 11, T + 6), clrFrame);
    QCOMPARE(img.pixelColor(L + 11, T + 9), clrFill);
    // Unchecked item: no box.
    QCOMPARE(img.pixelColor(rcPlain.left() + 1, rcPlain.top()), menu.m_clrBackground);
    QCOMPARE(img.pixelColor(rcPlain.right() - 2, rcPlain.top() + 2), menu.m_clrBackground);
    // Highlighted item: framed from L + 17 to the right edge, filled inside.
    QCOMPARE(img.pixelColor(rcHot.left() + 17, rcHot.top() + 5), clrFrame);
    // The column just left of L + 17 is background, which shows where the highlight frame starts.
    QCOMPARE(img.pixelColor(rcHot.left() + 16, rcHot.top() + 5), menu.m_clrBackground);
    QCOMPARE(img.pixelColor(rcHot.right(), rcHot.top() + 5), clrFrame);
    QCOMPARE(img.pixelColor(rcHot.right() - 2, rcHot.top() + 2), clrFill);
    // The pen picture lies on the highlight at L + 19; the highlight is not a check box.
    QVERIFY(img.pixelColor(rcHot.left() + 3, rcHot.top() + 3) == menu.m_clrBackground);
    // Separator: a line in the text colour at T + 2 from L + 19.
    QCOMPARE(img.pixelColor(rcSep.left() + 19, rcSep.top() + 2), menu.m_clrText);
    QCOMPARE(img.pixelColor(rcSep.left() + 18, rcSep.top() + 2), menu.m_clrBackground);
    // The separator line is one pixel high; two rows lower is background again.
    QCOMPARE(img.pixelColor(rcSep.left() + 30, rcSep.top() + 4), menu.m_clrBackground);
    menu.close();
}

void TestWidgets::menuReportsChosenCommand() {
    CMenuEx menu;
    FillPenMenu(menu);
    QSignalSpy spy(&menu, &CMenuEx::commandChosen);
    // Triggering the item, as a click would, emits commandChosen with that item's ID as its only
    // argument.
    menu.FindItem(32827)->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 32827);
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"

void TestWidgets::yesNoQuestionNeedsAnAnswer_data() {
    // close picks how the box is dismissed: true calls close(), false presses Escape.
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("expected");
    const int yesNo = int(QMessageBox::Yes | QMessageBox::No);
    const int yesNoCancel = int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes is expected because the box refuses Escape and the timer then clicks Yes. With Cancel
    // present, Escape closes the box as Cancel.
    QTest::newRow("escape, yes/no") << false << yesNo << int(QMessageBox::Yes);
    QTest::newRow("close, yes/no") << true << yesNo << int(QMessageBox::Yes);
    QTest::newRow("escape, yes/no/cancel") << false << yesNoCancel << int(QMessageBox::Cancel);
}

// A Yes/No question has no way out but its buttons: Escape or closing the box must not count
// as No (for the save question that would drop the changes). With Cancel, Escape is Cancel.
void TestWidgets::yesNoQuestionNeedsAnAnswer() {
    QFETCH(bool, close);
    QFETCH(int, buttons);
    QFETCH(int, expected);
    bool bStayed = false;
    // CPrompt::Show blocks in the dialog's modal loop. This zero-delay timer fires inside that
    // loop, when the box is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(pBox);
        if (close)
            pBox->close();
        else
            QTest::keyClick(pBox, Qt::Key_Escape);
        // A box still visible after Escape or close() refused to go. Clicking Yes then ends the
        // modal loop so Show can return.
        bStayed = pBox->isVisible();
        if (bStayed)
            pBox->button(QMessageBox::Yes)->click();
    });
    const QMessageBox::StandardButton answer =
        CPrompt::Show(nullptr, QStringLiteral("変更を保存しますか？"),
                      QMessageBox::StandardButtons(buttons), QMessageBox::Question);
    QCOMPARE(int(answer), expected);
    // The box stays open only in the two Yes/No rows, where Yes is expected.
    QCOMPARE(bStayed, expected == int(QMessageBox::Yes));
}
