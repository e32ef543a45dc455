/*
 * Picks the message for a refused folder operation, first by result and then by kind. Any result
 * not named below gets a generic failure text worded for a rename or for a drop.
 */
#include "FolderOpMessages.h"

QString FolderOpMessage(FolderOpKind kind, FolderOpResult result, const QString& strName,
                        const QString& strNewName) {
    switch (result) {
    case FolderOpResult::TargetExists:
        if (kind == FolderOpKind::Rename)
            return QStringLiteral(
                       "「%1」という名前のフォルダは既にあります。\n別の名前を指定してください。")
                .arg(strNewName);
        return QStringLiteral(
                   "移動先に「%1」という名前のフォルダが既にあります。\n何も変更しませんでした。")
            .arg(strName);
    case FolderOpResult::IntoItself:
        return QStringLiteral(
                   "「%1」を、そのフォルダ自身やその中のフォルダには移動またはコピーできません。")
            .arg(strName);
    // For a missing target the message names strNewName, the folder dropped onto; for a missing
    // source it names the folder acted on.
    case FolderOpResult::SourceMissing:
    case FolderOpResult::TargetMissing:
        return QStringLiteral(
                   "「%1」が見つかりません。\n[最新の情報に更新] (F5) で表示を更新してください。")
            .arg(result == FolderOpResult::TargetMissing ? strNewName : strName);
    default:
        if (kind == FolderOpKind::Rename)
            return QStringLiteral("「%1」を処理できませんでした。").arg(strName);
        return QStringLiteral(
                   "「%1」を移動またはコピーできませんでした。\n何も変更しませんでした。")
            .arg(strName);
    }
}
