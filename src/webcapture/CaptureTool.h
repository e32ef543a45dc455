#pragma once

#include <QString>

// The command-line tool "movrel-capture [options] URL": captures the page (through its own
// worker process) into a fresh capture folder and hands it to モヴレル with "/FromIE", which
// starts the program when none runs. Messages go to standard error and, when there is a
// display, to a message box. Exit code 0 on success.
int RunCaptureTool(int argc, char** argv);
