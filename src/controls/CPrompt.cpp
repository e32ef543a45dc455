#include "CPrompt.h"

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
