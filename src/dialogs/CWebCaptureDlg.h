#pragma once

// ファイル > Webページを取り込む...: asks for a page address, captures the page with a progress
// dialog that can be cancelled, and gives the capture folder back for the import.

#include "capture/CaptureOptions.h"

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

    // The whole command. The capture folder, or empty when the user cancelled. A failed
    // capture is explained and the dialog comes back with the address.
    static QString Run(QWidget* pParent);
    // Captures options.url with the progress dialog; the capture folder, or empty when the
    // capture failed (the user was told why) or the user cancelled it (*pbCancelled).
    static QString CaptureWithProgress(QWidget* pParent, const CaptureOptions& options,
                                       bool* pbCancelled = nullptr);

public slots:
    // A refused address keeps the dialog open, with the reason in a message box.
    void accept() override;

private:
    QLineEdit* m_pEdit;
    QUrl m_url;
};
