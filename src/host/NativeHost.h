#pragma once

// movrel-host, the native messaging host of the browser extension: reads one page
// (CHostSession's messages) from the browser, writes the capture folder, hands it to モヴレル with
// "/FromIE" and answers {"ok": bool, "message": Japanese text} before it ends. The browser
// starts it for the extensions its manifest names, and ends the channel when it is done.
//
// Returns the exit code: 0 when the page was handed over.
int RunNativeHost(int nInFd, int nOutFd, int nIdleMs);
