// Shapes drawn with the mouse at any zoom stay on the picture content under the pointer: in the
// saved file, on the clipboard and through cut-outs.
#include "controls/CPrompt.h"
#include "page_fixture.h"

#include "page/CPageRenderer.h"
#include "pageview/CTextBoxEdit.h"
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The viewport point that shows a picture point at a zoom (no scrolling, no cut-out).
QPoint At(const QPoint& ptPicture, int nZoom) {
    return ptPicture * nZoom / 100;
}

// Whether every edge of rc lies within nTolerance of the same edge of rcWanted.
bool Near(const QRect& rc, const QRect& rcWanted, int nTolerance) {
    return qAbs(rc.left() - rcWanted.left()) <= nTolerance &&
           qAbs(rc.top() - rcWanted.top()) <= nTolerance &&
           qAbs(rc.right() - rcWanted.right()) <= nTolerance &&
           qAbs(rc.bottom() - rcWanted.bottom()) <= nTolerance;
}

// Types text into a widget as key presses carrying it (Japanese included; a line feed is
// Return).
void TypeText(QWidget* pWidget, const QString& strText) {
    for (const QChar ch : strText) {
        const int nKey = ch == u'\n' ? int(Qt::Key_Return) : 0;
        QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(pWidget, &press);
        QKeyEvent release(QEvent::KeyRelease, nKey, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(pWidget, &release);
    }
}

} // namespace

class TestPageZoom : public QObject {
    Q_OBJECT

private slots:
    void init() {
        CPrompt::ClearLog();
        SetCurrentPenKind(0); // black, 2 pixels
        QVERIFY(m_dir.isValid());
        m_strPath = m_dir.filePath("white.bmp");
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(WritePicture(white, m_strPath));
    }

