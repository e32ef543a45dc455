// The page model on its own: loading, shapes, history, rendering and saving with no view.
#include "controls/CPrompt.h"
#include "page/CArrow.h"
#include "page/CPageRenderer.h"
#include "page/CSBImage.h"
#include "page/CTextBox.h"
#include "page_fixture.h"
#include "picture/CPictureCodec.h"
#include "picture/PictureFormat.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

CStroke* PlaceStroke(CSBImage& image, const QPoint& ptFrom, const QPoint& ptTo) {
    CStroke* pStroke = image.NewStroke(GetCurrentPenKind());
    pStroke->AddPoint(ptFrom.x(), ptFrom.y());
    pStroke->AddPoint(ptTo.x(), ptTo.y());
    pStroke->Finish();
    image.PlaceShape(pStroke);
    return pStroke;
}

QImage ReadBack(const QString& strPath) {
    return QImage(strPath).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestPageModel : public QObject {
    Q_OBJECT

private slots:
    void init() {
        CPrompt::ClearLog();
        SetCurrentPenKind(0);
        QVERIFY(m_dir.isValid());
    }

    void loadsWithoutView() {
        const QString strPath = m_dir.filePath("model.bmp");
        QVERIFY(WritePicture(MakePatternPicture(80, 60), strPath));
        CSBImage image;
        QSignalSpy prepared(&image, &CSBImage::displayPrepared);
        QSignalSpy taken(&image, &CSBImage::extentTaken);
        image.SetPath(strPath);
        QVERIFY(image.LoadPicture());
        QCOMPARE(image.IsReady(), 1);
        QVERIFY(image.Display());
        QCOMPARE(image.Extent(), QSize(80, 60));
        QCOMPARE(image.Zoom(), 100);
        QCOMPARE(prepared.count(), 1);
        QCOMPARE(prepared.at(0).at(0).toSize(), QSize(80, 60));
        QCOMPARE(taken.count(), 1);
    }

    // Recording after an undo keeps the undone entries: A, B, undo B, C; three undos pass
    // over B again, and a redo after the second undo shows B.
    void historyKeepsUndoneEntries() {
        CSBImage image;
        QSignalSpy modified(&image, &CSBImage::modified);
        CStroke* pA = PlaceStroke(image, {1, 1}, {5, 5});
        CStroke* pB = PlaceStroke(image, {2, 2}, {6, 6});
        image.Undo();
        QCOMPARE(pB->IsVisible(), 0);
        CStroke* pC = PlaceStroke(image, {3, 3}, {7, 7});
        QCOMPARE(image.History().size(), size_t(3));
        image.Undo();
        QCOMPARE(pC->IsVisible(), 0);
        image.Undo();
        QCOMPARE(pB->IsVisible(), 0);
        image.Redo();
        QCOMPARE(pB->IsVisible(), 1);
        image.Undo();
        image.Undo();
        QCOMPARE(pA->IsVisible(), 0);
        QVERIFY(!image.UndoPosition());
        QCOMPARE(image.RedoPosition(), image.History().front().get());
        image.Undo(); // nothing before the first entry
        QCOMPARE(pA->IsVisible(), 0);
        // Three placings and six steps; the step with nothing to undo reports nothing.
        QCOMPARE(modified.count(), 9);
    }

    void deleteRecordsAndUndoes() {
        CSBImage image;
        CArrow* pArrow = image.NewArrow();
        pArrow->SetFrame(QRect(10, 10, 40, 30));
        pArrow->Normalize();
        image.PlaceShape(pArrow);
        CStroke* pStroke = PlaceStroke(image, {0, 0}, {9, 9});
        QSignalSpy modified(&image, &CSBImage::modified);
        pArrow->SetSelected(1);
        image.DeleteSelected();
        QCOMPARE(pArrow->IsVisible(), 0);
        QCOMPARE(pStroke->IsVisible(), 1);
        QCOMPARE(image.UndoPosition()->Action(), int(HIS_DELETE));
        QCOMPARE(image.UndoPosition()->Shape(), static_cast<CShape*>(pArrow));
        QCOMPARE(modified.count(), 1);
        image.Undo();
        QCOMPARE(pArrow->IsVisible(), 1);
        image.Redo();
        QCOMPARE(pArrow->IsVisible(), 0);
    }

    // The page is rendered from the display picture with shapes in drawing order, and a
    // shape over a cut-out is saved on the picture pixels it lies on.
    void saveRendersShapesOverCutOut() {
        const QString strPath = m_dir.filePath("cut.bmp");
        const QImage picture = MakePatternPicture(200, 150);
        QVERIFY(WritePicture(picture, strPath));
        CSBImage image;
        image.SetPath(strPath);
        QVERIFY(image.LoadPicture());
        VIEWSTATE state;
        state.rcSource = QRect(40, 30, 100, 80);
        state.rcView = state.rcCut = QRect(0, 0, 100, 80);
        image.PushViewState(state);
        // Over picture pixels (60, 40)..(100, 40): (20, 10)..(60, 10) of the cut-out.
        PlaceStroke(image, {60, 40}, {100, 40});
        const QString strOut = m_dir.filePath("cut-out.bmp");
        QVERIFY(image.SavePictureAs(strOut));
        const QImage saved = ReadBack(strOut);
        QCOMPARE(saved.size(), QSize(100, 80));
        QCOMPARE(saved.pixel(40, 10), qRgb(0, 0, 0));
        QCOMPARE(saved.pixel(40, 50), picture.pixel(80, 80));
        QCOMPARE(image.IsSaved(), 1); // an export leaves the flag alone
        QCOMPARE(*image.Display(), picture);
    }

    // Saving draws the shapes band by band as the encoder takes the rows: the file holds the
    // very pixels of the whole page rendered at once, with shapes across the bands' edges,
    // every pen, arrows both ways and text boxes, on the whole picture and on a cut-out.
    void bandedSaveMatchesWholePage_data() {
        QTest::addColumn<QRect>("rcSource");
        QTest::newRow("whole picture") << QRect(0, 0, 300, 700);
        QTest::newRow("cut-out") << QRect(17, 101, 250, 530);
    }
    void bandedSaveMatchesWholePage() {
        QFETCH(QRect, rcSource);
        const QString strPath = m_dir.filePath("bands.bmp");
        QVERIFY(WritePicture(MakePatternPicture(300, 700), strPath));
        CSBImage image;
        image.SetPath(strPath);
        QVERIFY(image.LoadPicture());
        if (rcSource != image.Display()->rect()) {
            VIEWSTATE state;
            state.rcSource = rcSource;
            state.rcView = state.rcCut = QRect(QPoint(0, 0), rcSource.size());
            image.PushViewState(state);
        }
        for (int nKind = 0; nKind < 8; ++nKind) {
            SetCurrentPenKind(nKind);
            // Upright, slanted and level strokes across the rows where bands meet.
            PlaceStroke(image, {20 + 30 * nKind, 90}, {20 + 30 * nKind, 660});
            PlaceStroke(image, {10 + 25 * nKind, 200}, {60 + 25 * nKind, 300});
            PlaceStroke(image, {0, 226 + 2 * nKind}, {299, 230 + 2 * nKind});
        }
        for (int i = 0; i < 4; ++i) {
            CArrow* pArrow = image.NewArrow();
            pArrow->SetFrame(i % 2 ? QRect(250, 240 + 128 * i, -180, -60)
                                   : QRect(30, 210 + 128 * i, 200, 90));
            pArrow->Normalize();
            image.PlaceShape(pArrow);
        }
        CTextBox* pBox = image.NewTextBox();
        pBox->SetRect(QRect(40, 350, 200, 120));
        pBox->SetText(QStringLiteral("帯の境目をまたぐ注釈のテキスト。ここを読んでください。"));
        image.PlaceShape(pBox);
        CArrow* pHidden = image.NewArrow();
        pHidden->SetFrame(QRect(100, 500, 90, 90));
        image.PlaceShape(pHidden);
        pHidden->SetVisible(0);

        const QImage whole = CPageRenderer::RenderPage(image).convertToFormat(QImage::Format_RGB32);
        // The encoder is given the same pixels either way: the files decode alike to the bit.
        const QString strBanded = m_dir.filePath("banded.jpg");
        const QString strWhole = m_dir.filePath("whole.jpg");
        QVERIFY(image.SavePictureAs(strBanded));
        QString strError;
        QVERIFY(CPictureCodec::Save(whole, strWhole, PICTURE_JPEG, 255, &strError));
        QCOMPARE(ReadBack(strBanded), ReadBack(strWhole));
        // And the bands themselves, assembled, are the page.
        const QImage plain = CPageRenderer::CutOut(*image.Display(), rcSource);
        QImage assembled(whole.size(), plain.format());
        QImage band(whole.width(), 128, plain.format());
        const size_t nRowBytes = size_t(whole.width()) * 4;
        for (int y = 0; y < whole.height(); y += band.height()) {
            const int nRows = qMin(band.height(), whole.height() - y);
            for (int i = 0; i < nRows; ++i)
                std::memcpy(band.scanLine(i), plain.constScanLine(y + i), nRowBytes);
            CPageRenderer::PaintPageBand(band, image, y);
            for (int i = 0; i < nRows; ++i)
                std::memcpy(assembled.scanLine(y + i), band.constScanLine(i), nRowBytes);
        }
        QCOMPARE(assembled.convertToFormat(QImage::Format_RGB32), whole);
    }

    // Eraser and highlighter in the drawing order: a later shape covers an earlier one.
    void rendererKeepsDrawingOrder() {
        QImage display(60, 40, QImage::Format_RGB32);
        display.fill(Qt::white);
        const QString strPath = m_dir.filePath("white.bmp");
        QVERIFY(WritePicture(display, strPath));
        CSBImage image;
        image.SetPath(strPath);
        QVERIFY(image.LoadPicture());
        QCOMPARE(image.State(0).rcSource, display.rect());
        SetCurrentPenKind(1); // black thick
        PlaceStroke(image, {0, 20}, {59, 20});
        SetCurrentPenKind(7); // eraser over it
        PlaceStroke(image, {30, 0}, {30, 39});
        SetCurrentPenKind(3); // yellow highlighter over both
        PlaceStroke(image, {0, 30}, {59, 30});
        const QImage page = CPageRenderer::RenderPage(image);
        QCOMPARE(page.pixel(10, 20), qRgb(0, 0, 0));
        QCOMPARE(page.pixel(30, 20), qRgb(255, 255, 255));
        const QRgb rgbHighlight = page.pixel(10, 31);
        QCOMPARE(qBlue(rgbHighlight), 127); // alpha 128 over white
        QCOMPARE(qRed(rgbHighlight), 255);
        // The same page painted into any painter matches.
        QImage other(display.size(), QImage::Format_RGB32);
        QPainter dc(&other);
        CPageRenderer::PaintPage(dc, image);
        dc.end();
        QCOMPARE(other, page);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPageModel)
#include "tst_pagemodel.moc"
