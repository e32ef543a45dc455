// Named pipes where scrap files belong: every reader refuses them at once, the program starts,
// shows the scrap and searches through it, and thumbnails load while the global thread pool is
// taken.

#include "app/CMainFrame.h"
#include "controls/CPrompt.h"
#include "controls/CommandIds.h"
#include "doc/CMovrelDoc.h"
#include "doc/CMovrelView.h"
#include "doc/CSBTabCtrl.h"
#include "page/PageTypes.h"
#include "picture/CPictureCodec.h"
#include "store/CIniFile.h"
#include "store/CaptureImport.h"
#include "store/ScrapStore.h"
#include "store/TextSearch.h"
#include "tabs/CImageListCtrl.h"
#include "tabs/CImageListModel.h"
#include "tabs/CImageLoader.h"
#include "tabs/CImagesView.h"
#include "tabs/CTextView.h"
#include "tabs/ImageFiles.h"
#include "tree/CFolderTreeCtrl.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A reader that opens a pipe for reading waits for a writer. After a grace time the guard plays
// the writer, so a blocked reader goes on (and the test ends), and remembers it had to.
class CPipeGuard {
public:
    explicit CPipeGuard(QStringList pipes) : m_pipes(std::move(pipes)) {
        m_thread = std::thread([this] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_bStop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
                    continue;
                for (const QString& strPipe : std::as_const(m_pipes)) {
                    const int fd =
                        ::open(QFile::encodeName(strPipe).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        m_bBlocked.store(true);
                        ::close(fd);
                    }
                }
            }
        });
    }
    ~CPipeGuard() { Stop(); }
    // True when a reader was still waiting on a pipe after the grace time.
    bool Stop() {
        m_bStop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        return m_bBlocked.load();
    }

private:
    QStringList m_pipes;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bBlocked{false};
};

bool MakePipe(const QString& strPath) {
    return ::mkfifo(QFile::encodeName(strPath).constData(), 0600) == 0;
}

void WriteContent(const QString& strFolder, const QString& strText) {
    QFile file(strFolder + QStringLiteral("/Content.txt"));
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : strText) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

class TestSpecialFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.path() + QStringLiteral("/config"));
    }
    void init() {
        CPrompt::ClearLog();
        CPrompt::SetAnswerer(
            [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }
    void cleanup() { CPrompt::SetAnswerer({}); }

    // Each reader of scrap files, given a pipe under the name it reads.
    void readersRefusePipes_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("name");
        for (const char* psz : {"picture", "reduced picture", "picture size", "picture list"})
            QTest::newRow(psz) << psz << "Images/p0.png";
        QTest::newRow("reduced JPEG") << "reduced picture"
                                      << "Images/p0.jpg";
        QTest::newRow("page picture") << "picture"
                                      << "Main.jpg";
        QTest::newRow("Content.txt") << "text"
                                     << "Content.txt";
        QTest::newRow("search") << "search"
                                << "Content.txt";
        QTest::newRow("ImageView.ini") << "ini"
                                       << "ImageView.ini";
        QTest::newRow("Scrap.ini") << "sort settings"
                                   << "Scrap.ini";
        QTest::newRow("copy") << "copy"
                              << "Images/p0.png";
        QTest::newRow("import") << "import"
                                << "Content.txt";
    }
    void readersRefusePipes() {
        QFETCH(QString, reader);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString strScrap = dir.path() + QStringLiteral("/スクラップ");
        QVERIFY(QDir().mkpath(strScrap + QStringLiteral("/Images")));
        const QString strPipe = strScrap + u'/' + name;
        QVERIFY(MakePipe(strPipe));
        CPipeGuard guard({strPipe});
        const int nFormat = name.endsWith(QLatin1String(".png")) ? PICTURE_PNG : PICTURE_JPEG;
        if (reader == "picture") {
            QImage image;
            QCOMPARE(CPictureCodec::Load(strPipe, nFormat, image), CPictureCodec::LOAD_FAILED);
        } else if (reader == "reduced picture") {
            QImage image;
            QSize full;
            QVERIFY(CPictureCodec::LoadReduced(strPipe, nFormat, QSize(64, 64), image, full) !=
                    CPictureCodec::LOAD_OK);
        } else if (reader == "picture size") {
            QSize size;
            QVERIFY(!CPictureCodec::ReadSize(strPipe, nFormat, size));
        } else if (reader == "picture list") {
            QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(strScrap + "/Images/a.png"));
            QCOMPARE(ListImageNames(strScrap + QStringLiteral("/Images"), true),
                     QStringList{QStringLiteral("a.png")});
        } else if (reader == "text") {
            QString strText;
            QVERIFY(!ReadContentText(strScrap, strText));
        } else if (reader == "search") {
            QCOMPARE(CTextMatcher(QStringLiteral("語"), false).TestContentFile(strScrap), -1);
        } else if (reader == "ini") {
            QCOMPARE(CIniFile::GetInt(strPipe, QStringLiteral("ViewMode"),
                                      QStringLiteral("ViewMode"), 7),
                     7);
            // Nor is it replaced: what could not be read is never written over.
            QVERIFY(!CIniFile::WriteInt(strPipe, QStringLiteral("ViewMode"),
                                        QStringLiteral("ViewMode"), 1));
        } else if (reader == "sort settings") {
            const SortSettings settings = LoadSortSettings(strScrap);
            QCOMPARE(settings.nSortType, 1);
            QCOMPARE(settings.nCustomSortID, 0);
        } else if (reader == "copy") {
            QString strError;
            QVERIFY(!CopyFileAtomically(strPipe, dir.path() + QStringLiteral("/copy.png"),
                                        CAtomicFile::CreateNew, &strError));
            QCOMPARE(strError, QStringLiteral("通常のファイルではありません。"));
            QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/copy.png")));
        } else if (reader == "import") {
            const QString strTarget = dir.path() + QStringLiteral("/取り込み先");
            QVERIFY(QDir().mkpath(strTarget));
            ImportCapture(strScrap, strTarget);
            QVERIFY(!QFileInfo::exists(strTarget + QStringLiteral("/Content.txt")));
        } else {
            QFAIL("unknown reader");
        }
        QVERIFY2(!guard.Stop(), "a reader waited on the pipe");
    }

    // The loader of the picture lists has threads of its own: with every thread of the global
    // pool taken (painting waits for those), it still works through its files.
    void loaderDoesNotNeedTheGlobalPool() {
        QSemaphore release;
        const int nThreads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < nThreads; ++i)
            QThreadPool::globalInstance()->start([&release] { release.acquire(); });
        const auto freePool = qScopeGuard([&] {
            release.release(nThreads);
            QThreadPool::globalInstance()->waitForDone();
        });
        CImageLoader loader;
        QSignalSpy finished(&loader, &CImageLoader::finished);
        QSignalSpy loaded(&loader, &CImageLoader::itemLoaded);
        loader.Start(QStringLiteral("/nowhere"), {{0, QStringLiteral("a.png")}},
                     [](const QString&, const QString&) { return LoadedItem(); });
        QVERIFY(finished.wait(5000));
        QCOMPARE(loaded.size(), 1);
    }

    // The program started on a scrap whose Content.txt and one picture are pipes: the window
    // comes up, the tabs show what there is, and a search runs past that scrap to a hit.
    void startAndSearchPastPipes() {
        const QString strRoot = m_dir.path() + QStringLiteral("/Documents/モヴレル");
        const QString strPiped = strRoot + QStringLiteral("/記事1");
        const QString strOther = strRoot + QStringLiteral("/記事2");
        QVERIFY(QDir().mkpath(strPiped + QStringLiteral("/Images")));
        QVERIFY(QDir().mkpath(strOther));
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(strPiped + QStringLiteral("/Main.jpg"), "JPG"));
        QVERIFY(picture.save(strOther + QStringLiteral("/Main.jpg"), "JPG"));
        QVERIFY(picture.save(strPiped + QStringLiteral("/Images/a.png")));
        WriteContent(strOther, QStringLiteral("探す語"));
        const QStringList pipes = {strPiped + QStringLiteral("/Content.txt"),
                                   strPiped + QStringLiteral("/Images/p0.png")};
        for (const QString& strPipe : pipes)
            QVERIFY(MakePipe(strPipe));
        const QByteArray ini("[SortType]\r\nSortType=2\r\n[CustomSortID]\r\nCustomSortID=0\r\n");
        QFile sort(strRoot + QStringLiteral("/Scrap.ini"));
        QVERIFY(sort.open(QIODevice::WriteOnly));
        sort.write(ini);
        sort.close();

        CPipeGuard guard(pipes);
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.InitFrame(strRoot, strPiped));
        CMovrelDoc* pDoc = frame.GetDocument();
        QTRY_VERIFY(pDoc->IsLoaded());
        QCOMPARE(pDoc->GetPathName(), strPiped);
        frame.GetScrapView()->GetTabCtrl()->OnButton(IDC_TAB_IMAGES);
        CImagesView* pImages = frame.GetImagesView();
        QCOMPARE(pImages->ListedNames(), QStringList{QStringLiteral("a.png")});
        CImageListCtrl* pList = pImages->GetActiveList();
        QTRY_VERIFY(!pList->GetModel()->Thumbnail(0).isNull());
        QVERIFY(!frame.grab().isNull());

        frame.GetTreeCtrl()->setCurrentItem(frame.GetTreeCtrl()->GetRootItem());
        QSignalSpy finished(frame.GetTreeCtrl(), &CFolderTreeCtrl::findFinished);
        emit frame.fullTextFindNext(QStringLiteral("語"), false, true);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(pDoc->GetPathName(), strOther);
        QCOMPARE(frame.GetTextView()->textCursor().selectedText(), QStringLiteral("語"));
        QVERIFY2(!guard.Stop(), "a reader waited on a pipe");
    }
};

QTEST_MAIN(TestSpecialFiles)
#include "tst_specialfiles.moc"
