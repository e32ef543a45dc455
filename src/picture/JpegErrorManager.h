#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// How the decoders leave libjpeg on an error: a jump back to the caller's setjmp with the
// message kept. Plain data only, as the decoder leaves its functions with longjmp.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char szMessage[JMSG_LENGTH_MAX];
    // A scan that runs out of data goes on with zero bits (grey rows); true stops there too.
    bool bStopOnCutScan;
    // With bStopOnCutScan: a scan cut by the end of the file still goes on (a progressive
    // picture is then whole, short of detail); only one cut by bad data stops.
    bool bKeepScanCutAtEnd;
    // The file ended before the decoder had what it wanted (it was given an end marker), and a
    // scan ran out of data (kept going with zero bits).
    bool bInputEnded;
    bool bScanCut;
    // Set before leaving with longjmp from elsewhere (a progress callback asked to stop).
    bool bStopped;
};

// Makes the manager the decoder's error handler; the result is for info.err.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager, bool bStopOnCutScan);

// After a progressive picture has been read to its end: whether every bit of every coefficient
// came (a file cut between two scans ends cleanly, but short of detail). True for a baseline one.
bool JpegScansComplete(const jpeg_decompress_struct& info);