    // Every picture point below is a multiple of 20, so it is exact at all four zooms.
    void savedShapesUnderThePointer_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("tool");
        for (int nZoom : {50, 100, 200, 35}) {
            QTest::addRow("stroke %d%%", nZoom) << nZoom << int(TOOL_PEN);
            QTest::addRow("arrow %d%%", nZoom) << nZoom << int(TOOL_ARROW);
            QTest::addRow("text box %d%%", nZoom) << nZoom << int(TOOL_TEXTBOX);
        }
    }

    void savedShapesUnderThePointer() {
        QFETCH(int, zoom);
        QFETCH(int, tool);
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pView->SetZoom(zoom);
        pair.pImage->SetTool(tool);
        QWidget* pViewport = pair.pView->viewport();
        QRect rcWanted; // picture pixels the shape must cover, and no others
        int nTolerance = 2;
        if (tool == TOOL_PEN) {
            MouseDrag(pViewport, {At({60, 100}, zoom), At({100, 100}, zoom), At({160, 100}, zoom)});
            rcWanted = QRect(QPoint(60, 100), QPoint(160, 100));
        } else if (tool == TOOL_ARROW) {
            MouseDrag(pViewport, {At({60, 100}, zoom), At({160, 180}, zoom)});
            rcWanted = QRect(QPoint(60, 100), QPoint(160, 180));
        } else {
            // A click opens a 120 x 80 box; its text lies inside it, whatever the zoom.
            MousePress(pViewport, At({60, 100}, zoom));
            MouseRelease(pViewport, At({60, 100}, zoom));
            QVERIFY(pair.pView->TextBoxEdit());
            TypeText(pair.pView->TextBoxEdit(), QStringLiteral("■■■"));
            pair.pView->DeactivateTextBox();
            const CTextBox& box = *pair.pImage->TextBoxes().back();
            QCOMPARE(box.Rect(), QRect(60, 100, 120, 80));
            QCOMPARE(box.FontSize(), int(CTextBox::FONT_SIZE));
        }
        QCOMPARE(pair.pImage->Shapes().size(), size_t(1));
        QVERIFY(pair.pImage->SavePicture());
        const QImage saved(m_strPath);
        QCOMPARE(saved.size(), QSize(400, 300));
        const QRect rcDark = DarkBounds(saved);
        if (tool == TOOL_TEXTBOX) {
            // Three squares of an 18-pixel face on the first line, from the box's inset on.
            QVERIFY2(QRect(60, 100, 120, 80).contains(rcDark),
                     qPrintable(QDebug::toString(rcDark)));
            QVERIFY(rcDark.left() <= 70 && rcDark.top() <= 110);
            QVERIFY(rcDark.width() >= 40 && rcDark.height() >= 10 && rcDark.height() <= 24);
        } else {
            QVERIFY2(Near(rcDark, rcWanted, nTolerance), qPrintable(QDebug::toString(rcDark)));
        }
        // The screen shows what was saved, at the zoom.
        QImage client;
        pair.pView->RenderClient(client);
        const QPoint ptOnScreen = At(rcDark.center(), zoom);
        const QRect rcAround(ptOnScreen - QPoint(3, 3), QSize(7, 7));
        QVERIFY(!DarkBounds(client.copy(rcAround)).isEmpty());
    }

    // Text that does not fit its box is clipped to it, as a clipped word-wrap: the lines that
    // fit whole and the top of the next; a box lower than one line still shows the top of its
    // line, on the screen and in the saved file.
    void textClippedToItsBox_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("box"); // picture pixels, drawn with the mouse
        QTest::addColumn<QString>("text");
        const int nLine = qCeil(QFontMetricsF(CTextBox::Font(CTextBox::FONT_SIZE)).height());
        const int nTwoAndAHalf = nLine * 5 / 2 + 2 * CTextBox::TEXT_INSET;
        QTest::newRow("lower than a line, 100%") << 100 << QRect(20, 20, 200, 16) << "ABCDEF";
        QTest::newRow("lower than a line, 400%") << 400 << QRect(20, 20, 200, 15) << "ABCDEF";
        QTest::newRow("third line cut")
            << 100 << QRect(20, 20, 200, nTwoAndAHalf) << QStringLiteral("■■\n■■\n■■\n■■");
        QTest::newRow("wrapped line cut")
            << 100 << QRect(20, 20, 2 * CTextBox::TEXT_INSET + 2 * nLine + 4, nTwoAndAHalf)
            << QStringLiteral("■■■■■■■■");
    }

    void textClippedToItsBox() {
        QFETCH(int, zoom);
        QFETCH(QRect, box);
        QFETCH(QString, text);
        const QString strPath = m_dir.filePath("Main.jpg");
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(WritePicture(white, strPath));
        PagePair pair;
        QVERIFY(pair.Load(strPath, QSize(1000, 800)));
        pair.pView->SetZoom(zoom);
        pair.pImage->SetTool(TOOL_TEXTBOX);
        MouseDrag(
            pair.pView->viewport(),
            {At(box.topLeft(), zoom), At(box.topLeft() + QPoint(box.width(), box.height()), zoom)});
        QVERIFY(pair.pView->TextBoxEdit());
        TypeText(pair.pView->TextBoxEdit(), text);
        pair.pView->DeactivateTextBox();
        const CTextBox& textBox = *pair.pImage->TextBoxes().back();
        QCOMPARE(textBox.Rect(), box);
        const QRect rcText = textBox.TextRect();
        const qreal dLine = QFontMetricsF(CTextBox::Font(CTextBox::FONT_SIZE)).height();
        const int nWholeLinesEnd = rcText.top() + int(qFloor(rcText.height() / dLine) * dLine);
        QVERIFY(pair.pImage->SavePicture());
        const QRect rcDark = DarkBounds(QImage(strPath));
        QVERIFY2(!rcDark.isEmpty(), "the text is not in the saved file");
        QVERIFY2(rcText.adjusted(-1, -1, 1, 1).contains(rcDark),
                 qPrintable(QDebug::toString(rcDark)));
        QVERIFY2(rcDark.bottom() > nWholeLinesEnd + 2, qPrintable(QDebug::toString(rcDark)));
        // The closed box is painted on the screen too.
        QImage client;
        pair.pView->RenderClient(client);
        const QRect rcOnScreen(At(rcText.topLeft(), zoom), At(rcText.bottomRight(), zoom));
        QVERIFY(!DarkBounds(client.copy(rcOnScreen)).isEmpty());
    }

    // A range copied at 50 % holds the stroke under it and nothing of an arrow outside it.
    void rangeCopyAtHalfZoom() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        pair.pView->SetZoom(50);
        QWidget* pViewport = pair.pView->viewport();
        pair.pImage->SetTool(TOOL_PEN);
        MouseDrag(pViewport, {{50, 50}, {100, 50}}); // picture (100, 100) to (200, 100)
        pair.pImage->SetTool(TOOL_ARROW);
        MouseDrag(pViewport, {{150, 40}, {190, 70}}); // picture (300, 80) to (380, 140)
        pair.pImage->SetTool(TOOL_RANGE);
        MouseDrag(pViewport, {{40, 40}, {120, 70}}); // picture (80, 80) to (240, 140)
        pair.pView->CopyRange();
        const QImage copied =
            QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), QSize(160, 60));
        QVERIFY(Near(DarkBounds(copied), QRect(QPoint(20, 20), QPoint(120, 20)), 2));
        QCOMPARE(copied, CPageRenderer::RenderPage(*pair.pImage).copy(80, 80, 160, 60));
    }

    // A cut-out clips the shapes; stepped back, they are whole again where they were drawn, and
    // a shape drawn inside the cut-out lands on the content it was drawn over.
    void cutOutClipsShapesAndStepsBack() {
        PagePair pair;
        QVERIFY(pair.Load(m_strPath, QSize(500, 400)));
        QWidget* pViewport = pair.pView->viewport();
        pair.pImage->SetTool(TOOL_PEN);
        MouseDrag(pViewport, {{50, 100}, {350, 100}});
        pair.pImage->SetAnnotate(0);
        MouseDrag(pViewport, {{100, 50}, {300, 200}});
        QCOMPARE(pair.pImage->CurrentState().rcSource, QRect(100, 50, 200, 150));
        pair.pImage->SetAnnotate(1);
        pair.pView->SetZoom(200);
        MouseDrag(pViewport, {{20, 20}, {120, 20}}); // picture (110, 60) to (160, 60)
        const QImage cut = CPageRenderer::RenderPage(*pair.pImage);
        QCOMPARE(cut.size(), QSize(200, 150));
        QVERIFY(Near(DarkBounds(cut.copy(0, 40, 200, 20)), QRect(0, 9, 200, 2), 1));
        QVERIFY(Near(DarkBounds(cut.copy(0, 0, 200, 20)), QRect(10, 9, 51, 2), 1));
        pair.pImage->StepBack();
        QVERIFY(pair.pImage->SavePicture());
        const QImage saved(m_strPath);
        QCOMPARE(saved.size(), QSize(400, 300));
        QVERIFY(Near(DarkBounds(saved.copy(0, 80, 400, 40)), QRect(50, 19, 301, 2), 1));
        QVERIFY(Near(DarkBounds(saved.copy(0, 40, 400, 40)), QRect(110, 19, 51, 2), 1));
    }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
};

QTEST_MAIN(TestPageZoom)
#include "tst_pagezoom.moc"
