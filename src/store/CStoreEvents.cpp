/*
 * One process-wide instance relays reports of folder changes as a signal.
 */
#include "CStoreEvents.h"

CStoreEvents& CStoreEvents::Instance() {
    static CStoreEvents events;
    return events;
}

void CStoreEvents::Changed(const QString& strPath) {
    emit Instance().folderChanged(strPath);
}
