// The tools of the whole-page view driven with real mouse and key events, checked by pixels.
#include "controls/CPrompt.h"
#include "page_fixture.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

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
        pair.pImage->m_nTool = TOOL_PEN;
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {20, 50});
        MoveTo(pViewport, {100, 50});
        // While drawing, the stroke is on the screen but not yet a shape of the page.
        QCOMPARE(Client(*pair.pView).pixel(60, 50), qRgb(0, 0, 0));
        QVERIFY(pair.pImage->m_shapes.empty());
        Release(pViewport, {100, 50});
        QCOMPARE(pair.pImage->m_shapes.size(), size_t(1));
        QCOMPARE(pair.pImage->m_posUndo->nAction, int(HIS_PLACE));
        const QImage client = Client(*pair.pView);
        QCOMPARE(client.pixel(60, 50), qRgb(0, 0, 0));
        QCOMPARE(client.pixel(60, 60), qRgb(255, 255, 255));
    }

    // Shift held while moving mostly sideways keeps the line at the last point's height.
    void penShiftLocksAxis() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pImage->m_nTool = TOOL_PEN;
        QWidget* pViewport = pair.pView->viewport();
        Press(pViewport, {20, 100});
        MoveTo(pViewport, {60, 110}, Qt::ShiftModifier);
        MoveTo(pViewport, {120, 140}, Qt::ShiftModifier);
        Release(pViewport, {150, 180}, Qt::ShiftModifier);
        const CStroke* pStroke = pair.pImage->m_strokes.back().get();
        for (const QPoint& pt : pStroke->m_points)
            QCOMPARE(pt.y(), 100);
        QCOMPARE(pStroke->m_points.last().x(), 150);
    }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
};

QTEST_MAIN(TestPageTools)
#include "tst_pagetools.moc"
