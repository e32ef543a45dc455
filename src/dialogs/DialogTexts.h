#pragma once

#include <QString>

// Messages of the add dialogs shown when a typed name or a new folder cannot be used.
namespace DialogTexts {
inline QString UnusableName() {
    return QStringLiteral("この名前ではフォルダを作成できません。\n別の名前を入力してください。");
}
inline QString CannotCreate(const QString& strPath) {
    return QStringLiteral("フォルダを作成できませんでした。\n%1").arg(strPath);
}
} // namespace DialogTexts
