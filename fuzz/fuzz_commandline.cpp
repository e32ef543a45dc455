// The command line of a start: the hand-over switch and the proposed scrap name.
#include "FuzzSupport.h"
#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    const QString strLine = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString strPath = ReadHandOverSwitch(JoinCommandLine(strLine.split(u'\n')));
    LongPathName(strPath);
    QString strName;
    if (GetProposedScrapName(strPath, strName) && strName.size() >= strPath.size())
        __builtin_trap(); // the name is a part of the path
    IsSameOrBelow(strPath, fuzz::TempFolder());
    return 0;
}
