// Range selection (lift, move, erase, copy), the cut-out mode and the edit history, driven
// through the view's mouse and keys where a user would, and checked by the picture's pixels.
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "page/CEraseItem.h"
#include "page/CPageRenderer.h"
#include "page_fixture.h"
#include "pageview/tools/CCutoutTool.h"
#include "pageview/tools/CRangeTool.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// Whether every pixel of rc in the picture is white.
bool AllWhite(const QImage& picture, const QRect& rc) {
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        for (int x = rc.left(); x <= rc.right(); ++x)
            if (picture.pixel(x, y) != kWhite)
                return false;
    return true;
}

// Whether rc of the picture holds exactly the pixels of rcFrom of the original.
bool SamePixels(const QImage& picture, const QRect& rc, const QImage& original,
                const QPoint& ptFrom) {
    return picture.copy(rc) == original.copy(QRect(ptFrom, rc.size()));
}

CStroke* PlaceStroke(CSBImage& image, const QPoint& ptFrom, const QPoint& ptTo) {
    CStroke* pStroke = image.NewStroke(GetCurrentPenKind());
    pStroke->AddPoint(ptFrom.x(), ptFrom.y());
    pStroke->AddPoint(ptTo.x(), ptTo.y());
    pStroke->Finish();
    image.PlaceShape(pStroke);
    return pStroke;
}

// Erases a logical rectangle with the range tool's Delete.
void EraseLogical(CSBImage& image, const QRect& rc) {
    image.SetTool(TOOL_RANGE);
    image.SetAnnotate(1);
    image.SetSelectionRect(rc);
    image.EraseRange();
}

} // namespace

