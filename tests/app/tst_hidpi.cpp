// On a 2x screen (this program runs with QT_SCALE_FACTOR=2) the tool bar and the folder tree
// show the pictures drawn at twice the resolution, not the 1x ones enlarged.

#include "app/AppPictures.h"
#include "controls/ThemeColours.h"
#include "tree/CFolderTreeCtrl.h"
#include "tree/CLeftView.h"
#include "tree/CPictureButton.h"

#include <QApplication>
#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QTest>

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
                QCOMPARE(shown.pixel(x, y), picture.pixel(x, y));
                ++nCompared;
            }
        }
        QVERIFY(nCompared > shown.width() * shown.height() / 2);
    }
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
