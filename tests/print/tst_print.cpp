// Printing as the user meets it: the print settings dialog and its rules, pages printed through
// the real path into PDF files and turned back into pictures, the print command, the preview
// that takes the main window's client area, and the settings record's life.
#include "app/CCommandTable.h"
#include "app/CMainFrame.h"
#include "app/CPrintAsk.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "page/CSBImage.h"
#include "page/CStroke.h"
#include "pageview/CAllView.h"
#include "print/CLangPreviewView.h"
#include "print/CPagePrinter.h"
#include "print/CPrintCommands.h"
#include "print/CPrintSettingDlg.h"
#include "print/CUpDownCtrl.h"
#include "tree/CFolderTreeCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Four bands of 400 rows, top to bottom; white is the paper.
enum : int { BAND_RED, BAND_GREEN, BAND_BLUE, BAND_BLACK, PAPER };
const QColor kBandColors[] = {QColor(220, 0, 0), QColor(0, 170, 0), QColor(0, 0, 220),
                              QColor(0, 0, 0), QColor(255, 255, 255)};

QImage MakeBands(int nWidth = 400, int nBandHeight = 400) {
    QImage image(nWidth, nBandHeight * 4, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i) {
        for (int y = i * nBandHeight; y < (i + 1) * nBandHeight; ++y) {
            QRgb* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(pLine, pLine + nWidth, kBandColors[i].rgb());
        }
    }
    return image;
}

// The band a printed colour is nearest to.
int Classify(QRgb rgb) {
    int nBest = PAPER, nBestDistance = INT_MAX;
    for (int i = 0; i <= PAPER; ++i) {
        const QColor& c = kBandColors[i];
        const int d =
            qAbs(qRed(rgb) - c.red()) + qAbs(qGreen(rgb) - c.green()) + qAbs(qBlue(rgb) - c.blue());
        if (d < nBestDistance) {
            nBestDistance = d;
            nBest = i;
        }
    }
    return nBest;
}

