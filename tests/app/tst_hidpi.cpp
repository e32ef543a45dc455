// On a 2x screen (this program runs with QT_SCALE_FACTOR=2) the tool bar, the folder tree, the
// tab buttons, the pen menu and the status panes show the pictures drawn at twice the
// resolution, not the 1x ones enlarged.

#include "app/AppPictures.h"
#include "app/CMenuEx.h"
#include "app/CScrapStatusBar.h"
#include "controls/ThemeColours.h"
#include "doc/CSBTabCtrl.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/CPictureButton.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>

namespace {

QImage Argb(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    out.setDevicePixelRatio(1);
    return out;
}

// The 1x picture doubled pixel for pixel: what a 2x screen would show without the 2x set.
QImage Doubled(const QPixmap& pix1x) {
    return Argb(pix1x.toImage().scaled(pix1x.size() * 2));
}

// Compares a widget's 2x screen picture with its 2x picture where the 1x mask is dark all
// round the pixel (edges blend with what lies under the widget); returns the pixels compared.
int CompareInsideMask(const QImage& shown, const QImage& picture, const QImage& mask) {
    int nCompared = 0;
    for (int y = 2; y < shown.height() - 2; ++y) {
        for (int x = 2; x < shown.width() - 2; ++x) {
            bool bInside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    bInside =
                        bInside && qGray(mask.pixel((x + dx * 2) / 2, (y + dy * 2) / 2)) < 128;
            if (!bInside)
                continue;
            if (shown.pixel(x, y) != picture.pixel(x, y))
                return -1;
            ++nCompared;
        }
    }
    return nCompared;
}

} // namespace

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(qFuzzyCompare(qApp->devicePixelRatio(), 2.0)); }

    // Every picture of the strip, normal and hot, comes at 2x into the tool bar's icons.
    void toolBarIcons_data() {
        QTest::addColumn<bool>("halo");
        QTest::newRow("plain") << false;
        QTest::newRow("with a halo") << true;
    }
    void toolBarIcons() {
        QFETCH(bool, halo);
        const QPalette palette = QApplication::palette();
        for (int nImage = 0; nImage < TOOLBAR_IMAGE_COUNT; ++nImage) {
            const QPixmap pix2x = ToolbarImage(nImage, false, 2);
            QCOMPARE(pix2x.size(), QSize(40, 40));
            QCOMPARE(pix2x.devicePixelRatio(), 2.0);
            const QIcon icon = ToolbarIcon(nImage, halo, &palette);
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
                const QPixmap shown = icon.pixmap(QSize(20, 20), 2.0, mode);
                QCOMPARE(shown.size(), QSize(40, 40));
                QImage expected = ToolbarImage(nImage, mode == QIcon::Active, 2).toImage();
                if (halo)
                    expected = HaloPicture(QPixmap::fromImage(expected), palette).toImage();
                QCOMPARE(Argb(shown.toImage()), Argb(expected));
                // At 1x the icon still gives the 1x picture.
                QCOMPARE(Argb(icon.pixmap(QSize(20, 20), 1.0, mode).toImage()).size(),
                         QSize(20, 20));
            }
        }
        // Finer than the 1x picture enlarged (the save button: a drawing with curves).
        QVERIFY(Argb(ToolbarImage(IMG_SAVE, false, 2).toImage()) !=
                Doubled(ToolbarImage(IMG_SAVE, false, 1)));
    }

    // The tree's three item pictures.
    void treeImages() {
        const QList<QIcon>& images = CFolderTreeCtrl::TreeImages();
        const char* const kNames[] = {"folder", "scrap", "root"};
        QCOMPARE(images.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString strBase = QStringLiteral(":/tree/%1").arg(QLatin1String(kNames[i]));
            const QPixmap shown = images[i].pixmap(QSize(16, 16), 2.0);
            QCOMPARE(shown.size(), QSize(32, 32));
            QCOMPARE(Argb(shown.toImage()), Argb(QImage(strBase + QStringLiteral("@2x.png"))));
            QVERIFY(Argb(shown.toImage()) != Doubled(QPixmap(strBase + QStringLiteral(".png"))));
        }
    }

    // The left pane's buttons paint their 2x pictures at the button's size, in every state.
    void treeButtons() {
        CLeftView left;
        left.resize(300, 400);
        left.show();
        QVERIFY(QTest::qWaitForWindowExposed(&left));
        CPictureButton* pButton = left.GetNewFolderButton();
        QCOMPARE(pButton->size(), QSize(89, 29));
        QCOMPARE(pButton->devicePixelRatioF(), 2.0);
        const QImage picture = Argb(QImage(QStringLiteral(":/tree/newfolder_normal@2x.png")));
        QCOMPARE(picture.size(), QSize(178, 58));
        QCOMPARE(Argb(pButton->Picture(0, 2.0).toImage()), picture);
        QCOMPARE(pButton->Picture(0, 1.0).size(), QSize(89, 29));
        for (int nState = 0; nState < 4; ++nState)
            QCOMPARE(pButton->Picture(nState, 2.0).devicePixelRatio(), 2.0);
        // On the screen: every pixel well inside the button's shape is the picture's.
        const QImage shown = Argb(pButton->grab().toImage());
        QCOMPARE(shown.size(), picture.size());
        const QImage mask = QImage(QStringLiteral(":/tree/newfolder_mask.png"));
        const int nCompared = CompareInsideMask(shown, picture, mask);
        QVERIFY2(nCompared >= 0, "a pixel inside the button's shape is not the picture's");
        QVERIFY(nCompared > shown.width() * shown.height() / 2);
    }

    // The tab buttons, in each of their states.
    void tabButtons() {
        const QImage mask(QStringLiteral(":/doc/tab_mask.png"));
        QCOMPARE(mask.size(), QSize(96, 30));
        for (int nTab = 0; nTab < 4; ++nTab) {
            CSkinButton button(nTab, QStringLiteral("全体"), nullptr);
            button.move(300, 300); // away from the pointer, which would make it hot
            QCursor::setPos(0, 0);
            button.show();
            QVERIFY(QTest::qWaitForWindowExposed(&button));
            QCOMPARE(button.size(), QSize(96, 30));
            const char* const kStates[] = {"normal", "hover"};
            for (int nState = 0; nState < 2; ++nState) {
                button.SetHighlight(nState == 1);
                const QString strBase =
                    QStringLiteral(":/doc/tab_%1_%2").arg(nTab).arg(QLatin1String(kStates[nState]));
                // Through a pixmap, as the button holds it (premultiplied).
                const QImage picture = Argb(QPixmap(strBase + QStringLiteral("@2x.png")).toImage());
                QCOMPARE(picture.size(), QSize(192, 60));
                QCOMPARE(Argb(button.CurrentPicture(2.0).toImage()), picture);
                QCOMPARE(button.CurrentPicture(1.0).size(), QSize(96, 30));
                const QImage shown = Argb(button.grab().toImage());
                QCOMPARE(shown.size(), picture.size());
                const int nCompared = CompareInsideMask(shown, picture, mask);
                QVERIFY2(nCompared > shown.width() * shown.height() / 2,
                         qPrintable(strBase + QString::number(nCompared)));
                QVERIFY(picture != Doubled(QPixmap(strBase + QStringLiteral(".png"))));
            }
        }
    }

    // The pen drop-down's eight pen pictures.
    void penMenuPictures() {
        for (int nID = 32821; nID <= 32828; ++nID) {
            const QPixmap pix2x = CMenuEx::ItemPicture(nID, 2.0);
            QCOMPARE(pix2x.devicePixelRatio(), 2.0);
            QCOMPARE(pix2x.deviceIndependentSize(), QSizeF(18, 18));
            const QString strBase = QStringLiteral(":/app/menu_%1").arg(nID);
            QCOMPARE(Argb(pix2x.toImage()), Argb(QImage(strBase + QStringLiteral("@2x.png"))));
            QVERIFY(Argb(pix2x.toImage()) != Doubled(QPixmap(strBase + QStringLiteral(".png"))));
            QCOMPARE(CMenuEx::ItemPicture(nID, 1.0).size(), QSize(18, 18));
            QCOMPARE(CMenuEx::ItemPicture(nID, 1.0).devicePixelRatio(), 1.0);
        }
    }

    // The status panes' icons, on the screen.
    void statusIcons_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("icon");
        QTest::newRow("position") << int(CScrapStatusBar::ID_INDICATOR_POSITION)
                                  << QStringLiteral(":/app/status_position");
        QTest::newRow("range") << int(CScrapStatusBar::ID_INDICATOR_RANGE)
                               << QStringLiteral(":/app/status_range");
        QTest::newRow("size") << int(CScrapStatusBar::ID_INDICATOR_SIZE)
                              << QStringLiteral(":/app/status_size");
    }
    void statusIcons() {
        QFETCH(int, id);
        QFETCH(QString, icon);
        CScrapStatusBar bar;
        bar.resize(900, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto* pPane = bar.findChild<QWidget*>(QString::number(id));
        QVERIFY(pPane);
        const QImage without = Argb(pPane->grab().toImage());
        bar.ShowPaneValue(id, 1280, 20000);
        QVERIFY(bar.IsPaneIconShown(id - CScrapStatusBar::ID_INDICATOR_POSITION + 1));
        const QImage shown = Argb(pPane->grab().toImage());
        QCOMPARE(shown.size(), pPane->size() * 2);
        // The 2x icon over what the pane shows without it, pixel for pixel.
        const QImage picture = Argb(QImage(icon + QStringLiteral("@2x.png")));
        QCOMPARE(picture.size(), QSize(32, 32));
        const QRect rcIcon(8, (pPane->height() - 16) / 2 * 2, 32, 32);
        QImage expected = without.copy(rcIcon);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0, picture);
        }
        // Blending rounds by a level here and there.
        int nWorst = 0;
        for (int y = 0; y < rcIcon.height(); ++y)
            for (int x = 0; x < rcIcon.width(); ++x) {
                const QRgb a = shown.pixel(rcIcon.left() + x, rcIcon.top() + y);
                const QRgb b = expected.pixel(x, y);
                nWorst = std::max({nWorst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)),
                                   qAbs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(nWorst <= 2, qPrintable(QString::number(nWorst)));
        // Not the 1x icon enlarged.
        QVERIFY(picture != Doubled(QPixmap(icon + QStringLiteral(".png"))));
    }
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
