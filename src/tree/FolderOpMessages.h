#pragma once

#include "store/FolderOps.h"

#include <QString>

// The message for a folder operation the disk refused. strName is the folder the operation acted
// on; strNewName, for a rename, the name it was to get, and for a drop the folder dropped onto.
enum class FolderOpKind { Rename, Drop };
QString FolderOpMessage(FolderOpKind kind, FolderOpResult result, const QString& strName,
                        const QString& strNewName = QString());
