#pragma once

// ファイル > Webページを取り込む...: asks for a page address, captures the page with a progress
// dialog that can be cancelled, and gives the capture folder back for the import.

#include "CaptureOptions.h"

#include <QDialog>
#include <QUrl>

class QLineEdit;

class CWebCaptureDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWebCaptureDlg(QWidget* pParent = nullptr);

    void SetAddress(const QString& strAddress);
    // The checked address after OK.
    const QUrl& Url() const { return m_url; }

    // The whole command. The capture folder, or empty when the user cancelled or the capture
    // failed (the user was told why).
    static QString Run(QWidget* pParent);
    // Captures options.url with the progress dialog; the capture folder or empty, as Run.
    static QString CaptureWithProgress(QWidget* pParent, const CaptureOptions& options);

public slots:
    // A refused address keeps the dialog open, with the reason in a message box.
    void accept() override;

private:
    QLineEdit* m_pEdit;
    QUrl m_url;
};
