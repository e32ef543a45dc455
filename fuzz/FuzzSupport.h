#pragma once

// What every harness shares: a Qt application object for the layers that want one, and a
// private temporary folder for the layers that read files.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

template <class App = QCoreApplication> App& Application() {
    static int argc = 1;
    static char name[] = "movrel-fuzz";
    static char* argv[] = {name, nullptr};
    static App app(argc, argv);
    return app;
}

inline const QString& TempFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

// The input as the file strName in the temporary folder; its path.
inline QString WriteInput(const QString& strName, const uint8_t* data, size_t size) {
    const QString strPath = TempFolder() + u'/' + strName;
    QFile file(strPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return strPath;
}

} // namespace fuzz