class TestPageRange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
        m_original = MakePatternPicture(600, 400);
        m_strPath = m_dir.filePath("pattern.bmp");
        QVERIFY(WritePicture(m_original, m_strPath));
    }
    void init() {
        CPrompt::ClearLog();
        SetCurrentPenKind(0);
    }
    void cleanup() { CSBImage::SetKeptLimit(m_nDefaultLimit); }

    // Placing A and B, undoing B and placing C keeps B in the history: undo and redo pass over
    // it like any entry. The same for shapes and for range erases.
    void historyKeepsUndoneEntries_data() {
        QTest::addColumn<bool>("erases");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("shown"); // A, B, C: 1 shown / erased, 0 not
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("canRedo");
        for (const bool bErases : {false, true}) {
            const char* pszKind = bErases ? "erases" : "shapes";
            const auto row = [pszKind, bErases](const char* pszSteps, const char* pszShown,
                                                bool bUndo, bool bRedo) {
                QTest::addRow("%s: %s", pszKind, *pszSteps ? pszSteps : "-")
                    << bErases << QString::fromLatin1(pszSteps) << QString::fromLatin1(pszShown)
                    << bUndo << bRedo;
            };
            row("", "101", true, false);
            row("U", "100", true, true);
            row("UU", "100", true, true); // B again: no visible change
            row("UUU", "000", false, true);
            row("UUR", "110", true, true); // a redo after the second undo shows B
            row("UUUU", "000", false, true);
            row("UUURRR", "111", true, false);
            row("UUURRRR", "111", true, false);
        }
    }
    void historyKeepsUndoneEntries() {
        QFETCH(bool, erases);
        QFETCH(QString, steps);
        QFETCH(QString, shown);
        QFETCH(bool, canUndo);
        QFETCH(bool, canRedo);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        const QRect rcs[3] = {QRect(0, 0, 20, 20), QRect(40, 0, 20, 20), QRect(80, 0, 20, 20)};
        CStroke* pShapes[3] = {};
        const auto add = [&](int i) {
            if (erases)
                EraseLogical(image, rcs[i]);
            else
                pShapes[i] = PlaceStroke(image, rcs[i].topLeft(), rcs[i].bottomRight());
        };
        add(0);
        add(1);
        image.Undo();
        add(2);
        QCOMPARE(image.History().size(), size_t(3));
        for (const QChar c : steps) {
            if (c == QLatin1Char('U'))
                image.Undo();
            else
                image.Redo();
        }
        QString strShown;
        for (int i = 0; i < 3; ++i) {
            const bool bShown =
                erases ? AllWhite(*image.Display(), rcs[i]) : pShapes[i]->IsVisible() != 0;
            if (erases && !bShown)
                QVERIFY(SamePixels(*image.Display(), rcs[i], m_original, rcs[i].topLeft()));
            strShown += bShown ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(strShown, shown);
        QCOMPARE(image.UndoPosition() != nullptr, canUndo);
        QCOMPARE(image.RedoPosition() != nullptr, canRedo);
    }

    // Each of the four actions is undone to the page before it and redone to the page after it,
    // marking the picture modified each time.
    void undoRedoEachAction_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("place a stroke") << int(HIS_PLACE);
        QTest::newRow("delete an arrow") << int(HIS_DELETE);
        QTest::newRow("cut out") << int(HIS_CUTOUT);
        QTest::newRow("erase a range") << int(HIS_ERASE);
    }
    void undoRedoEachAction() {
        QFETCH(int, action);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        CArrow* pArrow = image.NewArrow();
        pArrow->SetFrame(QRect(100, 100, 80, 40));
        pArrow->Normalize();
        image.PlaceShape(pArrow);
        const QImage before = CPageRenderer::RenderPage(image);
        const size_t nHistory = image.History().size();
        switch (action) {
        case HIS_PLACE:
            PlaceStroke(image, {10, 10}, {200, 10});
            break;
        case HIS_DELETE:
            pArrow->SetSelected(1);
            image.DeleteSelected();
            break;
        case HIS_CUTOUT:
            QVERIFY(image.PushCutout(QRect(50, 60, 300, 200)));
            break;
        default:
            EraseLogical(image, QRect(120, 90, 100, 50));
            break;
        }
        QCOMPARE(image.History().size(), nHistory + 1);
        QCOMPARE(image.UndoPosition()->Action(), action);
        const QImage after = CPageRenderer::RenderPage(image);
        QVERIFY(after != before);
        QSignalSpy modified(&image, &CSBImage::modified);
        image.Undo();
        QCOMPARE(CPageRenderer::RenderPage(image), before);
        image.Redo();
        QCOMPARE(CPageRenderer::RenderPage(image), after);
        QCOMPARE(modified.count(), 2);
    }

    // Select, drag the range elsewhere, click outside: the pixels are at the new place, one to
    // one at full resolution whatever the zoom, the old place is white, and one undo restores
    // the picture before the move.
    void moveThenClickOutside_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("from"); // picture pixels under the band (20, 20)-(80, 60)
        QTest::addColumn<QPoint>("to");  // picture position of the band moved by (100, 50)
        QTest::newRow("100 %") << 100 << QRect(20, 20, 60, 40) << QPoint(120, 70);
        QTest::newRow("50 %") << 50 << QRect(40, 40, 120, 80) << QPoint(240, 140);
        QTest::newRow("35 %") << 35 << QRect(57, 57, 171, 114) << QPoint(342, 200);
        QTest::newRow("200 %") << 200 << QRect(10, 10, 30, 20) << QPoint(60, 35);
    }
    void moveThenClickOutside() {
        QFETCH(int, zoom);
        QFETCH(QRect, from);
        QFETCH(QPoint, to);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        image.SetTool(TOOL_RANGE);
        view.SetZoom(zoom);
        QWidget* pViewport = view.viewport();
        MouseDrag(pViewport, {{20, 20}, {50, 40}, {80, 60}});
        QCOMPARE(image.Selection().m_rect, QRect(20, 20, 60, 40));
        QCOMPARE(image.SelectionPicture(), from);
        // The first touch lifts: the place turns white on the display.
        MouseDrag(pViewport, {{40, 40}, {90, 60}, {140, 90}});
        QCOMPARE(image.Selection().m_rect, QRect(120, 70, 60, 40));
        QVERIFY(image.Selection().HasLifted());
        QVERIFY(AllWhite(*image.Display(), from));
        QCOMPARE(image.History().size(), size_t(1));
        // The lifted pixels are shown where the selection is.
        MousePress(pViewport, {195, 135});
        MouseRelease(pViewport, {195, 135});
        QVERIFY(!image.Selection().HasLifted());
        const QImage& display = *image.Display();
        QVERIFY(SamePixels(display, QRect(to, from.size()), m_original, from.topLeft()));
        QVERIFY(AllWhite(display, from));
        QCOMPARE(image.History().size(), size_t(1));
        image.Undo();
        QCOMPARE(*image.Display(), m_original);
        image.Redo();
        QVERIFY(SamePixels(display, QRect(to, from.size()), m_original, from.topLeft()));
        QVERIFY(AllWhite(display, from));
    }

    // A new band is at least 10 x 10 once the pointer moved; a click alone selects nothing; a
    // band stays on the picture.
    void bandTracking_data() {
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QRect>("selection");
        QTest::newRow("click") << QList<QPoint>{{50, 50}} << QRect();
        QTest::newRow("tiny drag") << QList<QPoint>{{50, 50}, {53, 52}} << QRect(50, 50, 10, 10);
        QTest::newRow("tiny up-left") << QList<QPoint>{{50, 50}, {47, 20}} << QRect(40, 20, 10, 30);
        QTest::newRow("drag up-left") << QList<QPoint>{{90, 80}, {30, 20}} << QRect(30, 20, 60, 60);
        QTest::newRow("released beyond the picture")
            << QList<QPoint>{{550, 350}, {590, 390}, {700, 500}} << QRect(550, 350, 50, 50);
    }
    void bandTracking() {
        QFETCH(QList<QPoint>, points);
        QFETCH(QRect, selection);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        pair.pImage->SetTool(TOOL_RANGE);
        MouseDrag(pair.pView->viewport(), points);
        QCOMPARE(pair.pImage->Selection().m_rect, selection);
        QVERIFY(pair.pImage->History().empty());
    }

    // A placed, moved or cleared selection reports where it was and where it is: the view
    // repaints that much on a mouse move, not the whole viewport.
    void selectionReportsItsArea() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        QSignalSpy spy(&image, &CSBImage::selectionChanged);
        const QRect rcFirst(20, 20, 60, 40);
        const QRect rcMoved(70, 70, 30, 20);
        image.SetSelectionRect(rcFirst);
        image.SetSelectionRect(rcMoved);
        image.SetSelectionRect(rcMoved); // unchanged: nothing to tell
        image.ClearSelection();
        image.ClearSelection(); // nothing shown: nothing to tell
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(0).at(0).toRect(), rcFirst);
        QCOMPARE(spy.at(1).at(0).toRect(), rcFirst | rcMoved);
        QCOMPARE(spy.at(2).at(0).toRect(), rcMoved);
    }

    // A resize handle stretches the lifted pixels and never makes the selection smaller than
    // 10 x 10.
    void resizeStretchesLifted() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_RANGE);
        QWidget* pViewport = pair.pView->viewport();
        MouseDrag(pViewport, {{20, 20}, {60, 60}});
        // The bottom-right handle lies just outside the corner.
        MouseDrag(pViewport, {{62, 62}, {22, 22}});
        QCOMPARE(image.Selection().m_rect, QRect(20, 20, 10, 10));
        MouseDrag(pViewport, {{32, 32}, {102, 102}});
        QCOMPARE(image.Selection().m_rect, QRect(20, 20, 80, 80));
        MouseDrag(pViewport, {{300, 300}}); // drops
        const QImage& display = *image.Display();
        for (const int k : {0, 5, 17, 39})
            QCOMPARE(display.pixel(20 + 2 * k, 20 + 2 * k), m_original.pixel(20 + k, 20 + k));
        QCOMPARE(image.History().size(), size_t(1));
        image.Undo();
        QCOMPARE(*image.Display(), m_original);
    }

    // Erasing a lifted and moved range discards the moved pixels; where they came from stays
    // white, and where they floated the picture is as it was.
    void eraseOfMovedRange() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        connect(&view, &CAllView::sendCommand, &view, [&view](int nID) {
            if (nID == ID_RANGE_ERASE)
                view.EraseRange();
        });
        image.SetTool(TOOL_RANGE);
        QWidget* pViewport = view.viewport();
        MouseDrag(pViewport, {{20, 20}, {80, 60}});
        MouseDrag(pViewport, {{40, 40}, {240, 140}});
        QTest::keyClick(&view, Qt::Key_Delete);
        QVERIFY(image.Selection().IsEmpty());
        QVERIFY(!image.Selection().HasLifted());
        QVERIFY(AllWhite(*image.Display(), QRect(20, 20, 60, 40)));
        QVERIFY(SamePixels(*image.Display(), QRect(220, 120, 60, 40), m_original, {220, 120}));
        QCOMPARE(image.History().size(), size_t(2));
        image.Undo();
        image.Undo();
        QCOMPARE(*image.Display(), m_original);
    }

    // Erase and copy act on the picture pixels under the selection as it is seen at the zoom.
    void eraseAndCopyFollowZoom_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("pixels"); // under the selection (10, 10, 40, 30)
        QTest::newRow("50 %") << 50 << QRect(20, 20, 80, 60);
        QTest::newRow("35 %") << 35 << QRect(28, 28, 114, 86);
        QTest::newRow("200 %") << 200 << QRect(5, 5, 20, 15);
        QTest::newRow("100 %") << 100 << QRect(10, 10, 40, 30);
    }
    void eraseAndCopyFollowZoom() {
        QFETCH(int, zoom);
        QFETCH(QRect, pixels);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        pair.pView->SetZoom(zoom);
        image.SetTool(TOOL_RANGE);
        image.SetSelectionRect(QRect(10, 10, 40, 30));
        QClipboard* pClipboard = QGuiApplication::clipboard();
        pClipboard->clear();
        pair.pView->CopyRange();
        QCOMPARE(pClipboard->image().convertToFormat(QImage::Format_RGB32),
                 m_original.copy(pixels));
        pair.pView->EraseRange();
        const QImage& display = *image.Display();
        QVERIFY(AllWhite(display, pixels));
        QVERIFY(display.pixel(pixels.right() + 1, pixels.top()) != kWhite);
        QVERIFY(display.pixel(pixels.left(), pixels.bottom() + 1) != kWhite);
        QVERIFY(display.pixel(pixels.left() - 1, pixels.top() - 1) != kWhite);
    }

    // The copy is what the page shows: lifted pixels and shapes included.
    void copyShowsLiftedPixelsAndShapes() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_RANGE);
        QWidget* pViewport = pair.pView->viewport();
        MouseDrag(pViewport, {{20, 20}, {80, 60}});
        MouseDrag(pViewport, {{40, 40}, {240, 40}}); // now over (220, 20)
        PlaceStroke(image, {230, 30}, {270, 30});
        pair.pView->CopyRange();
        const QImage copy =
            QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copy.size(), QSize(60, 40));
        QCOMPARE(copy.pixel(5, 5), m_original.pixel(25, 25));
        QCOMPARE(copy.pixel(20, 10), qRgb(0, 0, 0));
    }

    // Erase then save: white there, and the shapes over it are still drawn; printing shows the
    // same.
    void eraseThenSaveKeepsShapes() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        PlaceStroke(image, {0, 50}, {300, 50});
        EraseLogical(image, QRect(100, 20, 100, 60));
        const QString strOut = m_dir.filePath("erased.bmp");
        QVERIFY(image.SavePictureAs(strOut));
        const QImage saved = QImage(strOut).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved.pixel(150, 30), kWhite);
        QCOMPARE(saved.pixel(150, 50), qRgb(0, 0, 0));
        QCOMPARE(saved.pixel(250, 30), m_original.pixel(250, 30));
        // Printing paints the same page.
        QImage printed(m_original.size(), QImage::Format_RGB32);
        QPainter dc(&printed);
        CPageRenderer::PaintPage(dc, image);
        dc.end();
        QCOMPARE(printed, saved);
    }

    // Saving with pixels lifted drops them first: the file shows them where they were seen.
    void saveDropsLiftedPixels() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_RANGE);
        QWidget* pViewport = pair.pView->viewport();
        MouseDrag(pViewport, {{20, 20}, {80, 60}});
        MouseDrag(pViewport, {{40, 40}, {340, 240}});
        const QString strOut = m_dir.filePath("lifted.bmp");
        QVERIFY(image.SavePictureAs(strOut));
        const QImage saved = QImage(strOut).convertToFormat(QImage::Format_RGB32);
        QVERIFY(SamePixels(saved, QRect(320, 220, 60, 40), m_original, {20, 20}));
        QVERIFY(AllWhite(saved, QRect(20, 20, 60, 40)));
    }

    // A right click inside the selection offers the erase; elsewhere no menu opens.
    void pictureContextMenu() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        QList<int> commands;
        connect(&view, &CAllView::sendCommand, &view, [&commands](int nID) { commands << nID; });
        image.SetTool(TOOL_RANGE);
        image.SetSelectionRect(QRect(20, 20, 60, 40));
        QVERIFY(!view.IsPicturePopupPoint({100, 100}));
        QStringList texts;
        QTimer::singleShot(0, &view, [&texts] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!pMenu)
                return;
            for (QAction* pAction : pMenu->actions())
                texts << pAction->text();
            pMenu->setActiveAction(pMenu->actions().first());
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 30),
                                view.viewport()->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(view.viewport(), &event);
        QCOMPARE(texts, QStringList{QStringLiteral("選択された範囲の消去")});
        QCOMPARE(commands, QList<int>{ID_RANGE_ERASE});
        image.SetTool(TOOL_SELECT);
        QVERIFY(!view.IsPicturePopupPoint({30, 30}));
    }

    // From the keyboard, the menu key and Shift+F10 open the same menu for the selection,
    // wherever the middle of the view is.
    void pictureMenuFromKeys_data() {
        QTest::addColumn<bool>("bShiftF10");
        QTest::newRow("menu key") << false;
        QTest::newRow("Shift+F10") << true;
    }
    void pictureMenuFromKeys() {
        QFETCH(bool, bShiftF10);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        QList<int> commands;
        connect(&view, &CAllView::sendCommand, &view, [&commands](int nID) { commands << nID; });
        image.SetTool(TOOL_RANGE);
        image.SetSelectionRect(QRect(20, 20, 60, 40)); // away from the middle
        QStringList texts;
        QTimer::singleShot(0, &view, [&texts] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!pMenu)
                return;
            for (QAction* pAction : pMenu->actions())
                texts << pAction->text();
            pMenu->setActiveAction(pMenu->actions().first());
            QTest::keyClick(pMenu, Qt::Key_Return);
        });
        if (bShiftF10) {
            QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // What Qt sends for the menu key: a keyboard request at a point of its own.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, view.viewport()->rect().center(),
                                    view.viewport()->mapToGlobal(view.viewport()->rect().center()));
            QApplication::sendEvent(view.viewport(), &event);
        }
        QCOMPARE(texts, QStringList{QStringLiteral("選択された範囲の消去")});
        QCOMPARE(commands, QList<int>{ID_RANGE_ERASE});
    }

    // Pixels that cannot be kept (here: past the picture's budget for kept pixels) are not
    // lifted or erased; the user is told, the picture and the history stay as they were.
    void liftRefusedWhenPixelsCannotBeKept() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_RANGE);
        CSBImage::SetKeptLimit(60 * 40 * 4 - 1);
        QWidget* pViewport = pair.pView->viewport();
        MouseDrag(pViewport, {{20, 20}, {80, 60}});
        MouseDrag(pViewport, {{40, 40}, {240, 140}});
        QCOMPARE(CPrompt::Log(),
                 QStringList{QStringLiteral("画像が大き過ぎるため作成に失敗しました。")});
        QVERIFY(!image.Selection().HasLifted());
        QCOMPARE(image.Selection().m_rect, QRect(20, 20, 60, 40));
        QVERIFY(image.History().empty());
        QCOMPARE(*image.Display(), m_original);
        image.EraseRange();
        QCOMPARE(CPrompt::Log().size(), 2);
        QVERIFY(image.History().empty());
        QCOMPARE(*image.Display(), m_original);
    }

    // An erase keeps only its own rectangle: past 256 erases every one still undoes, and
    // undoing them all gives back the picture.
    void manyErasesUndoAll() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        constexpr int kErases = 300;
        for (int i = 0; i < kErases; ++i)
            EraseLogical(image, QRect((i % 30) * 20, (i / 30) * 20, 10, 10));
        QCOMPARE(image.KeptBytes(), qint64(kErases) * 10 * 10 * 4);
        QVERIFY(AllWhite(*image.Display(), QRect(580, 180, 10, 10)));
        for (int i = 0; i < kErases; ++i)
            image.Undo();
        QVERIFY(!image.UndoPosition());
        QCOMPARE(*image.Display(), m_original);
        for (int i = 0; i < kErases; ++i)
            image.Redo();
        QVERIFY(AllWhite(*image.Display(), QRect(0, 0, 10, 10)));
        QVERIFY(AllWhite(*image.Display(), QRect(580, 180, 10, 10)));
        QCOMPARE(image.Display()->pixel(15, 15), m_original.pixel(15, 15));
    }

    // A cut-out beyond the first 1000 view states still works and steps back and forth.
    void manyCutouts() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        constexpr int kCuts = CSBImage::VIEWSTATE_COUNT + 5;
        QVERIFY(image.PushCutout(QRect(1, 0, 599, 400)));
        for (int i = 1; i < kCuts; ++i)
            QVERIFY(image.PushCutout(QRect(0, 0, 599, 400)));
        QCOMPARE(image.ViewState(), kCuts);
        QCOMPARE(image.Extent(), QSize(599, 400));
        QCOMPARE(image.CurrentState().rcSource, QRect(1, 0, 599, 400));
        for (int i = 0; i < kCuts; ++i)
            image.Undo();
        QCOMPARE(image.ViewState(), 0);
        QCOMPARE(image.Extent(), QSize(600, 400));
        image.StepForward();
        QCOMPARE(image.ViewState(), 1);
    }

    // The cut-out: the band pushes a view state measured at the zoom it was drawn at.
    void cutoutPushesViewState_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("source");
        QTest::newRow("100 %") << 100 << QRect(20, 30, 100, 60);
        QTest::newRow("50 %") << 50 << QRect(40, 60, 200, 120);
        QTest::newRow("200 %") << 200 << QRect(10, 15, 50, 30);
    }
    void cutoutPushesViewState() {
        QFETCH(int, zoom);
        QFETCH(QRect, source);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        view.SetZoom(zoom);
        image.SetAnnotate(0);
        QSignalSpy panes(&view, &CAllView::showPaneValue);
        QSignalSpy modified(&image, &CSBImage::modified);
        QWidget* pViewport = view.viewport();
        QImage plain, client;
        view.RenderClient(plain);
        MousePress(pViewport, {20, 30});
        MouseMoveHeld(pViewport, {120, 90});
        // The band shows the page inverted; the size pane its size.
        view.RenderClient(client);
        QCOMPARE(client.pixel(70, 60) & 0xFFFFFF, ~plain.pixel(70, 60) & 0xFFFFFF);
        QCOMPARE(client.pixel(130, 60), plain.pixel(130, 60));
        QVERIFY(panes.contains(QVariantList{int(ID_PANE_RANGE_SIZE), 100, 60}));
        MouseRelease(pViewport, {120, 90});
        QCOMPARE(image.ViewState(), 1);
        QCOMPARE(image.LastCutout(), QRect(20, 30, 100, 60));
        QCOMPARE(image.CurrentState().rcSource, source);
        QCOMPARE(image.CurrentState().nZoom, zoom);
        QCOMPARE(image.Extent(), QSize(100, 60));
        QCOMPARE(view.m_sizeExtent, QSize(100, 60));
        QVERIFY(panes.contains(QVariantList{int(ID_PANE_PICTURE_SIZE), 100, 60}));
        QCOMPARE(image.UndoPosition()->Action(), int(HIS_CUTOUT));
        QCOMPARE(modified.count(), 1);
    }

    // A drag that ends where it started, or in a line, changes nothing.
    void emptyCutoutChangesNothing_data() {
        QTest::addColumn<QPoint>("end");
        QTest::newRow("same point") << QPoint(50, 50);
        QTest::newRow("horizontal line") << QPoint(150, 50);
        QTest::newRow("vertical line") << QPoint(50, 150);
    }
    void emptyCutoutChangesNothing() {
        QFETCH(QPoint, end);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        image.SetAnnotate(0);
        MouseDrag(pair.pView->viewport(), {{50, 50}, {90, 90}, end});
        QCOMPARE(image.ViewState(), 0);
        QVERIFY(image.History().empty());
        QCOMPARE(image.Extent(), QSize(600, 400));
    }

    // Two cut-outs, then F5 twice come back to the full page and F6 twice to the second
    // cut-out; a third F6 does nothing.
    void stepKeysThroughCutouts() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        connect(&view, &CAllView::sendCommand, &view, [&view](int nID) {
            if (nID == ID_VIEW_STEP_BACK)
                view.StepBack();
            else if (nID == ID_VIEW_STEP_FORWARD)
                view.StepForward();
        });
        image.SetAnnotate(0);
        QWidget* pViewport = view.viewport();
        MouseDrag(pViewport, {{10, 10}, {310, 210}});
        MouseDrag(pViewport, {{20, 20}, {120, 70}});
        QCOMPARE(image.CurrentState().rcSource, QRect(30, 30, 100, 50));
        QTest::keyClick(&view, Qt::Key_F5);
        QCOMPARE(image.Extent(), QSize(300, 200));
        QTest::keyClick(&view, Qt::Key_F5);
        QCOMPARE(image.ViewState(), 0);
        QCOMPARE(image.Extent(), QSize(600, 400));
        QTest::keyClick(&view, Qt::Key_F6);
        QTest::keyClick(&view, Qt::Key_F6);
        QCOMPARE(image.ViewState(), 2);
        QCOMPARE(image.Extent(), QSize(100, 50));
        QTest::keyClick(&view, Qt::Key_F6);
        QCOMPARE(image.ViewState(), 2);
        QCOMPARE(image.History().size(), size_t(2)); // steps record nothing
    }

    // Dragging past the visible part scrolls one line toward the pointer.
    void cutoutDragScrollsTowardPointer() {
        const QString strTall = m_dir.filePath("tall.bmp");
        QVERIFY(WritePicture(MakePatternPicture(300, 3000), strTall));
        PagePair pair;
        QVERIFY(pair.Load(strTall, QSize(200, 200)));
        CAllView& view = *pair.pView;
        pair.pImage->SetAnnotate(0);
        QWidget* pViewport = view.viewport();
        MousePress(pViewport, {50, 50});
        MouseMoveHeld(pViewport, {100, 150});
        QCOMPARE(view.ScrollPosition(), QPoint(0, 0));
        MouseMoveHeld(pViewport, {100, 260});
        const int nLine = view.ScrollLineSize().height();
        QVERIFY(nLine > 0);
        QCOMPARE(view.ScrollPosition(), QPoint(0, nLine));
        MouseRelease(pViewport, {100, 199});
        QCOMPARE(pair.pImage->CurrentState().rcSource, QRect(50, 50, 50, 149 + nLine));
    }

    // From the keyboard: Shift+arrows grow a band from the middle of the shown page in picture
    // pixels (ten a key, a hundred with Ctrl, never past the page), Enter makes it the
    // selection, and Delete and copy then act on exactly those pixels.
    void keyboardBand_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QList<int>>("keys"); // Qt keys, Shift held
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QRect>("pixels"); // picture pixels selected
        const int R = Qt::Key_Right, L = Qt::Key_Left, U = Qt::Key_Up, D = Qt::Key_Down;
        // The viewport is 400 x 300: at 100 % its middle is the picture's (199, 149).
        QTest::newRow("right and down")
            << 100 << QList<int>{R, R, R, D, D} << false << QRect(199, 149, 30, 20);
        QTest::newRow("left and up from the middle")
            << 100 << QList<int>{L, L, U, U, U} << false << QRect(179, 119, 20, 30);
        QTest::newRow("back over the middle")
            << 100 << QList<int>{R, L, L, L, D} << false << QRect(179, 149, 20, 10);
        QTest::newRow("one side only is at least ten")
            << 100 << QList<int>{D, D, D, D} << false << QRect(199, 149, 10, 40);
        QTest::newRow("Ctrl: stops at the page's edge")
            << 100 << QList<int>{R, R, R, R, R, D} << true << QRect(199, 149, 401, 100);
        // At 50 % the 300 x 200 page fits: its middle (149, 99) is picture (298, 198).
        QTest::newRow("50 %") << 50 << QList<int>{R, R, D, D, D} << false
                              << QRect(298, 198, 20, 30);
    }
    void keyboardBand() {
        QFETCH(int, zoom);
        QFETCH(QList<int>, keys);
        QFETCH(bool, ctrl);
        QFETCH(QRect, pixels);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        connect(&view, &CAllView::sendCommand, &view, [&view](int nID) {
            if (nID == ID_RANGE_COPY)
                view.CopyRange();
            else if (nID == ID_RANGE_ERASE)
                view.EraseRange();
        });
        view.SetZoom(zoom);
        image.SetTool(TOOL_RANGE);
        const Qt::KeyboardModifiers mods =
            Qt::ShiftModifier | (ctrl ? Qt::ControlModifier : Qt::NoModifier);
        for (int nKey : keys)
            QTest::keyClick(&view, Qt::Key(nKey), mods);
        // Not the selection until Enter.
        QVERIFY(image.Selection().IsEmpty());
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(image.SelectionPicture(), pixels);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 m_original.copy(pixels));
        QTest::keyClick(&view, Qt::Key_Delete);
        QVERIFY(image.Selection().IsEmpty());
        const QImage& display = *image.Display();
        QVERIFY(AllWhite(display, pixels));
        QCOMPARE(display.copy(0, 0, pixels.left(), 400), m_original.copy(0, 0, pixels.left(), 400));
        if (RectRight(pixels) < 600)
            QCOMPARE(display.pixel(RectRight(pixels), pixels.top()),
                     m_original.pixel(RectRight(pixels), pixels.top()));
        QCOMPARE(display.pixel(pixels.left(), RectBottom(pixels)),
                 m_original.pixel(pixels.left(), RectBottom(pixels)));
        QCOMPARE(display.pixel(pixels.left(), pixels.top() - 1),
                 m_original.pixel(pixels.left(), pixels.top() - 1));
        image.Undo();
        QCOMPARE(*image.Display(), m_original);
    }

    // The band's pixels are what Enter selects and copy copies, at any zoom: never a pixel more
    // (the view rounds a picture pixel to its own). Below 100 % a view pixel covers more than one
    // picture pixel, so the place may move by one, and below 50 % (more than two picture pixels a
    // view pixel) not every size can be selected: the nearest is, a pixel off.
    void keyboardBandExactAtZoom_data() {
        QTest::addColumn<int>("zoom");
        for (int nZoom : {75, 110, 66, 50, 150, 333, 35})
            QTest::addRow("%d%%", nZoom) << nZoom;
    }
    void keyboardBandExactAtZoom() {
        QFETCH(int, zoom);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        auto* pRange = static_cast<CRangeTool*>(view.Tool(TOOL_RANGE));
        connect(&view, &CAllView::sendCommand, &view, [&view](int nID) {
            if (nID == ID_RANGE_COPY)
                view.CopyRange();
        });
        view.SetZoom(zoom);
        image.SetTool(TOOL_RANGE);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        const QRect rcBand = pRange->KeyBand(image);
        QCOMPARE(rcBand.size(), QSize(50, 30));
        QTest::keyClick(&view, Qt::Key_Return);
        const QRect rcSelected = image.SelectionPicture();
        const int nSlack = zoom >= 100 ? 0 : 1;
        if (zoom >= 50)
            QCOMPARE(rcSelected.size(), rcBand.size());
        else
            QVERIFY2(qAbs(rcSelected.width() - 50) <= 1 && qAbs(rcSelected.height() - 30) <= 1,
                     qPrintable(QDebug::toString(rcSelected)));
        QVERIFY2(qAbs(rcSelected.left() - rcBand.left()) <= nSlack &&
                     qAbs(rcSelected.top() - rcBand.top()) <= nSlack,
                 qPrintable(QDebug::toString(rcSelected) + QDebug::toString(rcBand)));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 m_original.copy(rcSelected));
    }

    // A cut-out from the keyboard: a band, Enter, Ctrl+Shift+X; undo takes it back.
    void keyboardCutout() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        image.SetTool(TOOL_RANGE);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Return);
        const QRect rcSelected = image.SelectionPicture();
        QCOMPARE(rcSelected.size(), QSize(50, 30));
        QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(image.CurrentState().rcSource, rcSelected);
        QVERIFY(image.Selection().IsEmpty());
        QCOMPARE(view.m_sizeExtent, QSize(50, 30));
        image.Undo();
        QCOMPARE(image.CurrentState().rcSource, m_original.rect());
        // Without a selection the keys cut nothing.
        QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(image.CurrentState().rcSource, m_original.rect());
    }

    // Esc lets a band go and a new band replaces the selection (dropping lifted pixels where
    // they are); plain arrows still scroll, and another tool takes the band away.
    void keyboardBandEnds() {
        const QString strTall = m_dir.filePath("tallkeys.bmp");
        const QImage tall = MakePatternPicture(300, 3000);
        QVERIFY(WritePicture(tall, strTall));
        PagePair pair;
        QVERIFY(pair.Load(strTall, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        CAllView& view = *pair.pView;
        auto* pRange = static_cast<CRangeTool*>(view.Tool(TOOL_RANGE));
        image.SetTool(TOOL_RANGE);

        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(pRange->HasKeyBand());
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!pRange->HasKeyBand());
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(image.Selection().IsEmpty());

        // Plain Down scrolls; the band then starts in the middle of what is shown.
        QTest::keyClick(&view, Qt::Key_Down);
        const int nScroll = view.ScrollPosition().y();
        QVERIFY(nScroll > 0);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view.ScrollPosition().y(), nScroll);
        QCOMPARE(pRange->KeyBand(image), QRect(149, nScroll + 149, 10, 10));
        // Down with Ctrl past the bottom of the viewport scrolls the moving corner into view.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(pRange->KeyBand(image), QRect(149, nScroll + 149, 10, 310));
        QVERIFY(view.ScrollPosition().y() + 300 >= nScroll + 149 + 310);
        QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(image.SelectionPicture(), QRect(149, nScroll + 149, 10, 310));

        // Lift and move the selection with the mouse, then start a new band: the moved pixels
        // land where they are and the new band is all that is selected.
        const QPoint ptIn = view.LogicalToWindow(QPoint(154, nScroll + 160));
        MouseDrag(view.viewport(), {ptIn, ptIn + QPoint(-100, 0)});
        QVERIFY(image.Selection().HasLifted());
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(!image.Selection().HasLifted());
        QVERIFY(image.Selection().IsEmpty());
        QVERIFY(SamePixels(*image.Display(), QRect(49, nScroll + 149, 10, 100), tall,
                           {149, nScroll + 149}));

        // Choosing another tool takes the band away.
        image.SetTool(TOOL_PEN);
        QVERIFY(!pRange->HasKeyBand());
        image.SetTool(TOOL_RANGE);
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(image.Selection().IsEmpty());
    }

    // With the pointer resting below the view the page goes on scrolling, line by line, to its
    // end, and then stops; the band reaches to the visible edge and nothing moves the pointer.
    void cutoutScrollGoesOnWhilePointerRests() {
        const QString strShort = m_dir.filePath("short.bmp");
        QVERIFY(WritePicture(MakePatternPicture(300, 400), strShort));
        PagePair pair;
        QVERIFY(pair.Load(strShort, QSize(200, 200)));
        CAllView& view = *pair.pView;
        auto* pCutout = static_cast<CCutoutTool*>(view.Tool(CAllView::TOOL_SLOT_CUTOUT));
        pair.pImage->SetAnnotate(0);
        QWidget* pViewport = view.viewport();
        const QPoint ptCursor = QCursor::pos();
        MousePress(pViewport, {50, 50});
        MouseMoveHeld(pViewport, {100, 260});
        QVERIFY(pCutout->IsAutoScrolling());
        QTRY_COMPARE(view.ScrollPosition(), QPoint(0, 200));
        QTRY_VERIFY(!pCutout->IsAutoScrolling());
        QCOMPARE(view.m_rcBand, QRect(50, 50, 50, 349));
        QCOMPARE(QCursor::pos(), ptCursor);
        MouseRelease(pViewport, {100, 199});
        QCOMPARE(pair.pImage->CurrentState().rcSource, QRect(50, 50, 50, 349));
    }

    // A zoom or a cut-out step with pixels lifted drops them where they were seen first.
    void zoomDropsLiftedPixels() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(800, 600)));
        CSBImage& image = *pair.pImage;
        image.SetTool(TOOL_RANGE);
        QWidget* pViewport = pair.pView->viewport();
        MouseDrag(pViewport, {{20, 20}, {80, 60}});
        MouseDrag(pViewport, {{40, 40}, {140, 40}});
        pair.pView->SetZoom(50);
        QVERIFY(image.Selection().IsEmpty());
        QVERIFY(SamePixels(*image.Display(), QRect(120, 20, 60, 40), m_original, {20, 20}));
        QVERIFY(AllWhite(*image.Display(), QRect(20, 20, 60, 40)));
        image.Undo();
        QCOMPARE(*image.Display(), m_original);
    }

    // Range edits tell which display pixels changed, so pictures made from the display can be
    // remade there.
    void displayChangesAreReported() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(400, 300)));
        CSBImage& image = *pair.pImage;
        pair.pView->SetZoom(50);
        QSignalSpy changed(&image, &CSBImage::displayChanged);
        EraseLogical(image, QRect(10, 10, 40, 30));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toRect(), QRect(20, 20, 80, 60));
        image.Undo();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toRect(), QRect(20, 20, 80, 60));
    }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
    QImage m_original;
    const qint64 m_nDefaultLimit = CSBImage::KeptLimit();
};

QTEST_MAIN(TestPageRange)
#include "tst_pagerange.moc"
