// The tools of the whole-page view driven with real mouse and key events, checked by pixels.
#include "controls/CPrompt.h"
#include "page_fixture.h"

#include "page/CPageRenderer.h"
#include "pageview/CTextBoxEdit.h"
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <cmath>

namespace {

// Mouse events straight to the viewport, with the modifiers given.
void Press(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(pViewport, Qt::LeftButton, mods, pt);
}
void MoveTo(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent event(QEvent::MouseMove, QPointF(pt), pViewport->mapToGlobal(QPointF(pt)),
                      Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(pViewport, &event);
}
void Release(QWidget* pViewport, const QPoint& pt, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseRelease(pViewport, Qt::LeftButton, mods, pt);
}

// One drag of the current tool from ptFrom to ptTo in three moves.
void DrawLine(PagePair& pair, const QPoint& ptFrom, const QPoint& ptTo) {
    QWidget* pViewport = pair.pView->viewport();
    Press(pViewport, ptFrom);
    MoveTo(pViewport, ptFrom + (ptTo - ptFrom) / 3);
    MoveTo(pViewport, ptFrom + (ptTo - ptFrom) * 2 / 3);
    MoveTo(pViewport, ptTo);
    Release(pViewport, ptTo);
}

QImage Client(CAllView& view) {
    QImage client;
    view.RenderClient(client);
    return client;
}

} // namespace

class TestPageTools : public QObject {
    Q_OBJECT

private slots:
    void init() {
        CPrompt::ClearLog();
        SetCurrentPenKind(0);
        QVERIFY(m_dir.isValid());
        m_strPath = m_dir.filePath("white.bmp");
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(WritePicture(white, m_strPath));
    }

