/*
 * Routes every message box through Show, which logs the text, counts open prompts, and either
 * hands the question to a test answerer or runs a modal QMessageBox with Japanese button texts.
 * The answerer, the log and the open count are file-level statics shared by all calls.
 */
#include "CPrompt.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <utility>

namespace {
// Function-local statics are created on first use.
CPrompt::Answerer& answerer() {
    static CPrompt::Answerer s_answerer;
    return s_answerer;
}
QStringList& log() {
    static QStringList s_log;
    return s_log;
}
// A counter rather than a flag: exec runs a nested event loop in which another Show can start, and
// IsOpen stays true until the outermost prompt ends.
int s_nOpen = 0;

// A Yes/No question is answered with its buttons only. Qt would take Escape or closing the box
// for No, and for the save question No drops the changes.
class CNeedsAnswer : public QObject {
public:
    // The filter is a child of the box and is deleted with it.
    explicit CNeedsAnswer(QMessageBox* pBox) : QObject(pBox), m_pBox(pBox) {
        pBox->setWindowFlag(Qt::WindowCloseButtonHint, false);
        pBox->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pWatched != m_pBox)
            return false;
        if (pEvent->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape)
            return true;
        // A close request with no button clicked yet, such as from the window manager, is refused;
        // once a button has been clicked, the close passes.
        if (pEvent->type() == QEvent::Close && !m_pBox->clickedButton()) {
            pEvent->ignore();
            return true;
        }
        return false;
    }

private:
    QMessageBox* m_pBox;
};
} // namespace

QMessageBox::StandardButton CPrompt::Show(QWidget* pParent, const QString& strText,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon) {
    log().append(strText);
    ++s_nOpen;
    // The guard decrements the count on both return paths.
    const auto closed = qScopeGuard([] { --s_nOpen; });
    // An empty std::function tests false, so after an empty SetAnswerer the real windows are shown
    // again.
    if (answerer())
        return answerer()(strText, buttons);
    QMessageBox box(icon, QStringLiteral("モヴレル"), strText, buttons, pParent);
    if (buttons == (QMessageBox::Yes | QMessageBox::No))
        new CNeedsAnswer(&box);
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
    // With standard buttons, exec returns the StandardButton value of the button that was clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool CPrompt::IsOpen() {
    return s_nOpen > 0;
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