// The pages of a PDF as pictures, at a low resolution.
QList<QImage> Rasterise(const QString& strPdf) {
    QList<QImage> pages;
    const QString strPrefix = strPdf + QStringLiteral(".page");
    QDir dir = QFileInfo(strPdf).dir();
    const QStringList filter = {QFileInfo(strPrefix).fileName() + QStringLiteral("*.png")};
    for (const QString& strOld : dir.entryList(filter, QDir::Files))
        dir.remove(strOld);
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"),
                                               QStringLiteral("-png"), strPdf, strPrefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return pages;
    const QStringList files = dir.entryList(filter, QDir::Files, QDir::Name);
    for (const QString& strFile : files)
        pages.append(QImage(dir.filePath(strFile)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

// The Title a PDF names in its information.
QString PdfTitle(const QString& strPdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), strPdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("(no pdfinfo)");
    for (const QString& strLine : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        if (strLine.startsWith(QStringLiteral("Title:")))
            return strLine.mid(6).trimmed();
    return QString();
}

// Square paper without margins: the printable area is the sheet.
QPageLayout SquarePaper() {
    return QPageLayout(QPageSize(QSizeF(100, 100), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QRgb At(const QImage& page, double fx, double fy) {
    return page.pixel(qBound(0, int(fx * page.width()), page.width() - 1),
                      qBound(0, int(fy * page.height()), page.height() - 1));
}

struct Probe {
    int nPage; // 1-based
    double fx, fy;
    int nBand;
};

} // namespace

// Answers the print dialog, the paper set-up and the file name question without a window; a
// question nobody answers is cancelled.
class TestAsk : public CPrintAsk {
public:
    std::function<int(QPrinter&)> printDialog;
    std::function<int(QPrinter&)> pageSetup;
    std::function<QString(const QString& strTitle, const QString& strSuggested)> saveName;

    int PrintDialog(QPrinter& printer, QWidget*, int, int) override {
        return printDialog ? printDialog(printer) : int(QDialog::Rejected);
    }
    int PageSetup(QPrinter& printer, QWidget*, const QString&) override {
        return pageSetup ? pageSetup(printer) : int(QDialog::Rejected);
    }
    QString SaveName(QWidget*, const QString& strTitle, const QString& strSuggested,
                     const QStringList&, QString*) override {
        return saveName ? saveName(strTitle, strSuggested) : QString();
    }
};

Q_DECLARE_METATYPE(QList<Probe>)
Q_DECLARE_METATYPE(PrintSettings)

class TestPrint : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_strRoot;
    QString m_strScrapA; // the four bands
    QString m_strScrapB;
    TestAsk m_ask;

    template <typename T> static T* Child(QWidget* pParent, int nID) {
        return pParent->findChild<T*>(QString::number(nID));
    }

    static void AnswerAll(QMessageBox::StandardButton answer) {
        CPrompt::SetAnswerer(
            [answer](const QString&, QMessageBox::StandardButtons) { return answer; });
    }

    // The print dialog answered with a PDF file on square paper.
    void PrintToPdf(const QString& strPath, int* pCalls = nullptr) {
        m_ask.printDialog = [strPath, pCalls](QPrinter& printer) {
            if (pCalls)
                ++*pCalls;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(strPath);
            printer.setPageLayout(SquarePaper());
            return int(QDialog::Accepted);
        };
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
        m_strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        m_strScrapA = m_strRoot + QStringLiteral("/帯");
        m_strScrapB = m_strRoot + QStringLiteral("/別");
        QDir().mkpath(m_strScrapA);
        QDir().mkpath(m_strScrapB);
        QVERIFY(MakeBands().save(m_strScrapA + QStringLiteral("/Main.jpg"), "JPG", 95));
        QVERIFY(MakeBands(200, 50).save(m_strScrapB + QStringLiteral("/Main.jpg"), "JPG", 95));
    }
    void init() {
        CPrompt::ClearLog();
        AnswerAll(QMessageBox::Ok);
    }
    void cleanup() {
        CPrompt::SetAnswerer({});
        m_ask.printDialog = {};
        m_ask.pageSetup = {};
        m_ask.saveName = {};
    }

    // The dialog opens on the record it is given and enables what belongs to the fit mode.
    void dialogEnableRules_data() {
        QTest::addColumn<int>("nFit");
        QTest::addColumn<bool>("bPages");
        QTest::addColumn<bool>("bScale");
        QTest::addColumn<bool>("bColumnsOne");
        QTest::addColumn<bool>("bColumnsPages");
        QTest::newRow("one sheet") << 0 << false << false << true << false;
        QTest::newRow("width") << 1 << false << false << false << false;
        QTest::newRow("pages") << 2 << true << false << false << true;
        QTest::newRow("scale") << 3 << false << true << false << false;
    }
    void dialogEnableRules() {
        QFETCH(int, nFit);
        // Opened on another mode, then switched by a click.
        CPrintSettingDlg dialog;
        dialog.m_settings.FitMode = (nFit + 1) % 4;
        dialog.show();
        const int fitIds[] = {1015, 1017, 1019, 1021};
        Child<QRadioButton>(&dialog, fitIds[nFit])->click();
        QVERIFY(Child<QRadioButton>(&dialog, fitIds[nFit])->isChecked());
        QTEST(Child<QLineEdit>(&dialog, 1023)->isEnabled(), "bPages");
        QTEST(Child<QLabel>(&dialog, 1030)->isEnabled(), "bPages");
        QTEST(Child<QLineEdit>(&dialog, 1026)->isEnabled(), "bScale");
        QTEST(Child<CUpDownCtrl>(&dialog, 1027)->isEnabled(), "bScale");
        QTEST(Child<QLabel>(&dialog, 1031)->isEnabled(), "bScale");
        QTEST(Child<QCheckBox>(&dialog, 1040)->isEnabled(), "bColumnsOne");
        QTEST(Child<QCheckBox>(&dialog, 1041)->isEnabled(), "bColumnsPages");
    }

    void dialogShowsRecordAndOrientation() {
        CPrintSettingDlg dialog;
        dialog.m_settings = {1, 1, 2, 150, 7, 1, 1};
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("印刷設定"));
        QVERIFY(Child<QRadioButton>(&dialog, 1039)->isChecked());
        QVERIFY(Child<QRadioButton>(&dialog, 1013)->isChecked());
        QVERIFY(Child<QRadioButton>(&dialog, 1019)->isChecked());
        QCOMPARE(Child<QLineEdit>(&dialog, 1026)->text(), QStringLiteral("150"));
        QCOMPARE(Child<QLineEdit>(&dialog, 1023)->text(), QStringLiteral("7"));
        QVERIFY(Child<QCheckBox>(&dialog, 1040)->isChecked());
        QVERIFY(Child<QCheckBox>(&dialog, 1041)->isChecked());
        QVERIFY(Child<QLabel>(&dialog, 1034)->isVisible());
        QVERIFY(!Child<QLabel>(&dialog, 1033)->isVisible());
        Child<QRadioButton>(&dialog, 1009)->click();
        QVERIFY(Child<QLabel>(&dialog, 1033)->isVisible());
        QVERIFY(!Child<QLabel>(&dialog, 1034)->isVisible());
        QCOMPARE(dialog.m_settings.Orientation, 0);
    }

    // The scale arrows step by 10 from what the box holds and stop at 20 and 400.
    void dialogScaleSteps_data() {
        QTest::addColumn<QString>("strFrom");
        QTest::addColumn<bool>("bUp");
        QTest::addColumn<QString>("strTo");
        QTest::newRow("100 up") << "100" << true << "110";
        QTest::newRow("395 up") << "395" << true << "400";
        QTest::newRow("25 down") << "25" << false << "20";
        QTest::newRow("400 up") << "400" << true << "400";
    }
    void dialogScaleSteps() {
        QFETCH(QString, strFrom);
        QFETCH(bool, bUp);
        CPrintSettingDlg dialog;
        dialog.m_settings.FitMode = 3;
        dialog.show();
        auto* pBox = Child<QLineEdit>(&dialog, 1026);
        pBox->setText(strFrom);
        auto* pSpin = Child<CUpDownCtrl>(&dialog, 1027);
        QTest::mouseClick(bUp ? pSpin->UpButton() : pSpin->DownButton(), Qt::LeftButton);
        QTEST(pBox->text(), "strTo");
        // The arrow keys in the box step as well.
        pBox->setText(strFrom);
        QTest::keyClick(pBox, bUp ? Qt::Key_Up : Qt::Key_Down);
        QTEST(pBox->text(), "strTo");
    }

    // Confirming checks only the number of the chosen mode: message, clamped value, focus.
    void dialogConfirm_data() {
        QTest::addColumn<int>("nFit");
        QTest::addColumn<QString>("strScale");
        QTest::addColumn<QString>("strPages");
        QTest::addColumn<QString>("strMessage"); // empty: the dialog closes
        QTest::addColumn<int>("nBox");
        QTest::addColumn<QString>("strShown");
        const QString strScale =
            QStringLiteral("拡大縮小率の数値を20から400まで入力してください。");
        const QString strPages = QStringLiteral("横の数値を1から10000まで入力してください。");
        const QString strInteger = QStringLiteral("整数を入力してください。");
        QTest::newRow("scale 15") << 3 << "15"
                                  << "1" << strScale << 1026 << "20";
        QTest::newRow("scale 500") << 3 << "500"
                                   << "1" << strScale << 1026 << "400";
        QTest::newRow("pages 0") << 2 << "100"
                                 << "0" << strPages << 1023 << "1";
        QTest::newRow("pages 10001") << 2 << "100"
                                     << "10001" << strPages << 1023 << "10000";
        QTest::newRow("pages empty") << 2 << "100"
                                     << "" << strInteger << 1023 << "";
        QTest::newRow("width, scale 5") << 1 << "5"
                                        << "0"
                                        << "" << 0 << "";
        QTest::newRow("scale, pages 0") << 3 << "20"
                                        << "0"
                                        << "" << 0 << "";
    }
    void dialogConfirm() {
        QFETCH(int, nFit);
        QFETCH(QString, strScale);
        QFETCH(QString, strPages);
        QFETCH(QString, strMessage);
        QFETCH(int, nBox);
        CPrintSettingDlg dialog;
        dialog.m_settings.FitMode = nFit;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        Child<QLineEdit>(&dialog, 1026)->setText(strScale);
        Child<QLineEdit>(&dialog, 1023)->setText(strPages);
        QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
        if (strMessage.isEmpty()) {
            QVERIFY(CPrompt::Log().isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Numbers of other modes are kept as entered.
            QCOMPARE(dialog.m_settings.ScalePercent, strScale.toInt());
            QCOMPARE(dialog.m_settings.PageCount, strPages.toInt());
            return;
        }
        QCOMPARE(CPrompt::Log(), QStringList{strMessage});
        QVERIFY(dialog.isVisible());
        auto* pBox = Child<QLineEdit>(&dialog, nBox);
        QTEST(pBox->text(), "strShown");
        QTRY_VERIFY(pBox->hasFocus());
        QCOMPARE(pBox->selectedText(), pBox->text());
        if (pBox->text().isEmpty())
            return;
        // Confirming again takes the clamped value.
        QTest::mouseClick(Child<QPushButton>(&dialog, 1), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QFETCH(QString, strShown);
        QCOMPARE(nFit == 3 ? dialog.m_settings.ScalePercent : dialog.m_settings.PageCount,
                 strShown.toInt());
    }

    // Pages printed into a PDF and turned back into pictures: where each band landed.
    void pdfPages_data() {
        QTest::addColumn<PrintSettings>("settings");
        QTest::addColumn<int>("nPages");
        QTest::addColumn<QList<Probe>>("probes");
        PrintSettings s;
        // 400 x 1600 on square paper: a strip a quarter of the sheet wide, centred.
        QTest::newRow("one sheet")
            << s << 1 << QList<Probe>{{1, 0.5, 0.12, BAND_RED},  {1, 0.5, 0.37, BAND_GREEN},
                                      {1, 0.5, 0.62, BAND_BLUE}, {1, 0.5, 0.87, BAND_BLACK},
                                      {1, 0.2, 0.5, PAPER},      {1, 0.8, 0.5, PAPER}};
        s.AutoColumnsOnePage = 1;
        QTest::newRow("one sheet, columns") << s << 1
                                            << QList<Probe>{{1, 0.25, 0.25, BAND_RED},
                                                            {1, 0.25, 0.75, BAND_GREEN},
                                                            {1, 0.75, 0.25, BAND_BLUE},
                                                            {1, 0.75, 0.75, BAND_BLACK}};
        s = PrintSettings();
        s.FitMode = 1;
        QTest::newRow("width") << s << 4
                               << QList<Probe>{{1, 0.5, 0.5, BAND_RED},
                                               {2, 0.5, 0.5, BAND_GREEN},
                                               {3, 0.1, 0.1, BAND_BLUE},
                                               {4, 0.9, 0.9, BAND_BLACK}};
        s.FitMode = 2;
        s.PageCount = 2;
        QTest::newRow("two pages") << s << 2
                                   << QList<Probe>{{1, 0.5, 0.25, BAND_RED},
                                                   {1, 0.5, 0.75, BAND_GREEN},
                                                   {2, 0.5, 0.25, BAND_BLUE},
                                                   {2, 0.5, 0.75, BAND_BLACK},
                                                   {1, 0.1, 0.5, PAPER}};
        s.PageCount = 1;
        s.AutoColumnsPages = 1;
        QTest::newRow("one page, best columns") << s << 1
                                                << QList<Probe>{{1, 0.25, 0.25, BAND_RED},
                                                                {1, 0.25, 0.75, BAND_GREEN},
                                                                {1, 0.75, 0.25, BAND_BLUE},
                                                                {1, 0.75, 0.75, BAND_BLACK}};
    }
    void pdfPages() {
        QFETCH(PrintSettings, settings);
        QFETCH(int, nPages);
        QFETCH(QList<Probe>, probes);
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("out.pdf"));
        CPagePrinter printer(MakeBands(), settings);
        QVERIFY(printer.ExportPdf(strPdf, SquarePaper()));
        const QList<QImage> pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), nPages);
        for (const Probe& probe : probes) {
            const QRgb rgb = At(pages[probe.nPage - 1], probe.fx, probe.fy);
            QVERIFY2(Classify(rgb) == probe.nBand,
                     qPrintable(QStringLiteral("page %1 at %2, %3: %4")
                                    .arg(probe.nPage)
                                    .arg(probe.fx)
                                    .arg(probe.fy)
                                    .arg(QColor(rgb).name())));
        }
    }

    // Monochrome prints grey levels; the picture on screen keeps its colours.
    void monochrome() {
        PrintSettings settings;
        settings.ColorMode = 1;
        settings.FitMode = 1;
        const QImage bands = MakeBands();
        CPagePrinter printer(bands, settings);
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("grey.pdf"));
        QVERIFY(printer.ExportPdf(strPdf, SquarePaper()));
        const QList<QImage> pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), 4);
        for (int i = 0; i < 3; ++i) {
            const QRgb rgb = At(pages[i], 0.5, 0.5);
            QVERIFY(qAbs(qRed(rgb) - qGreen(rgb)) < 8 && qAbs(qGreen(rgb) - qBlue(rgb)) < 8);
            QVERIFY(qRed(rgb) < 200); // a band, not the paper
        }
        QCOMPARE(bands.pixel(10, 10), kBandColors[BAND_RED].rgb());
    }

    // The preview's lighter pages: drawn from a halved copy, every band still lands in place.
    void reducedPictureLandsInPlace() {
        PrintSettings settings;
        settings.FitMode = 1;
        CPagePrinter printer(MakeBands(), settings);
        printer.SetMaxPictureDpi(20); // 400 pixels on 3.9 inches: halved twice
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("light.pdf"));
        QVERIFY(printer.ExportPdf(strPdf, SquarePaper()));
        const QList<QImage> pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(Classify(At(pages[i], 0.5, 0.05)), i);
            QCOMPARE(Classify(At(pages[i], 0.5, 0.95)), i);
        }
        const QImage half = CPagePrinter::HalvePicture(MakeBands(4, 2));
        QCOMPARE(half.size(), QSize(2, 4));
        QCOMPARE(half.pixel(1, 3), kBandColors[BAND_BLACK].rgb());
    }

    // A PDF that cannot be written leaves the old file as it was.
    void pdfWriteFailureKeepsOldFile() {
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("missing/out.pdf"));
        CPagePrinter printer(MakeBands(), PrintSettings());
        QVERIFY(!printer.ExportPdf(strPdf, SquarePaper()));
        QVERIFY(!QFile::exists(strPdf));
        CPagePrinter nothing{QImage(), PrintSettings()};
        QVERIFY(!nothing.ExportPdf(dir.filePath(QStringLiteral("none.pdf")), SquarePaper()));
    }

    // Ctrl+P's command reaches the printing, which prints the display picture with its range
    // edits, not the picture as it was loaded.
    void printCommandPrintsTheEditedPicture() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        pDoc->m_printSettings.FitMode = 1;
        // Erased to white as a range erase does: the whole red band.
        CSBImage* pImage = pDoc->GetWholeImage();
        pImage->PaintOnDisplay(QRect(0, 0, 400, 400),
                               [](QPainter& dc) { dc.fillRect(QRect(0, 0, 400, 400), Qt::white); });
        // And a wide black stroke over the left half of the green band.
        QCOMPARE(pImage->Zoom(), 100);
        CStroke* pStroke = pImage->NewStroke(GetCurrentPenKind());
        pStroke->SetPen(80, 0xFF000000);
        pStroke->AddPoint(0, 600);
        pStroke->AddPoint(150, 600);
        pStroke->Finish();
        pImage->PlaceShape(pStroke);
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("printed.pdf"));
        int nCalls = 0;
        PrintToPdf(strPdf, &nCalls);
        frame.GetCommandTable()->Action(ID_FILE_PRINT)->trigger();
        QCOMPARE(nCalls, 1);
        // The job carries the scrap's title.
        QCOMPARE(PdfTitle(strPdf), QStringLiteral("帯"));
        const QList<QImage> pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), 4);
        QCOMPARE(Classify(At(pages[0], 0.5, 0.5)), int(PAPER));
        QCOMPARE(Classify(At(pages[1], 0.75, 0.5)), int(BAND_GREEN));
        QCOMPARE(Classify(At(pages[1], 0.2, 0.5)), int(BAND_BLACK));
        QVERIFY(CPrompt::Log().isEmpty());
        // The page range chosen in the dialog is what is printed.
        m_ask.printDialog = [strPdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(strPdf);
            printer.setPageLayout(SquarePaper());
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(3, 4);
            return int(QDialog::Accepted);
        };
        frame.GetCommandTable()->Action(ID_FILE_PRINT)->trigger();
        const QList<QImage> range = Rasterise(strPdf);
        QCOMPARE(range.size(), 2);
        QCOMPARE(Classify(At(range[0], 0.5, 0.5)), int(BAND_BLUE));
        // A cancelled dialog prints nothing and says nothing.
        QFile::remove(strPdf);
        m_ask.printDialog = [](QPrinter&) { return int(QDialog::Rejected); };
        frame.GetCommandTable()->Action(ID_FILE_PRINT)->trigger();
        QVERIFY(!QFile::exists(strPdf));
        QVERIFY(CPrompt::Log().isEmpty());
    }

    // A printer that cannot be started is reported.
    void printJobCannotStart() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        QTRY_VERIFY(frame.GetDocument()->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        PrintToPdf(m_dir.path() + QStringLiteral("/no/such/folder/out.pdf"));
        frame.GetCommandTable()->Action(ID_FILE_PRINT)->trigger();
        QCOMPARE(CPrompt::Log(), QStringList{QStringLiteral("印刷ジョブを開始できませんでした。")});
    }

    // The preview takes the client area with its captions, keeps the window open, and gives
    // the page back scrolled where it was; 印刷 closes it and then prints.
    void preview() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.resize(900, 600);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        QTRY_VERIFY(frame.GetDocument()->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        CAllView* pView = frame.GetWholeView();
        pView->verticalScrollBar()->setValue(300);
        const QPoint ptScroll = pView->ScrollPosition();
        QVERIFY(ptScroll.y() > 0);
        frame.GetDocument()->m_printSettings.FitMode = 1;

        frame.GetCommandTable()->Action(ID_FILE_PRINT_PREVIEW)->trigger();
        CLangPreviewView* pPreview = frame.GetPreviewView();
        QVERIFY(pPreview);
        QCOMPARE(frame.centralWidget(), static_cast<QWidget*>(pPreview));
        const QList<QPair<int, QString>> captions = {
            {58116, QStringLiteral("印刷")},      {58114, QStringLiteral("次のペ-ジ")},
            {58115, QStringLiteral("前のペ-ジ")}, {58117, QStringLiteral("拡大")},
            {58118, QStringLiteral("縮小")},      {58112, QStringLiteral("閉じる")}};
        for (const auto& caption : captions)
            QCOMPARE(pPreview->Button(caption.first)->text(), caption.second);
        QVERIFY(pPreview->Button(58117)->isDefault());
        QVERIFY(pPreview->GetPreview()->pageCount() > 1);
        // Paging and zoom.
        QVERIFY(!pPreview->Button(58115)->isEnabled());
        QTest::mouseClick(pPreview->Button(58114), Qt::LeftButton);
        QCOMPARE(pPreview->GetPreview()->currentPage(), 2);
        QVERIFY(!pPreview->Button(58118)->isEnabled());
        QTest::mouseClick(pPreview->Button(58117), Qt::LeftButton);
        QVERIFY(pPreview->Button(58118)->isEnabled());
        // Two pages: loose sheets side by side in pairs, 1-2, then 3-4 (or 3 alone).
        const int nPages = pPreview->GetPreview()->pageCount();
        QVERIFY(nPages >= 3 && nPages <= 4);
        QTest::mouseClick(pPreview->Button(58115), Qt::LeftButton);
        QTest::mouseClick(pPreview->Button(58113), Qt::LeftButton);
        QCOMPARE(pPreview->Button(58113)->text(), QStringLiteral("1 ページ"));
        QCOMPARE(pPreview->GetPreview()->pageCount(), 2);
        auto* pPageText = pPreview->findChild<QLabel*>(QStringLiteral("PreviewPage"));
        QCOMPARE(pPageText->text(), QStringLiteral("ページ 1-2"));
        QVERIFY(!pPreview->Button(58115)->isEnabled());
        QTest::mouseClick(pPreview->Button(58114), Qt::LeftButton);
        QCOMPARE(pPageText->text(),
                 nPages == 4 ? QStringLiteral("ページ 3-4") : QStringLiteral("ページ 3"));
        QVERIFY(!pPreview->Button(58114)->isEnabled());
        // Back to single sheets on the first of the pair.
        QTest::mouseClick(pPreview->Button(58113), Qt::LeftButton);
        QCOMPARE(pPreview->Button(58113)->text(), QStringLiteral("2 ページ"));
        QCOMPARE(pPageText->text(), QStringLiteral("ページ 3"));
        QCOMPARE(pPreview->GetPreview()->pageCount(), nPages);

        // The window stays while the preview is shown, also through 終了.
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        frame.GetCommandTable()->Action(ID_APP_EXIT)->trigger();
        QVERIFY(frame.isVisible());

        pView->verticalScrollBar()->setValue(0);
        QTest::mouseClick(pPreview->Button(58112), Qt::LeftButton);
        QVERIFY(!frame.GetPreviewView());
        QCOMPARE(frame.centralWidget(), static_cast<QWidget*>(frame.GetSplitter()));
        QTRY_VERIFY(pView->isVisible());
        QCOMPARE(pView->ScrollPosition(), ptScroll);

        // 印刷: the preview is gone before the print dialog appears.
        frame.GetCommandTable()->Action(ID_FILE_PRINT_PREVIEW)->trigger();
        QVERIFY(frame.GetPreviewView());
        bool bPreviewGoneFirst = false;
        m_ask.printDialog = [&](QPrinter&) {
            bPreviewGoneFirst = !frame.GetPreviewView();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(frame.GetPreviewView()->Button(58116), Qt::LeftButton);
        QVERIFY(bPreviewGoneFirst);
        QVERIFY(!frame.GetPreviewView());
        QVERIFY(frame.close());
    }

    // PDF export lays the page out by the print settings on the PDF's own paper; its settings
    // dialog sets that paper and the one orientation of paper and PDF.
    void pdfExportCommand() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        QTemporaryDir dir;
        const QString strPdf = dir.filePath(QStringLiteral("書き出し.pdf"));
        QString strSuggested;
        m_ask.saveName = [&](const QString&, const QString& strName) {
            strSuggested = strName;
            return strPdf;
        };
        frame.GetPrintCommands()->SetPdfLayout(SquarePaper());
        pDoc->m_printSettings.FitMode = 1;
        frame.GetCommandTable()->Action(ID_FILE_EXPORT_PDF)->trigger();
        QVERIFY(strSuggested.endsWith(QStringLiteral("/帯.pdf")));
        QCOMPARE(PdfTitle(strPdf), QStringLiteral("帯"));
        QList<QImage> pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Classify(At(pages[i], 0.5, 0.5)), i);

        // A5 landscape from the settings dialog; cancelling it changes nothing.
        QPageLayout::Orientation offered = QPageLayout::Landscape;
        m_ask.pageSetup = [&offered](QPrinter& printer) {
            offered = printer.pageLayout().orientation();
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                              QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
            return int(QDialog::Rejected);
        };
        frame.GetCommandTable()->Action(ID_FILE_PDF_SETTINGS)->trigger();
        QCOMPARE(offered, QPageLayout::Portrait);
        QCOMPARE(pDoc->m_printSettings.Orientation, 0);
        QCOMPARE(frame.GetPrintCommands()->PdfLayout().pageSize().id(), QPageSize::Custom);
        m_ask.pageSetup = [](QPrinter& printer) {
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                              QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
            return int(QDialog::Accepted);
        };
        frame.GetCommandTable()->Action(ID_FILE_PDF_SETTINGS)->trigger();
        QCOMPARE(pDoc->m_printSettings.Orientation, 1);
        QCOMPARE(frame.GetPrintCommands()->PdfLayout().pageSize().id(), QPageSize::A5);
        pDoc->m_printSettings.FitMode = 0;
        frame.GetCommandTable()->Action(ID_FILE_EXPORT_PDF)->trigger();
        pages = Rasterise(strPdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].width() > pages[0].height());
        QVERIFY(CPrompt::Log().isEmpty());

        // A file that cannot be written is reported.
        m_ask.saveName = [&](const QString&, const QString&) {
            return dir.filePath(QStringLiteral("no/such.pdf"));
        };
        frame.GetCommandTable()->Action(ID_FILE_EXPORT_PDF)->trigger();
        QCOMPARE(CPrompt::Log(),
                 QStringList{QStringLiteral("PDFファイルへ保存することができません。\n"
                                            "保存先のフォルダがありません。")});
    }

    // Picture export writes the page with its edits in the format of the name's ending; a name
    // without one takes the chosen format's.
    void pictureExport_data() {
        QTest::addColumn<QString>("strName");
        QTest::addColumn<QString>("strWritten");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png"
                             << "a.png" << QByteArray("png");
        QTest::newRow("bmp") << "b.BMP"
                             << "b.BMP" << QByteArray("bmp");
        QTest::newRow("gif") << "c.gif"
                             << "c.gif" << QByteArray("gif");
        QTest::newRow("jpeg") << "d.jpeg"
                              << "d.jpeg" << QByteArray("jpeg");
        QTest::newRow("no ending") << "e"
                                   << "e.jpg" << QByteArray("jpeg");
        QTest::newRow("other ending") << "f.txt"
                                      << "f.txt.jpg" << QByteArray("jpeg");
    }
    void pictureExport() {
        QFETCH(QString, strName);
        QFETCH(QString, strWritten);
        QFETCH(QByteArray, format);
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        pDoc->GetWholeImage()->PaintOnDisplay(QRect(0, 0, 400, 400), [](QPainter& dc) {
            dc.fillRect(QRect(0, 0, 400, 400), Qt::white);
        });
        QTemporaryDir dir;
        m_ask.saveName = [&](const QString&, const QString&) { return dir.filePath(strName); };
        frame.GetCommandTable()->Action(ID_FILE_EXPORT_PICTURE)->trigger();
        QVERIFY(CPrompt::Log().isEmpty());
        QImageReader reader(dir.filePath(strWritten));
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(400, 1600));
        QCOMPARE(Classify(image.pixel(200, 200)), int(PAPER));
        QCOMPARE(Classify(image.pixel(200, 600)), int(BAND_GREEN));
    }

    // Settings changed while the preview is shown are what it shows, since they are what its
    // 印刷 prints; 終了 is off while the window cannot close.
    void previewFollowsTheSettings() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.resize(900, 600);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        pDoc->m_printSettings.FitMode = 1;
        QAction* pExit = frame.GetCommandTable()->Action(ID_APP_EXIT);
        QTRY_VERIFY(pExit->isEnabled());
        frame.GetCommandTable()->Action(ID_FILE_PRINT_PREVIEW)->trigger();
        CLangPreviewView* pPreview = frame.GetPreviewView();
        QVERIFY(pPreview);
        QVERIFY(pPreview->GetPreview()->pageCount() > 1);
        QTRY_VERIFY(!pExit->isEnabled());
        // One sheet, landscape.
        QTimer::singleShot(0, [] {
            auto* pDialog = qobject_cast<CPrintSettingDlg*>(QApplication::activeModalWidget());
            QVERIFY(pDialog);
            pDialog->findChild<QRadioButton*>(QStringLiteral("1015"))->click();
            pDialog->findChild<QRadioButton*>(QStringLiteral("1013"))->click();
            QTest::mouseClick(pDialog->findChild<QPushButton*>(QStringLiteral("1")),
                              Qt::LeftButton);
        });
        frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->trigger();
        QCOMPARE(pDoc->m_printSettings.FitMode, 0);
        QCOMPARE(frame.GetPreviewView(), pPreview);
        QCOMPARE(pPreview->GetPreview()->pageCount(), 1);
        QCOMPARE(pPreview->GetPreview()->orientation(), QPageLayout::Landscape);
        QTest::mouseClick(pPreview->Button(58112), Qt::LeftButton);
        QTRY_VERIFY(pExit->isEnabled());
    }

    // Printing and export follow the page tab shown; the PDF's paper can be set at any time.
    void printCommandsFollowThePageTab() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        CPrintCommands* pPrint = frame.GetPrintCommands();
        const auto enabled = [pPrint](int nID) {
            CCmdUI cmdUI(nID);
            return pPrint->OnUpdate(nID, cmdUI) && cmdUI.m_bEnabled;
        };
        const QList<int> pageCommands = {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
                                         ID_FILE_PRINT_SETTINGS, ID_FILE_EXPORT_PICTURE,
                                         ID_FILE_EXPORT_PDF};
        for (int nTab : {0, 1, 2, 3}) {
            pDoc->m_nCurTab = nTab;
            const bool bPageTab = nTab < 2 && pDoc->GetCurImage();
            for (int nID : pageCommands)
                QVERIFY2(enabled(nID) == bPageTab,
                         qPrintable(QStringLiteral("tab %1, command %2").arg(nTab).arg(nID)));
            QVERIFY(enabled(ID_FILE_PDF_SETTINGS));
        }
        pDoc->m_nCurTab = 0;
    }

    // A window that goes while its preview is shown (the session ended) takes the page views
    // and the document with it, whatever failed before.
    void closedWithPreviewShown() {
        auto pFrame = std::make_unique<CMainFrame>();
        pFrame->SetPrintAsk(&m_ask);
        pFrame->show();
        QVERIFY(pFrame->InitFrame(m_strRoot, m_strScrapA));
        QTRY_VERIFY(pFrame->GetDocument()->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(pFrame->GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        pFrame->GetCommandTable()->Action(ID_FILE_PRINT_PREVIEW)->trigger();
        QVERIFY(pFrame->GetPreviewView());
        pFrame.reset();
    }

    // A picture that cannot be written says why, after the program's own words.
    void pictureExportFailureSaysWhy() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        QTRY_VERIFY(frame.GetDocument()->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        QTemporaryDir dir;
        m_ask.saveName = [&](const QString&, const QString&) {
            return dir.filePath(QStringLiteral("no such folder/page.jpg"));
        };
        frame.GetCommandTable()->Action(ID_FILE_EXPORT_PICTURE)->trigger();
        QCOMPARE(CPrompt::Log().size(), 1);
        const QString strHead = QStringLiteral("画像ファイルへ保存することができません。");
        QVERIFY(CPrompt::Log().first().startsWith(strHead));
        QVERIFY(CPrompt::Log().first().size() > strHead.size() + 2);
    }

    // The settings dialog works on a copy: cancel keeps the record, 設定 takes it, and
    // opening another scrap starts from the defaults.
    void settingsRecord() {
        CMainFrame frame;
        frame.SetPrintAsk(&m_ask);
        frame.show();
        QVERIFY(frame.InitFrame(m_strRoot, m_strScrapA));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        // The rules run again once the event loop is idle after the page is whole.
        QTRY_VERIFY(frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->isEnabled());
        auto answerDialog = [](bool bConfirm) {
            QTimer::singleShot(0, [bConfirm] {
                auto* pDialog = qobject_cast<CPrintSettingDlg*>(QApplication::activeModalWidget());
                QVERIFY(pDialog);
                pDialog->findChild<QRadioButton*>(QStringLiteral("1017"))->click();
                pDialog->findChild<QRadioButton*>(QStringLiteral("1039"))->click();
                QTest::mouseClick(
                    pDialog->findChild<QPushButton*>(QString::number(bConfirm ? 1 : 2)),
                    Qt::LeftButton);
            });
        };
        answerDialog(false);
        frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->trigger();
        QCOMPARE(pDoc->m_printSettings.FitMode, 0);
        QCOMPARE(pDoc->m_printSettings.ColorMode, 0);
        answerDialog(true);
        frame.GetCommandTable()->Action(ID_FILE_PRINT_SETTINGS)->trigger();
        QCOMPARE(pDoc->m_printSettings.FitMode, 1);
        QCOMPARE(pDoc->m_printSettings.ColorMode, 1);
        frame.GetTreeCtrl()->SelectPath(m_strScrapB);
        QTRY_COMPARE(pDoc->GetPathName(), m_strScrapB);
        QCOMPARE(pDoc->m_printSettings.FitMode, 0);
        QCOMPARE(pDoc->m_printSettings.ColorMode, 0);
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
