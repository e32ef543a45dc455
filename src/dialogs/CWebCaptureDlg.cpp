/*
 * Runs the page-capture command. The dialog takes an address, and accept checks it with
 * CheckCaptureAddress, keeping the dialog open when it is refused. Run goes back and forth between
 * the dialog and CaptureWithProgress until a capture gives a folder or the user cancels either
 * step. CaptureWithProgress drives a CCaptureRunner inside a local event loop and feeds its
 * progress into an application-modal progress dialog whose Cancel button stops the runner. After
 * the loop it reports the runner's notices and errors in message boxes.
 */
#include "CWebCaptureDlg.h"

#include "capture/CCaptureRunner.h"
#include "controls/CPrompt.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The same title is used for the address dialog and the progress window.
const QString kTitle = QStringLiteral("Webページを取り込む");
} // namespace

CWebCaptureDlg::CWebCaptureDlg(QWidget* pParent) : QDialog(pParent), m_pEdit(new QLineEdit(this)) {
    setWindowTitle(kTitle);
    m_pEdit->setObjectName(QStringLiteral("address"));
    m_pEdit->setPlaceholderText(QStringLiteral("https://"));
    m_pEdit->setMinimumWidth(420);
    auto* pLabel = new QLabel(QStringLiteral("取り込むWebページのアドレス(&A):"), this);
    // The buddy makes the label's &A mnemonic move focus to the address field.
    pLabel->setBuddy(m_pEdit);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    pButtons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &CWebCaptureDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CWebCaptureDlg::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pLabel);
    pLayout->addWidget(m_pEdit);
    pLayout->addWidget(pButtons);
}

void CWebCaptureDlg::SetAddress(const QString& strAddress) {
    m_pEdit->setText(strAddress);
}

void CWebCaptureDlg::accept() {
    QString strError;
    // On success m_url receives the checked address that Url() later returns; on failure strError
    // holds the reason shown to the user.
    if (!CheckCaptureAddress(m_pEdit->text(), m_url, strError)) {
        CPrompt::Error(this, strError);
        // Focus and selection let the user type a new address over the refused one at once.
        m_pEdit->setFocus();
        m_pEdit->selectAll();
        return;
    }
    QDialog::accept();
}

QString CWebCaptureDlg::Run(QWidget* pParent) {
    // The same dialog object is run on every pass, so the address typed last is still there after
    // a failed capture.
    CWebCaptureDlg dlg(pParent);
    // A failed capture brings the dialog back with the address, to correct or to try again.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return QString();
        CaptureOptions options;
        options.url = dlg.Url();
        bool bCancelled = false;
        const QString strFolder = CaptureWithProgress(pParent, options, &bCancelled);
        // An empty folder without cancellation means the capture failed and was already reported,
        // so the loop opens the dialog again.
        if (!strFolder.isEmpty() || bCancelled)
            return strFolder;
    }
}

QString CWebCaptureDlg::CaptureWithProgress(QWidget* pParent, const CaptureOptions& options,
                                            bool* pbCancelled) {
    CCaptureRunner runner;
    QProgressDialog progress(QStringLiteral("ページを読み込んでいます..."),
                             QStringLiteral("キャンセル"), 0, 100, pParent);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    // Shown at once, and neither closed nor reset on reaching 100, so it stays up until the
    // runner's finished signal ends the loop.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QObject::connect(&runner, &CCaptureRunner::progress, &progress,
                     [&progress](int nPercent, const QString& strText) {
                         // The percent is clamped, so 130 shows as 100 and -5 as 0; an empty text
                         // keeps the previous label.
                         progress.setValue(qBound(0, nPercent, 100));
                         if (!strText.isEmpty())
                             progress.setLabelText(strText);
                     });
    // Cancel only asks the runner to stop; the loop still waits for finished.
    QObject::connect(&progress, &QProgressDialog::canceled, &runner, &CCaptureRunner::Cancel);
    QEventLoop loop;
    // The quit connection is made before Start, and the local loop keeps the progress dialog and
    // its Cancel button working while this function waits.
    QObject::connect(&runner, &CCaptureRunner::finished, &loop, &QEventLoop::quit);
    // When Start fails there is no loop, and the code goes straight to the reporting below.
    if (runner.Start(CCaptureRunner::ToolPath(), options)) {
        progress.show();
        loop.exec();
    }
    // Hidden first, so the message boxes that follow appear without the progress window.
    progress.hide();
    if (pbCancelled)
        *pbCancelled = runner.WasCancelled();
    // A cancelled capture returns empty with no message at all.
    if (runner.WasCancelled())
        return QString();
    // Notices are shown one box each, whether or not a folder came back.
    for (const QString& strNotice : runner.Notices())
        CPrompt::Show(pParent, strNotice);
    if (runner.Folder().isEmpty())
        CPrompt::Error(pParent, runner.Error());
    return runner.Folder();
}
