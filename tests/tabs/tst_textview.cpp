/*
 * Tests CTextView's text search, its search-box and find-dialog commands, modified-state
 * reporting, display folding of very long lines, and its edit-command enable rules. Each test
 * builds a fresh view, loads text with SetText, sets a selection through the helpers below, then
 * drives the view by direct calls, key clicks or command IDs. FindInText's result and the
 * selection it leaves behind are the main things checked. Positions count UTF-16 units in the
 * QTextDocument, where each loaded CRLF is a single paragraph separator.
 */
#include "controls/CFindDialog.h"
#include "controls/CommandIds.h"
#include "tabs/CTextView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {

// Anchors the cursor at nStart and moves it to nEnd, so the selection covers both positions in
// either order; equal values give a bare caret.
void Select(CTextView& view, int nStart, int nEnd) {
    QTextCursor cursor(view.document());
    cursor.setPosition(nStart);
    cursor.setPosition(nEnd, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// Returns the selection as (start, end) with start never after end, whichever way it was made.
QPair<int, int> Selection(const CTextView& view) {
    return {view.textCursor().selectionStart(), view.textCursor().selectionEnd()};
}

// A command counts as enabled only if OnUpdate handles the ID and also sets m_bEnabled; an
// unhandled ID reads as disabled.
bool Enabled(CTextView& view, int nID) {
    CCmdUI cmdUI(nID);
    return view.OnUpdate(nID, cmdUI) && cmdUI.m_bEnabled;
}

} // namespace

class TestTextView : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the text, the selection before the search, the search options and the
    // expected match start, or -1 for no match.
    void findInText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("result");

        QTest::newRow("down from 0") << "abcabc" << 0 << 0 << "bc" << true << true << true << 1;
        // Downward search starts past the current selection: with 1–3 selected, the match at 1 is
        // skipped and the next "bc" at 4 is found.
        QTest::newRow("down again") << "abcabc" << 1 << 3 << "bc" << true << true << true << 4;
        QTest::newRow("down wraps") << "abcabc" << 4 << 6 << "bc" << true << true << true << 1;
        QTest::newRow("down, no wrap") << "abcabc" << 4 << 6 << "bc" << true << true << false << -1;
        // Upward search looks before the selection start: from 4–6, the "bc" at 1 is found.
        QTest::newRow("up from 4-6") << "abcabc" << 4 << 6 << "bc" << true << false << true << 1;
        QTest::newRow("up from the end")
            << "abcabc" << 6 << 6 << "bc" << true << false << true << 4;
        QTest::newRow("up at the end, none")
            << "abcabc" << 6 << 6 << "x" << true << false << true << -1;
        // From a caret at 1, the match at 1–3 ends past the caret and does not count, so the
        // search wraps and finds the last one, at 4.
        QTest::newRow("up wraps to the last")
            << "abcabc" << 1 << 1 << "bc" << true << false << true << 4;
        QTest::newRow("up, no wrap") << "abcabc" << 1 << 1 << "bc" << true << false << false << -1;
        QTest::newRow("case ignored") << "xabc" << 0 << 0 << "ABC" << false << true << true << 1;
        QTest::newRow("case kept") << "xabc" << 0 << 0 << "ABC" << true << true << true << -1;
        QTest::newRow("full-width not folded")
            << "ａｂｃ" << 0 << 0 << "ＡＢＣ" << false << true << true << -1;
        // In the document, "ab\r\ncd" is a=0, b=1, separator=2, c=3, so a pattern with U+2029
        // matches across the break at 1, and "cd" is found at 3.
        QTest::newRow("across a line break")
            << "ab\r\ncd" << 0 << 0 << "b\u2029c" << true << true << true << 1;
        QTest::newRow("after a line break")
            << "ab\r\ncd" << 0 << 0 << "cd" << true << true << true << 3;
        QTest::newRow("outside CP932") << "한국어" << 0 << 0 << "글" << true << true << true << -1;
        // An empty pattern finds nothing and leaves the selection alone.
        QTest::newRow("empty pattern") << "abc" << 1 << 2 << "" << true << true << true << -1;
    }
    void findInText() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, pattern);
        QFETCH(bool, matchCase);
        QFETCH(bool, down);
        QFETCH(bool, wrap);
        QFETCH(int, result);
        CTextView view;
        view.SetText(text);
        Select(view, selStart, selEnd);
        QCOMPARE(view.FindInText(pattern, matchCase, down, wrap), result);
        // On a match the selection covers exactly the pattern from the result; on failure it must
        // stay as it was set.
        const QPair<int, int> expected = result >= 0
                                             ? qMakePair(result, result + int(pattern.size()))
                                             : qMakePair(selStart, selEnd);
        QCOMPARE(Selection(view), expected);
    }

    // A search after an edit or an undo sees the text as it is now.
    void searchFollowsEdits() {
        // The first search misses "X" before any edit; typing "x" at the end must be seen by the
        // case-insensitive search, and the undo must remove it again.
        CTextView view;
        view.SetText(QStringLiteral("abc"));
        QCOMPARE(view.FindInText(QStringLiteral("X"), false, true, true), -1);
        view.setFocus();
        view.moveCursor(QTextCursor::End);
        QTest::keyClicks(&view, QStringLiteral("x"));
        Select(view, 0, 0);
        QCOMPARE(view.FindInText(QStringLiteral("X"), false, true, true), 3);
        view.undo();
        Select(view, 0, 0);
        QCOMPARE(view.FindInText(QStringLiteral("X"), false, true, true), -1);
        // The case-sensitive "c" still sits at 2, so the text is back to "abc" after the undo.
        QCOMPARE(view.FindInText(QStringLiteral("c"), true, true, true), 2);
    }

    // F3, Shift+F3 and Ctrl+F3 work with the search box's text.
    void findKeys() {
        CTextView view;
        QLineEdit box;
        // The box is held by pointer, so it must outlive the view's use of it; it is declared
        // before the view and is destroyed after it.
        view.SetSearchBox(&box);
        view.SetText(QStringLiteral("abcabc"));
        box.setText(QStringLiteral("bc"));
        // Find-next is enabled once the box holds text, and it selects the first "bc" after the
        // caret at 0.
        QVERIFY(Enabled(view, ID_EDIT_FIND_NEXT));
        QVERIFY(view.OnCommand(ID_EDIT_FIND_NEXT));
        QCOMPARE(Selection(view), qMakePair(1, 3));
        // Shift+F3 with an empty selection keeps the box's text and searches upward.
        Select(view, 6, 6);
        QVERIFY(view.OnCommand(ID_EDIT_FIND_PREV));
        QCOMPARE(box.text(), QStringLiteral("bc"));
        QCOMPARE(Selection(view), qMakePair(4, 6));
        // Shift+F3 with a selection takes it into the box first.
        Select(view, 3, 4);
        QVERIFY(view.OnCommand(ID_EDIT_FIND_PREV));
        QCOMPARE(box.text(), QStringLiteral("a"));
        QCOMPARE(Selection(view), qMakePair(0, 1));
        // Ctrl+F3 with a selection finds its next occurrence.
        Select(view, 0, 2);
        QVERIFY(view.OnCommand(ID_EDIT_FIND_NEXT_SEL));
        QCOMPARE(box.text(), QStringLiteral("ab"));
        QCOMPARE(Selection(view), qMakePair(3, 5));
        // Ctrl+F3 with an empty selection empties the box and finds nothing.
        Select(view, 2, 2);
        QVERIFY(view.OnCommand(ID_EDIT_FIND_NEXT_SEL));
        QCOMPARE(box.text(), QString());
        QCOMPARE(Selection(view), qMakePair(2, 2));
    }

    // The box's Enter searches in the direction and with the case rule of the last find.
    void searchBoxEnter() {
        // Match case is on by default, so "abc" skips "Abc" at 0 and selects 4–7.
        CTextView view;
        QLineEdit box;
        view.SetSearchBox(&box);
        view.SetText(QStringLiteral("Abc abc"));
        QVERIFY(view.IsMatchCase());
        box.setText(QStringLiteral("abc"));
        view.OnSearchBoxEnter();
        QCOMPARE(Selection(view), qMakePair(4, 7));
        // With an empty box, Enter changes nothing and the last match stays selected.
        box.clear();
        view.OnSearchBoxEnter();
        QCOMPARE(Selection(view), qMakePair(4, 7));
    }

    void findDialog() {
        CTextView view;
        QLineEdit box;
        view.SetSearchBox(&box);
        view.SetText(QStringLiteral("one Two two"));
        box.setText(QStringLiteral("two"));
        // The dialog takes its find string from the search box and its options from the view's
        // current match-case and direction settings.
        view.OpenFindDialog();
        QPointer<CFindDialog> pDialog = view.GetFindDialog();
        QVERIFY(pDialog);
        view.OpenFindDialog(); // one at a time
        QCOMPARE(view.GetFindDialog(), pDialog.data());
        QCOMPARE(pDialog->GetFindString(), QStringLiteral("two"));
        QVERIFY(pDialog->MatchCase());
        QVERIFY(pDialog->SearchDown());
        // The only check box is match case.
        QCOMPARE(pDialog->findChildren<QCheckBox*>().size(), 1); // no whole-word option
        // Case-sensitive "two" skips "Two" at 4 and selects 8–11.
        pDialog->FindNext();
        QCOMPARE(Selection(view), qMakePair(8, 11));
        // Case off and upward: the next find goes to "Two"; the box follows the dialog.
        pDialog->SetMatchCase(false);
        pDialog->SetSearchDown(false);
        pDialog->findChild<QLineEdit*>()->setText(QStringLiteral("TWO"));
        // Searching upward without case from 8 finds "Two" at 4; the view then takes over the
        // dialog's string and options.
        pDialog->FindNext();
        QCOMPARE(Selection(view), qMakePair(4, 7));
        QCOMPARE(box.text(), QStringLiteral("TWO"));
        QVERIFY(!view.IsMatchCase());
        QVERIFY(!view.IsSearchDown());
        pDialog->close();
        // The QPointer turns null only once the dialog is destroyed, so the check retries while
        // events are processed, and the view must then drop its own reference.
        QTRY_VERIFY(!pDialog);
        QVERIFY(!view.GetFindDialog());
        // A new dialog starts from the last settings.
        view.OpenFindDialog();
        QVERIFY(view.GetFindDialog());
        QVERIFY(!view.GetFindDialog()->MatchCase());
        QVERIFY(!view.GetFindDialog()->SearchDown());
    }

    // The text counts as modified exactly while it differs from what was loaded or saved: an
    // edit typed back or undone reports the saved text again.
    void modifiedTracking() {
        // The spy's first argument is the new modified state; SetText must not emit.
        CTextView view;
        QSignalSpy spy(&view, &CTextView::textModified);
        view.SetText(QStringLiteral("abc\r\ndef"));
        QCOMPARE(spy.size(), 0);
        view.setFocus();
        Select(view, 2, 2);
        // A character deleted and typed again.
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(spy.last().at(0).toBool(), true);
        QTest::keyClicks(&view, QStringLiteral("b"));
        // Typing "b" back restores the loaded text; GetText gives LF line breaks, and the state
        // turns unmodified again.
        QCOMPARE(view.GetText(), QStringLiteral("abc\ndef"));
        QCOMPARE(spy.last().at(0).toBool(), false);
        view.SetUnmodified();
        spy.clear();
        // After SetUnmodified, the first keystroke emits once (true), and its undo emits once more
        // (false), making two in all.
        QTest::keyClicks(&view, QStringLiteral("x"));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.last().at(0).toBool(), true);
        view.undo();
        QCOMPARE(view.GetText(), QStringLiteral("abc\ndef"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.last().at(0).toBool(), false);
        // Loading another text is no edit.
        view.SetText(QStringLiteral("new"));
        QCOMPARE(spy.size(), 2);
    }

    // A line too long to lay out at once is folded for display only: the text, the find, the
    // selection's text and the copy are the text's own, across the display breaks.
    void longLineIsFoldedForDisplay_data() {
        // Offsets add 2 for "頭" and the one separator before the long line; w is the fold width.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("result");
        const int w = int(CTextView::kFoldWidth);
        // The long line starts at 2: "頭" and one line break before it.
        QTest::newRow("across a fold") << "XY" << true << 2 + w - 1;
        QTest::newRow("across a fold, up") << "XY" << false << 2 + w - 1;
        QTest::newRow("right after a fold") << "Z" << true << 2 + 2 * w;
        QTest::newRow("up to a fold") << "W" << true << 2 + 3 * w - 1;
        // The surrogate pair starts at 4w−1, so a fold at 4w would fall between its two halves;
        // the find and the selected text must still give the whole character.
        QTest::newRow("surrogate pair at a fold") << "\U0001F600" << true << 2 + 4 * w - 1;
        // "末尾" starts after the 50000-character line and its separator, at 2+50000+1.
        QTest::newRow("after the long line") << "末尾" << true << 2 + 50000 + 1;
        // Searching upward with no wrap, the last "a" of the long line at 2+49999 is followed by
        // the separator and "末".
        QTest::newRow("line break after it") << "a\u2029末" << false << 2 + 50000 - 1;
    }
    void longLineIsFoldedForDisplay() {
        QFETCH(QString, pattern);
        QFETCH(bool, down);
        QFETCH(int, result);
        const int w = int(CTextView::kFoldWidth);
        // Each marker is placed to straddle, follow or end at a multiple of w, assuming folds fall
        // every w characters.
        QString strLine(50000, u'a');
        strLine.replace(w - 1, 2, QStringLiteral("XY"));
        strLine[2 * w] = u'Z';
        strLine[3 * w - 1] = u'W';
        strLine.replace(4 * w - 1, 2, QStringLiteral("\U0001F600"));
        const QString strText = QStringLiteral("頭\r\n") + strLine + QStringLiteral("\r\n末尾");
        CTextView view;
        view.SetText(strText);
        // Folding adds display blocks beyond the real line count and makes the view read-only, but
        // GetText still returns the loaded text with only CRLF changed to LF.
        QVERIFY(view.IsFolded());
        QVERIFY(view.document()->blockCount() > 50000 / w);
        QVERIFY(view.isReadOnly());
        QCOMPARE(view.GetText(), QString(strText).replace(QStringLiteral("\r\n"), "\n"));
        // A downward search starts at 0, an upward one at the last position; characterCount
        // includes the document's final separator, hence the −1.
        Select(view, down ? 0 : view.document()->characterCount() - 1,
               down ? 0 : view.document()->characterCount() - 1);
        QCOMPARE(view.FindInText(pattern, true, down, false), result);
        QCOMPARE(view.GetSelectedText(), pattern);
        QVERIFY(view.OnCommand(ID_EDIT_COPY));
        // The copy gives the pattern with its paragraph separator turned into "\n".
        QCOMPARE(QApplication::clipboard()->text(), QString(pattern).replace(u'\u2029', u'\n'));
        // The next find goes on from there.
        QCOMPARE(view.FindInText(pattern, true, down, true), result);
    }

    // What comes back is what was loaded: only line breaks are normalised.
    void textKeepsCharacters() {
        CTextView view;
        // NBSP, U+2028 and the tab must come back as loaded; only CRLF becomes LF.
        const QString strText = QStringLiteral("a\u00A0b\u2028c\td\r\ne");
        view.SetText(strText);
        QCOMPARE(view.GetText(), QStringLiteral("a\u00A0b\u2028c\td\ne"));
    }

    void editRulesAndContextMenu() {
        CTextView view;
        // Select-all needs text, and a fresh SetText leaves nothing to undo.
        view.SetText(QString());
        QVERIFY(!Enabled(view, ID_EDIT_SELECT_ALL));
        view.SetText(QStringLiteral("hello world"));
        QVERIFY(Enabled(view, ID_EDIT_SELECT_ALL));
        QVERIFY(!Enabled(view, ID_EDIT_UNDO));
        // With no selection, every selection command is disabled.
        for (int nID : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_TEXT_COPY_CLIPBOARD})
            QVERIFY2(!Enabled(view, nID), qPrintable(QString::number(nID)));
        // The context menu holds one action, the clipboard copy, which follows the same enable
        // rule.
        std::unique_ptr<QMenu> pMenu = view.BuildContextMenu();
        QCOMPARE(pMenu->actions().size(), 1);
        QCOMPARE(pMenu->actions().first()->text(), QStringLiteral("クリップボードにコピー"));
        QVERIFY(!pMenu->actions().first()->isEnabled());

        // Positions 6–11 select "world" in "hello world".
        Select(view, 6, 11);
        for (int nID : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_TEXT_COPY_CLIPBOARD})
            QVERIFY2(Enabled(view, nID), qPrintable(QString::number(nID)));
        pMenu = view.BuildContextMenu();
        QVERIFY(pMenu->actions().first()->isEnabled());
        QApplication::clipboard()->clear();
        pMenu->actions().first()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("world"));
        QVERIFY(Enabled(view, ID_EDIT_PASTE));

        // Clear deletes just the selection, and it can be undone and then redone.
        QVERIFY(view.OnCommand(ID_EDIT_CLEAR));
        QCOMPARE(view.GetText(), QStringLiteral("hello "));
        QVERIFY(Enabled(view, ID_EDIT_UNDO));
        QVERIFY(view.OnCommand(ID_EDIT_UNDO));
        QCOMPARE(view.GetText(), QStringLiteral("hello world"));
        QVERIFY(Enabled(view, ID_EDIT_REDO));
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need, then runs every
// private slot as a test.
QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
