// Content.txt: any bytes decode, and what this program writes decodes to the same text.
#include "FuzzSupport.h"
#include "store/ScrapStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Application();
    const QString strText =
        DecodeContentText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!WriteContentText(fuzz::TempFolder(), strText))
        return 0;
    QString strBack;
    if (!ReadContentText(fuzz::TempFolder(), strBack) || strBack != strText)
        __builtin_trap();
    return 0;
}
