/*
 * Routes libjpeg errors and warnings into a JpegErrorManager: a fatal error formats its message
 * into szMessage and longjmps to the manager's jump buffer, so the caller must have called setjmp
 * on it before any decoding call. Warnings only set flags, except that a cut scan also jumps when
 * the manager was set to stop on one.
 */
#include "picture/JpegErrorManager.h"

#include <jerror.h>

namespace {

void JpegErrorExit(j_common_ptr pInfo) {
    auto* pManager = reinterpret_cast<JpegErrorManager*>(pInfo->err);
    (*pInfo->err->format_message)(pInfo, pManager->szMessage);
    longjmp(pManager->jump, 1);
}

void JpegEmitMessage(j_common_ptr pInfo, int nLevel) {
    if (nLevel >= 0)
        return; // trace messages
    auto* pManager = reinterpret_cast<JpegErrorManager*>(pInfo->err);
    const int nCode = pInfo->err->msg_code;
    if (nCode == JWRN_JPEG_EOF)
        pManager->bInputEnded = true;
    if (nCode == JWRN_HIT_MARKER || nCode == JWRN_MUST_RESYNC)
        pManager->bScanCut = true;
    // A cut seen after the input already ran out is let through when bKeepScanCutAtEnd is set,
    // leaving that case to the caller's flags.
    if (pManager->bStopOnCutScan && (nCode == JWRN_HIT_MARKER || nCode == JWRN_MUST_RESYNC) &&
        !(pManager->bKeepScanCutAtEnd && pManager->bInputEnded)) {
        (*pInfo->err->format_message)(pInfo, pManager->szMessage);
        longjmp(pManager->jump, 1);
    }
}

} // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager& manager, bool bStopOnCutScan) {
    jpeg_error_mgr* pError = jpeg_std_error(&manager.pub);
    manager.pub.error_exit = JpegErrorExit;
    manager.pub.emit_message = JpegEmitMessage;
    // Every flag is reset so a reused manager reports only the new stream.
    manager.szMessage[0] = '\0';
    manager.bStopOnCutScan = bStopOnCutScan;
    manager.bKeepScanCutAtEnd = false;
    manager.bInputEnded = false;
    manager.bScanCut = false;
    manager.bStopped = false;
    return pError;
}

bool JpegScansComplete(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode)
        return true;
    // In progressive mode any nonzero coef_bits entry means a coefficient's bits were not all
    // delivered by the scans read.
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0)
                return false;
    return true;
}
