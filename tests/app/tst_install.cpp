// The program installed as a desktop program: what `cmake --install` lays down, that the menu
// entry and the AppStream file pass their validators, and that the program finds its help page
// where it is installed.
#include "app/CMainFrame.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a command; its exit code, with what it printed in strOutput.
int Run(const QString& strProgram, const QStringList& args, QString& strOutput) {
    // Standard output and error are merged, so a validator's complaints end up in strOutput
    // whichever channel it uses.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(strProgram, args);
    // Waits at most 120 seconds; when the process does not finish, the result is −1 and strOutput
    // is left as it was.
    if (!process.waitForFinished(120000))
        return -1;
    strOutput = QString::fromUtf8(process.readAll());
    // A crash is also reported as −1, so callers expecting 0 see a crash and a timeout alike as
    // failure.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// One id names the desktop entry, both icons and the AppStream file, and the desktop entry's Icon
// key.
const QString kAppId = QStringLiteral("org.movrel.Movrel");

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // MOVREL_PROGRAM names the built program; its folder must be the build folder, which is
        // where cmake_install.cmake lies.
        m_strBuildDir = QFileInfo(qEnvironmentVariable("MOVREL_PROGRAM")).absolutePath();
        QVERIFY2(QFileInfo::exists(m_strBuildDir + "/cmake_install.cmake"),
                 "MOVREL_PROGRAM must name the program in its build folder");
        QVERIFY(m_prefix.isValid());
        QString strOutput;
        // One install into the temporary prefix serves every test; all later checks read below
        // m_prefix.
        QCOMPARE(Run("cmake", {"--install", m_strBuildDir, "--prefix", m_prefix.path()}, strOutput),
                 0);
    }

    void layout_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "bin/movrel";
        QTest::newRow("capture tool") << "bin/movrel-capture";
        QTest::newRow("browser host") << "bin/movrel-host";
        QTest::newRow("Chromium extension") << "share/chromium/extensions/movrel/manifest.json";
        QTest::newRow("Firefox extension")
            << "share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
               "movrel@movrel.org.xpi";
        QTest::newRow("copyright") << "share/doc/movrel/copyright";
        QTest::newRow("menu entry") << "share/applications/" + kAppId + ".desktop";
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/" + kAppId + ".svg";
        QTest::newRow("48 px icon") << "share/icons/hicolor/48x48/apps/" + kAppId + ".png";
        QTest::newRow("appstream") << "share/metainfo/" + kAppId + ".metainfo.xml";
        QTest::newRow("help page") << "share/movrel/Movrel.html";
    }
    void layout() {
        QFETCH(QString, path);
        // Each row names a path below the prefix that must exist as a regular file, not as a
        // folder.
        QVERIFY2(QFileInfo(m_prefix.path() + u'/' + path).isFile(), qPrintable(path));
    }

    void iconIs48Pixels() {
        const QImage icon(m_prefix.path() + "/share/icons/hicolor/48x48/apps/" + kAppId + ".png");
        // The PNG in the 48x48 folder must really be 48 by 48 pixels.
        QCOMPARE(icon.size(), QSize(48, 48));
    }

    void validators_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop-file-validate")
            << "desktop-file-validate"
            << QStringList{m_prefix.path() + "/share/applications/" + kAppId + ".desktop"};
        QTest::newRow("appstreamcli")
            << "appstreamcli"
            << QStringList{"validate", "--no-net",
                           m_prefix.path() + "/share/metainfo/" + kAppId + ".metainfo.xml"};
    }
    void validators() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QString strOutput;
        // A nonzero exit fails the row and shows what the validator printed.
        QVERIFY2(Run(program, args, strOutput) == 0, qPrintable(strOutput));
        // desktop-file-validate is silent when all is well; it prints hints as well as errors.
        if (program == "desktop-file-validate")
            QVERIFY2(strOutput.trimmed().isEmpty(), qPrintable(strOutput));
    }

    // The host manifests in each browser's folder start the installed host, for exactly the
    // installed extension: Chromium's id is the one its key gives, Firefox's the add-on id.
    void hostManifests_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("Chromium") << "etc/chromium/native-messaging-hosts/org.movrel.host.json";
        QTest::newRow("Google Chrome")
            << "etc/opt/chrome/native-messaging-hosts/org.movrel.host.json";
        QTest::newRow("Firefox") << "lib/mozilla/native-messaging-hosts/org.movrel.host.json";
    }
    // Every host manifest must start the installed host binary by its absolute path below the
    // prefix, and that file must be executable.
    void hostManifests() {
        QFETCH(QString, path);
        QFile file(m_prefix.path() + u'/' + path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QJsonObject host = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(host.value("name").toString(), QStringLiteral("org.movrel.host"));
        QCOMPARE(host.value("type").toString(), QStringLiteral("stdio"));
        QCOMPARE(host.value("path").toString(), m_prefix.path() + "/bin/movrel-host");
        QVERIFY(QFileInfo(host.value("path").toString()).isExecutable());
        // The Firefox form lists allowed_extensions and must allow exactly the installed add-on
        // id; the Chromium forms are checked after it.
        if (host.contains("allowed_extensions")) {
            QCOMPARE(host.value("allowed_extensions").toArray(),
                     QJsonArray{QStringLiteral("movrel@movrel.org")});
            return;
        }
        QFile extension(m_prefix.path() + "/share/chromium/extensions/movrel/manifest.json");
        QVERIFY(extension.open(QIODevice::ReadOnly));
        // The Chromium extension's manifest carries its key in base64; decoded, it must not be
        // empty.
        const QByteArray key = QByteArray::fromBase64(QJsonDocument::fromJson(extension.readAll())
                                                          .object()
                                                          .value("key")
                                                          .toString()
                                                          .toLatin1());
        QVERIFY(!key.isEmpty());
        // The id is the first 32 hex digits of the SHA-256 hash of the key, each digit turned into
        // the letter 'a' plus its value: '0' becomes 'a', '9' 'j', 'f' 'p'.
        QString strId;
        for (char c : QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            strId += QChar(u'a' + QByteArray(1, c).toInt(nullptr, 16));
        // Exactly one origin is allowed, the extension with the id worked out above.
        QCOMPARE(host.value("allowed_origins").toArray(),
                 QJsonArray{QStringLiteral("chrome-extension://%1/").arg(strId)});
    }

    void menuEntryStartsTheInstalledProgram() {
        QFile file(m_prefix.path() + "/share/applications/" + kAppId + ".desktop");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Split at '\n' only, so each line is compared whole.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QVERIFY(lines.contains("Exec=movrel"));
        QVERIFY(lines.contains("Icon=" + kAppId));
    }

    // Installed, the page lies in share/movrel below the prefix, not beside the program; a
    // program elsewhere finds it through the data folders of the desktop.
    void helpPageFoundInSharedDataFolder() {
        // A copy beside the test program would be found before the data folders, so the lookup
        // below must succeed through XDG_DATA_DIRS alone.
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Movrel.html"))
            QFAIL("no help page may lie beside the test program");
        const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
        // XDG_DATA_DIRS points only at the prefix's share folder during the lookup and is restored
        // right after it.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_prefix.path() + "/share"));
        const QString strFound = CMainFrame::HelpFilePath();
        qputenv("XDG_DATA_DIRS", oldDirs);
        QCOMPARE(strFound, m_prefix.path() + "/share/movrel/Movrel.html");
    }

private:
    QString m_strBuildDir;
    QTemporaryDir m_prefix;
};

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
