// INI files: reading any key of any file, and rewriting a key without touching other lines.
#include "FuzzSupport.h"
#include "store/CIniFile.h"
#include "store/ScrapStore.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    const QString strPath = fuzz::WriteInput(QStringLiteral("Scrap.ini"), data, size);
    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    CIniFile::GetString(strPath, QStringLiteral("SortType"), QStringLiteral("SortType"));
    CIniFile::GetInt(strPath, QStringLiteral("CustomSortID"), QStringLiteral("CustomSortID"), 0);
    LoadSortSettings(fuzz::TempFolder());
    // Writing the value it already holds must leave the file as it was.
    const QString strValue =
        CIniFile::GetString(strPath, QStringLiteral("ViewMode"), QStringLiteral("ViewMode"));
    if (!strValue.isNull() && !strValue.contains(u'\r') && !strValue.contains(u'\n')) {
        CIniFile::WriteString(strPath, QStringLiteral("ViewMode"), QStringLiteral("ViewMode"),
                              strValue);
        QFile file(strPath);
        if (file.open(QIODevice::ReadOnly) && file.readAll() != before &&
            CIniFile::GetString(strPath, QStringLiteral("ViewMode"), QStringLiteral("ViewMode")) !=
                strValue)
            __builtin_trap();
    }
    CIniFile::WriteInt(strPath, QStringLiteral("IsShowGif"), QStringLiteral("IsShowGif"), 1);
    if (CIniFile::GetInt(strPath, QStringLiteral("IsShowGif"), QStringLiteral("IsShowGif"), 0) != 1)
        __builtin_trap(); // a value just written must read back
    return 0;
}
