#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

// Every message box of the program goes through here, so tests can answer without a window.
class CPrompt {
public:
    using Answerer = std::function<QMessageBox::StandardButton(
        const QString& strText, QMessageBox::StandardButtons buttons)>;

    // Shows a message box titled "モヴレル" and returns the button chosen.
    static QMessageBox::StandardButton Show(QWidget* pParent, const QString& strText,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::Icon icon = QMessageBox::Information);
    static void Error(QWidget* pParent, const QString& strText) {
        Show(pParent, strText, QMessageBox::Ok, QMessageBox::Warning);
    }
    static bool AskYesNo(QWidget* pParent, const QString& strText) {
        return Show(pParent, strText, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) ==
               QMessageBox::Yes;
    }

    // A message box (or the answerer standing in for it) is waiting for its answer.
    static bool IsOpen();

    // Tests: answer every prompt with the function instead of a window (empty: windows again).
    static void SetAnswerer(Answerer answerer);
    // Tests: every text shown since the last ClearLog.
    static const QStringList& Log();
    static void ClearLog();
};
