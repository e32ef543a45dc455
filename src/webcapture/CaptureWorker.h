#pragma once

// The worker half of movrel-capture ("movrel-capture --worker [options] URL"): renders the page
// off screen and reports on its standard output in the lines CCaptureRunner reads.
int RunCaptureWorker(int argc, char** argv);
