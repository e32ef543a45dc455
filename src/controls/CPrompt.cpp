#include "CPrompt.h"

#include <QAbstractButton>
#include <utility>

namespace {
CPrompt::Answerer& answerer() {
    static CPrompt::Answerer s_answerer;
    return s_answerer;
}
QStringList& log() {
    static QStringList s_log;
    return s_log;
}
} // namespace

QMessageBox::StandardButton CPrompt::Show(QWidget* pParent, const QString& strText,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) {
    log().append(strText);
    if (answerer())
        return answerer()(strText, buttons);
    QMessageBox box(icon, QStringLiteral("モヴレル"), strText, buttons, pParent);
    // Japanese buttons even where Qt's translations are not installed.
    const std::pair<QMessageBox::StandardButton, const char*> texts[] = {
        {QMessageBox::Yes, "はい(&Y)"},
        {QMessageBox::No, "いいえ(&N)"},
        {QMessageBox::Cancel, "キャンセル"},
        {QMessageBox::Ok, "OK"}};
    for (const auto& [button, pText] : texts) {
        if (QAbstractButton* pButton = box.button(button))
            pButton->setText(QString::fromUtf8(pText));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CPrompt::SetAnswerer(Answerer a) {
    answerer() = std::move(a);
}

const QStringList& CPrompt::Log() {
    return log();
}

void CPrompt::ClearLog() {
    log().clear();
}
