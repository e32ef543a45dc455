// The program installed as a desktop program: what `cmake --install` lays down, that the menu
// entry and the AppStream file pass their validators, and that the program finds its help page
// where it is installed.
#include "app/CMainFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a command; its exit code, with what it printed in strOutput.
int Run(const QString& strProgram, const QStringList& args, QString& strOutput) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(strProgram, args);
    if (!process.waitForFinished(120000))
        return -1;
    strOutput = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

const QString kAppId = QStringLiteral("org.movrel.Movrel");

} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_strBuildDir = QFileInfo(qEnvironmentVariable("MOVREL_PROGRAM")).absolutePath();
        QVERIFY2(QFileInfo::exists(m_strBuildDir + "/cmake_install.cmake"),
                 "MOVREL_PROGRAM must name the program in its build folder");
        QVERIFY(m_prefix.isValid());
        QString strOutput;
        QCOMPARE(Run("cmake", {"--install", m_strBuildDir, "--prefix", m_prefix.path()}, strOutput),
                 0);
    }

    void layout_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "bin/movrel";
        QTest::newRow("menu entry") << "share/applications/" + kAppId + ".desktop";
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/" + kAppId + ".svg";
        QTest::newRow("48 px icon") << "share/icons/hicolor/48x48/apps/" + kAppId + ".png";
        QTest::newRow("appstream") << "share/metainfo/" + kAppId + ".metainfo.xml";
        QTest::newRow("help page") << "share/movrel/Movrel.html";
    }
    void layout() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(m_prefix.path() + u'/' + path).isFile(), qPrintable(path));
    }

    void iconIs48Pixels() {
        const QImage icon(m_prefix.path() + "/share/icons/hicolor/48x48/apps/" + kAppId + ".png");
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
        QVERIFY2(Run(program, args, strOutput) == 0, qPrintable(strOutput));
        // desktop-file-validate is silent when all is well; it prints hints as well as errors.
        if (program == "desktop-file-validate")
            QVERIFY2(strOutput.trimmed().isEmpty(), qPrintable(strOutput));
    }

    void menuEntryStartsTheInstalledProgram() {
        QFile file(m_prefix.path() + "/share/applications/" + kAppId + ".desktop");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QVERIFY(lines.contains("Exec=movrel"));
        QVERIFY(lines.contains("Icon=" + kAppId));
    }

    // Installed, the page lies in share/movrel below the prefix, not beside the program; a
    // program elsewhere finds it through the data folders of the desktop.
    void helpPageFoundInSharedDataFolder() {
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/Movrel.html"))
            QFAIL("no help page may lie beside the test program");
        const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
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