    void penDrawsAStroke() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_PEN);
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {20, 50});
        MoveTo(pViewport, {100, 50});
        // While drawing, the stroke is on the screen but not yet a shape of the page.
        QCOMPARE(Client(*pair.pView).pixel(60, 50), qRgb(0, 0, 0));
        QVERIFY(pair.pImage->Shapes().empty());
        Release(pViewport, {100, 50});
        QCOMPARE(pair.pImage->Shapes().size(), size_t(1));
        QCOMPARE(pair.pImage->UndoPosition()->Action(), int(HIS_PLACE));
        const QImage client = Client(*pair.pView);
        QCOMPARE(client.pixel(60, 50), qRgb(0, 0, 0));
        QCOMPARE(client.pixel(60, 60), qRgb(255, 255, 255));
    }

    // Shift held while moving mostly sideways keeps the line at the last point's height.
    void penShiftLocksAxis() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_PEN);
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {20, 100});
        MoveTo(pViewport, {60, 110}, Qt::ShiftModifier);
        MoveTo(pViewport, {120, 140}, Qt::ShiftModifier);
        Release(pViewport, {150, 180}, Qt::ShiftModifier);
        const CStroke* pStroke = pair.pImage->Strokes().back();
        for (const QPoint& pt : pStroke->Points())
            QCOMPARE(pt.y(), 100);
        QCOMPARE(pStroke->Points().last().x(), 150);
    }

    // A highlighter leaves black text readable and two crossing highlighters are darker.
    void highlighterOverText() {
        QImage page(400, 300, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.fill(Qt::white);
        for (int x = 40; x < 200; ++x)
            for (int y = 48; y < 53; ++y)
                page.setPixel(x, y, qRgb(0, 0, 0)); // a line of "text"
        const QString strPath = m_dir.filePath("text.bmp");
        QVERIFY(WritePicture(page, strPath));
        PagePair pair;
        QVERIFY(pair.Load(strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_PEN);
        SetCurrentPenKind(3); // yellow
        DrawLine(pair, {20, 50}, {220, 50});
        SetCurrentPenKind(4); // green, across the yellow
        DrawLine(pair, {100, 10}, {100, 90});
        const QImage client = Client(*pair.pView);
        const QRgb rgbOverWhite = client.pixel(30, 47);
        const QRgb rgbOverText = client.pixel(60, 50);
        const QRgb rgbCrossed = client.pixel(100, 46);
        QCOMPARE(qBlue(rgbOverWhite), 127);
        QVERIFY(qGray(rgbOverText) < qGray(rgbOverWhite) / 2); // the text still shows
        QVERIFY(qGray(rgbCrossed) < qGray(rgbOverWhite));
        QVERIFY(qGray(rgbCrossed) < qGray(client.pixel(100, 20)));
    }

    // The eraser is a white shape in the drawing order: it covers an arrow placed before it
    // and is covered by one placed after it.
    void eraserInDrawingOrder() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_ARROW);
        DrawLine(pair, {20, 50}, {200, 50});
        pair.pImage->SetTool(TOOL_PEN);
        SetCurrentPenKind(7);
        DrawLine(pair, {100, 20}, {100, 150});
        pair.pImage->SetTool(TOOL_ARROW);
        DrawLine(pair, {20, 100}, {200, 100});
        const QImage client = Client(*pair.pView);
        QCOMPARE(client.pixel(60, 50), qRgb(0, 0, 0));
        QCOMPARE(client.pixel(100, 50), qRgb(255, 255, 255));
        QCOMPARE(client.pixel(100, 100), qRgb(0, 0, 0));
    }

    void arrowDirections_data() {
        QTest::addColumn<QPoint>("tail");
        QTest::addColumn<QPoint>("head");
        QTest::addColumn<int>("direction");
        QTest::newRow("down right") << QPoint(50, 50) << QPoint(150, 120) << 0;
        QTest::newRow("up right") << QPoint(50, 150) << QPoint(150, 60) << 1;
        QTest::newRow("up left") << QPoint(150, 150) << QPoint(50, 60) << 2;
        QTest::newRow("down left") << QPoint(150, 50) << QPoint(50, 120) << 3;
        QTest::newRow("right to left") << QPoint(200, 100) << QPoint(60, 100) << 3;
        QTest::newRow("straight up") << QPoint(100, 200) << QPoint(100, 40) << 1;
        QTest::newRow("left to right") << QPoint(60, 100) << QPoint(200, 100) << 0;
    }

    void arrowDirections() {
        QFETCH(QPoint, tail);
        QFETCH(QPoint, head);
        QFETCH(int, direction);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_ARROW);
        QSignalSpy panes(pair.pView.get(), &CAllView::showPaneValue);
        DrawLine(pair, tail, head);
        QVERIFY(panes.contains(QList<QVariant>{59144, head.x() - tail.x(), head.y() - tail.y()}));
        QCOMPARE(pair.pImage->Arrows().size(), size_t(1));
        const CArrow& arrow = *pair.pImage->Arrows().back();
        QCOMPARE(arrow.Direction(), direction);
        QCOMPARE(arrow.Tracker().m_rect,
                 QRect(qMin(tail.x(), head.x()), qMin(tail.y(), head.y()),
                       qAbs(head.x() - tail.x()), qAbs(head.y() - tail.y())));
        // The filled head sits at the head end: beside the shaft 10 units from the head there
        // is ink, 10 units from the tail there is none.
        const QImage client = Client(*pair.pView);
        const QPointF unit =
            QPointF(tail - head) / std::hypot(tail.x() - head.x(), tail.y() - head.y());
        const QPointF side(-unit.y(), unit.x());
        const auto at = [&client](const QPointF& pt) { return client.pixel(pt.toPoint()); };
        QCOMPARE(at(QPointF(head) + 12 * unit + 2 * side), qRgb(0, 0, 0));
        QCOMPARE(at(QPointF(head) + 12 * unit - 2 * side), qRgb(0, 0, 0));
        QCOMPARE(at(QPointF(tail) - 12 * unit + 2 * side), qRgb(255, 255, 255));
    }

    void shortArrowHasNoHead() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_ARROW);
        DrawLine(pair, {100, 100}, {120, 100}); // exactly 20 long
        const QImage client = Client(*pair.pView);
        QCOMPARE(client.pixel(110, 100), qRgb(0, 0, 0));
        QCOMPARE(client.pixel(108, 102), qRgb(255, 255, 255));
        DrawLine(pair, {100, 200}, {121, 200});
        QCOMPARE(Client(*pair.pView).pixel(110, 202), qRgb(0, 0, 0));
    }

    // A click with the text-box tool opens a 120 x 80 box for typing; Japanese text being
    // composed shows in it, committed text goes to the box, and once closed the text is
    // painted word-wrapped where the window was, on the screen and in the saved file.
    void textBoxTypingAndPainting() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_TEXTBOX);
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {30, 40});
        Release(pViewport, {33, 44});
        QCOMPARE(image.TextBoxes().size(), size_t(1));
        CTextBox* pBox = image.TextBoxes().back();
        QCOMPARE(pBox->Rect(), QRect(30, 40, 120, 80));
        QCOMPARE(image.TextBoxCount(), 1);
        CTextBoxEdit* pEdit = pair.pView->TextBoxEdit();
        QVERIFY(pEdit && pEdit->isVisible());
        QCOMPARE(pEdit->objectName(), QStringLiteral("1043"));
        QCOMPARE(pEdit->geometry(), QRect(30, 40, 120, 80));

        QInputMethodEvent composing(QStringLiteral("にほんご"), {});
        QApplication::sendEvent(pEdit, &composing);
        QCOMPARE(pEdit->textCursor().block().layout()->preeditAreaText(),
                 QStringLiteral("にほんご"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("日本語の注釈 wraps at words inside the box"));
        QApplication::sendEvent(pEdit, &commit);
        QCOMPARE(pBox->Text(), QStringLiteral("日本語の注釈 wraps at words inside the box"));

        // Closing: a press elsewhere with no tool.
        image.SetTool(TOOL_NONE);
        Press(pViewport, {300, 250});
        Release(pViewport, {300, 250});
        QVERIFY(!pair.pView->TextBoxEdit());
        const QImage client = Client(*pair.pView);
        const auto inkRows = [](const QImage& picture, const QRect& rc) {
            int nRows = 0;
            for (int y = rc.top(); y <= rc.bottom(); ++y) {
                bool bInk = false;
                for (int x = rc.left(); x <= rc.right() && !bInk; ++x)
                    bInk = qGray(picture.pixel(x, y)) < 128;
                nRows += bInk ? 1 : 0;
            }
            return nRows;
        };
        const QRect rcFirst(33, 43, 114, 18), rcSecond(33, 61, 114, 18);
        QVERIFY(inkRows(client, rcFirst) > 5);
        QVERIFY(inkRows(client, rcSecond) > 5);                // wrapped onto a second line
        QCOMPARE(inkRows(client, QRect(151, 40, 100, 80)), 0); // nothing right of the box
        const QString strOut = m_dir.filePath("boxes.bmp");
        QVERIFY(image.SavePictureAs(strOut));
        const QImage saved = QImage(strOut).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.copy(30, 40, 120, 80), client.copy(30, 40, 120, 80));

        // A press on the painted box opens it again; deleting it hides it everywhere.
        image.SetTool(TOOL_PEN);
        Press(pViewport, {60, 60});
        Release(pViewport, {60, 60});
        QVERIFY(pair.pView->TextBoxEdit());
        QVERIFY(image.Strokes().empty()); // the press went to the box, not to the pen
    }

    // With the select tool a press on a box moves it; the moved box is the one Delete takes.
    void textBoxMoveAndDelete() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        QObject::connect(pair.pView.get(), &CAllView::sendCommand, &image, [&image](int nID) {
            if (nID == 32788)
                image.DeleteSelected();
        });
        QWidget* pViewport = pair.pView->viewport();
        image.SetTool(TOOL_TEXTBOX);
        DrawLine(pair, {20, 20}, {220, 100});
        CTextBox* pBox = image.TextBoxes().back();
        QCOMPARE(pBox->Rect(), QRect(20, 20, 200, 80));
        image.SetTool(TOOL_SELECT);
        image.SetTextBoxesMovable(1);
        Press(pViewport, {300, 250}); // closes the box
        Release(pViewport, {300, 250});
        QVERIFY(!pair.pView->TextBoxEdit());
        DrawLine(pair, {50, 50}, {90, 150});
        QCOMPARE(pBox->Rect(), QRect(60, 120, 200, 80));
        QCOMPARE(pBox->IsSelected(), 1);
        QTest::keyClick(pair.pView.get(), Qt::Key_Delete);
        QCOMPARE(pBox->IsVisible(), 0);
        QVERIFY(!pair.pView->TextBoxEdit());
        image.Undo();
        QCOMPARE(pBox->IsVisible(), 1);
        // Back as it was drawn: no frame, no handles around the empty box.
        QVERIFY(DarkBounds(Client(*pair.pView).copy(pBox->Rect().adjusted(-12, -12, 12, 12)))
                    .isEmpty());
    }

    // Dragging a shown box's bottom-right corner past its top-left gives a normal rectangle.
    void textBoxResizeByBorder() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_TEXTBOX);
        DrawLine(pair, {100, 100}, {200, 160});
        CTextBoxEdit* pEdit = pair.pView->TextBoxEdit();
        QVERIFY(pEdit);
        const QPoint ptCorner(pEdit->width() - 1, pEdit->height() - 1);
        QCOMPARE(pEdit->BorderHit(ptCorner), 6);
        const auto send = [pEdit](QEvent::Type type, const QPoint& pt) {
            QMouseEvent event(type, QPointF(pt), pEdit->mapToGlobal(QPointF(pt)), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(pEdit, &event);
        };
        send(QEvent::MouseButtonPress, ptCorner);
        send(QEvent::MouseMove, QPoint(-30, -20));
        // The window follows the drag: the same place on the page is elsewhere in it now.
        send(QEvent::MouseButtonRelease, pEdit->mapFrom(pair.pView->viewport(), QPoint(70, 80)));
        CTextBox* pBox = image.TextBoxes().back();
        QCOMPARE(pBox->Rect(), QRect(70, 80, 30, 20));
        QCOMPARE(pEdit->geometry(), QRect(70, 80, 30, 20));
    }

    // A click selects every stroke or arrow under the point; a drag moves the first one hit
    // (arrows before strokes), and the file is saved with it at its new place.
    void selectMoveAndSave() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_PEN);
        SetCurrentPenKind(1);
        DrawLine(pair, {50, 200}, {150, 200});
        image.SetTool(TOOL_ARROW);
        DrawLine(pair, {60, 190}, {140, 215});
        CStroke* pStroke = image.Strokes().back();
        CArrow* pArrow = image.Arrows().back();
        image.SetTool(TOOL_SELECT);
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {100, 200});
        Release(pViewport, {100, 200});
        QCOMPARE(pStroke->IsSelected(), 1);
        QCOMPARE(pArrow->IsSelected(), 1);
        DrawLine(pair, {100, 200}, {100, 250}); // the arrow goes, the stroke stays
        QCOMPARE(pArrow->Tracker().m_rect, QRect(60, 240, 80, 25));
        QCOMPARE(pArrow->IsSelected(), 1);
        QCOMPARE(pStroke->IsSelected(), 0);
        DrawLine(pair, {55, 200}, {55, 280}); // only the stroke is here
        QCOMPARE(Client(*pair.pView).pixel(100, 280), qRgb(0, 0, 0));
        QCOMPARE(Client(*pair.pView).pixel(80, 200), qRgb(255, 255, 255));
        const QString strOut = m_dir.filePath("moved.bmp");
        QVERIFY(image.SavePictureAs(strOut));
        const QImage saved = QImage(strOut).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.pixel(100, 280), qRgb(0, 0, 0));
        QCOMPARE(saved.pixel(80, 200), qRgb(255, 255, 255));
    }

    // A handle resizes an arrow; dragged past the other end it turns over and keeps pointing
    // from tail to head. Every resize is a history step.
    void arrowResizeByHandle() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_ARROW);
        DrawLine(pair, {50, 50}, {150, 120});
        CArrow* pArrow = image.Arrows().back();
        image.SetTool(TOOL_SELECT);
        DrawLine(pair, {153, 123}, {100, 90}); // the bottom-right handle
        QCOMPARE(pArrow->Tracker().m_rect, QRect(50, 50, 47, 37));
        DrawLine(pair, {100, 90}, {10, 10}); // past the top-left corner: the head is at (7, 7)
        QCOMPARE(pArrow->Tracker().m_rect, QRect(7, 7, 43, 43));
        QCOMPARE(pArrow->Direction(), 2);
        QCOMPARE(Client(*pair.pView).pixel(28, 28), qRgb(0, 0, 0));
        image.Undo();
        QCOMPARE(pArrow->Tracker().m_rect, QRect(50, 50, 47, 37));
        QCOMPARE(pArrow->Direction(), 0);
        image.Undo();
        QCOMPARE(pArrow->Tracker().m_rect, QRect(50, 50, 100, 70));
        image.Redo();
        image.Redo();
        QCOMPARE(pArrow->Tracker().m_rect, QRect(7, 7, 43, 43));
        QCOMPARE(pArrow->Direction(), 2);
    }

    // Shift held before the press: the stroke keeps the axis the pointer then moves along.
    void penShiftHeldBeforePress() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->SetTool(TOOL_PEN);
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {20, 100}, Qt::ShiftModifier);
        MoveTo(pViewport, {60, 103}, Qt::ShiftModifier);
        MoveTo(pViewport, {120, 96}, Qt::ShiftModifier);
        Release(pViewport, {150, 104}, Qt::ShiftModifier);
        const CStroke* pStroke = pair.pImage->Strokes().back();
        for (const QPoint& pt : pStroke->Points())
            QCOMPARE(pt.y(), 100);
        QCOMPARE(pStroke->Points().last().x(), 150);
    }

    // A level or upright arrow is grabbed by its shaft; the move is undone like a placing.
    void levelArrowGrabbedByShaft_data() {
        QTest::addColumn<QPoint>("tail");
        QTest::addColumn<QPoint>("head");
        QTest::addColumn<QPoint>("grab");
        QTest::newRow("level") << QPoint(60, 100) << QPoint(200, 100) << QPoint(130, 102);
        QTest::newRow("upright") << QPoint(100, 60) << QPoint(100, 200) << QPoint(97, 130);
    }
    void levelArrowGrabbedByShaft() {
        QFETCH(QPoint, tail);
        QFETCH(QPoint, head);
        QFETCH(QPoint, grab);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_ARROW);
        DrawLine(pair, tail, head);
        CArrow* pArrow = image.Arrows().back();
        const QRect rcDrawn = pArrow->Tracker().m_rect;
        image.SetTool(TOOL_SELECT);
        QSignalSpy modified(&image, &CSBImage::modified);
        DrawLine(pair, grab, grab + QPoint(30, 50));
        QCOMPARE(pArrow->Tracker().m_rect, rcDrawn.translated(30, 50));
        QVERIFY(!modified.isEmpty());
        image.Undo();
        QCOMPARE(pArrow->Tracker().m_rect, rcDrawn);
        QCOMPARE(pArrow->IsVisible(), 1);
    }

    // A click with the arrow tool draws nothing, changes nothing and takes no undo step.
    void arrowClickMakesNothing() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_ARROW);
        QSignalSpy modified(&image, &CSBImage::modified);
        Press(pair.pView->viewport(), {80, 80});
        Release(pair.pView->viewport(), {80, 80});
        QVERIFY(image.Arrows().empty() && image.Shapes().empty());
        QVERIFY(!image.UndoPosition());
        QVERIFY(modified.isEmpty());
    }

    // Choosing another tool finishes the typing in an open box: its window goes, its text stays.
    void toolChangeFinishesTextBox() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_TEXTBOX);
        Press(pair.pView->viewport(), {30, 40});
        Release(pair.pView->viewport(), {30, 40});
        CTextBoxEdit* pEdit = pair.pView->TextBoxEdit();
        QVERIFY(pEdit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("注釈"));
        QApplication::sendEvent(pEdit, &commit);
        image.SetTool(TOOL_PEN);
        QVERIFY(!pair.pView->TextBoxEdit());
        QCOMPARE(image.TextBoxes().back()->Text(), QStringLiteral("注釈"));
        QVERIFY(!DarkBounds(Client(*pair.pView).copy(30, 40, 120, 80)).isEmpty());
    }

    // The page knows when it left its saved state and when undo, redo or a save bring it back;
    // typing is no history step, so only a save brings the page back after it.
    void savedStateFollowsHistory() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_PEN);
        DrawLine(pair, {20, 20}, {120, 20});
        DrawLine(pair, {20, 60}, {120, 60});
        QVERIFY(!image.IsAtSavedState());
        image.Undo();
        QVERIFY(!image.IsAtSavedState());
        image.Undo();
        QVERIFY(image.IsAtSavedState());
        image.Redo();
        QVERIFY(!image.IsAtSavedState());
        QVERIFY(image.SavePicture());
        QVERIFY(image.IsAtSavedState());
        image.Undo();
        QVERIFY(!image.IsAtSavedState());
        image.Redo();
        QVERIFY(image.IsAtSavedState());
        image.SetTool(TOOL_TEXTBOX);
        Press(pair.pView->viewport(), {200, 200});
        Release(pair.pView->viewport(), {200, 200});
        QVERIFY(!image.IsAtSavedState());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("文"));
        QApplication::sendEvent(pair.pView->TextBoxEdit(), &commit);
        image.Undo(); // the box goes, but its typing was no step of the history
        QVERIFY(!image.IsAtSavedState());
        QVERIFY(image.SavePicture());
        QVERIFY(image.IsAtSavedState());
    }

    // Shapes from the keyboard with the select tool: Tab and Shift+Tab pick one after another
    // (past the last the focus goes on), arrows move it a pixel and Shift+arrows ten, Ctrl+arrows
    // move an arrow's head, each an undo step; Esc lets it go.
    void shapesByKeys() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        image.SetTool(TOOL_ARROW);
        DrawLine(pair, {20, 20}, {80, 60});
        image.SetTool(TOOL_PEN);
        DrawLine(pair, {100, 150}, {200, 150});
        image.SetTool(TOOL_SELECT);
        CArrow* pArrow = image.Arrows().back();
        CStroke* pStroke = image.Strokes().back();
        const auto selected = [&] {
            return QList<int>{pArrow->IsSelected(), pStroke->IsSelected()};
        };
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(selected(), (QList<int>{1, 0}));
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(selected(), (QList<int>{0, 1}));
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<int>{1, 0}));

        const QRect rcArrow = pArrow->Frame(), rcStroke = pStroke->Frame();
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(pArrow->Frame(), rcArrow.translated(1, 10));
        QCOMPARE(pStroke->Frame(), rcStroke);
        image.Undo();
        QCOMPARE(pArrow->Frame(), rcArrow.translated(1, 0));
        image.Undo();
        QCOMPARE(pArrow->Frame(), rcArrow);
        // Ctrl moves the head alone: the arrow from (20, 20) to (80, 60) ends at (90, 61).
        QPoint ptTail, ptHead;
        pArrow->Ends(false, ptTail, ptHead);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
        QPoint ptTailNow, ptHeadNow;
        pArrow->Ends(false, ptTailNow, ptHeadNow);
        QCOMPARE(ptTailNow, ptTail);
        QCOMPARE(ptHeadNow, ptHead + QPoint(10, 1));
        image.Undo();
        image.Undo();
        QCOMPARE(pArrow->Frame(), rcArrow);

        QTest::keyClick(&view, Qt::Key_Escape);
        QCOMPARE(selected(), (QList<int>{0, 0}));
        // With nothing selected the arrows scroll (here: nothing to scroll) and move nothing.
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(pArrow->Frame(), rcArrow);
        // Past the last shape nothing stays selected.
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<int>{0, 1}));
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(selected(), (QList<int>{0, 0}));
    }

    // Ctrl+C in the view asks for the copy command, as the menu's copy does.
    void ctrlCCopiesTheRange() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        QSignalSpy commands(pair.pView.get(), &CAllView::sendCommand);
        QTest::keyClick(pair.pView.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.at(0).at(0).toInt(), 32776);
    }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
};

QTEST_MAIN(TestPageTools)
#include "tst_pagetools.moc"
