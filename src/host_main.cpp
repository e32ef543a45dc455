// movrel-host: the native messaging host of モヴレル's browser extension. The browser starts it
// with its own arguments (the caller's origin or manifest), which are not needed here.
#include "host/NativeHost.h"

#include <QCoreApplication>
#include <unistd.h>

namespace {
// How long the browser may stay silent in the middle of a page.
constexpr int kIdleMs = 120000;
} // namespace

int main(int argc, char* argv[]) {
    // Picture plugins and the program beside this one are found through the application.
    QCoreApplication app(argc, argv);
    return RunNativeHost(STDIN_FILENO, STDOUT_FILENO, kIdleMs);
}
