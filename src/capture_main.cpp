// movrel-capture: captures a web page for モヴレル. "--worker" is the engine's own process,
// started by the tool itself and by モヴレル's capture command.
#include "webcapture/CaptureTool.h"
#include "webcapture/CaptureWorker.h"

#include <cstring>

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--worker") == 0)
        return RunCaptureWorker(argc, argv);
    return RunCaptureTool(argc, argv);
}
