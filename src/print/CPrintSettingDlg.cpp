/*
 * Runs the 印刷設定 dialog over its own copy of a PrintSettings record. The constructor lays out and
 * wires the controls. The first show writes m_settings into them, and after that each click reads
 * them back into m_settings with messages off, so the enable rules and the orientation picture
 * follow the record. accept reads the controls again with messages on, range-checks the number the
 * chosen fit mode uses, and closes only when both pass.
 */
#include "print/CPrintSettingDlg.h"

#include "controls/CPrompt.h"
#include "dialogs/CDialogUnits.h"
#include "print/CUpDownCtrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

// Each control carries its dialog number, in decimal, as its object name.
QRadioButton* MakeRadio(const QString& strText, int nID, const QRect& rc, QWidget* pParent) {
    auto* pButton = new QRadioButton(strText, pParent);
    pButton->setObjectName(QString::number(nID));
    pButton->setGeometry(rc);
    return pButton;
}

// The validator lets through any count of digits, so a number too large for int gets past it and
// fails only when read.
QLineEdit* MakeNumberBox(int nID, const QRect& rc, QWidget* pParent) {
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QString::number(nID));
    pEdit->setGeometry(rc);
    pEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits only as typed; an emptied box is still possible and is caught on confirm.
    pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pEdit));
    return pEdit;
}

} // namespace

QPixmap CPrintSettingDlg::OrientationPicture(bool bLandscape) {
    // A sheet with a folded corner and a few lines of text, upright or on its side.
    const QSize size = bLandscape ? QSize(32, 24) : QSize(24, 32);
    // The sheet is centred in a 32-pixel square, so both pictures have one size: portrait 24×32
    // sits at (4,0), landscape 32×24 at (0,4).
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter dc(&pixmap);
    const QRect rcSheet(QPoint((32 - size.width()) / 2, (32 - size.height()) / 2), size);
    const int nFold = 7;
    QPainterPath sheet;
    sheet.moveTo(rcSheet.topLeft());
    sheet.lineTo(rcSheet.right() - nFold, rcSheet.top());
    sheet.lineTo(rcSheet.right(), rcSheet.top() + nFold);
    sheet.lineTo(rcSheet.bottomRight());
    sheet.lineTo(rcSheet.bottomLeft());
    sheet.closeSubpath();
    dc.setPen(QPen(QColor(60, 60, 60), 1));
    dc.setBrush(Qt::white);
    // The half-pixel shift puts the 1-pixel outline on pixel centres.
    dc.drawPath(sheet.translated(0.5, 0.5));
    dc.setBrush(QColor(200, 200, 200));
    QPolygon fold;
    fold << QPoint(rcSheet.right() - nFold, rcSheet.top())
         << QPoint(rcSheet.right() - nFold, rcSheet.top() + nFold)
         << QPoint(rcSheet.right(), rcSheet.top() + nFold);
    dc.drawPolygon(fold);
    dc.setPen(QPen(QColor(40, 90, 180), 2));
    // Lines start 4 below the fold and stop 3 above the bottom: portrait draws y = 11, 15, 19, 23,
    // 27, landscape y = 15, 19, 23.
    for (int y = rcSheet.top() + nFold + 4; y < rcSheet.bottom() - 3; y += 4)
        dc.drawLine(rcSheet.left() + 4, y, rcSheet.right() - 4, y);
    return pixmap;
}

CPrintSettingDlg::CPrintSettingDlg(QWidget* pParent) : QDialog(pParent) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("印刷設定"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setFont(CDialogUnits::DialogFont());
    CDialogUnits du(font());
    du.FitText(QStringLiteral("全体を１ページに収める"), 80);
    setFixedSize(du.MapSize(246, 210));

    auto* pOrientationBox = new QGroupBox(QStringLiteral("印刷の向き"), this);
    pOrientationBox->setObjectName(QString::number(IDC_ORIENTATION_GROUP));
    pOrientationBox->setGeometry(du.Map(12, 12, 96, 68));
    auto* pColorBox = new QGroupBox(QStringLiteral("印刷カラーモード"), this);
    pColorBox->setGeometry(du.Map(12, 104, 96, 32));
    auto* pFitBox = new QGroupBox(QStringLiteral("拡大縮小"), this);
    pFitBox->setObjectName(QString::number(IDC_FIT_GROUP));
    pFitBox->setGeometry(du.Map(122, 12, 111, 158));
    for (QGroupBox* pBox : {pOrientationBox, pColorBox, pFitBox})
        pBox->lower(); // the controls lie over their frames, as siblings

    m_pPortraitIcon = new QLabel(this);
    m_pPortraitIcon->setObjectName(QString::number(IDC_PORTRAIT_ICON));
    m_pPortraitIcon->setPixmap(OrientationPicture(false));
    m_pPortraitIcon->setGeometry(du.Map(23, 28, 20, 20));
    // Both pictures take the same place; ApplyOrientationIcon shows the one that matches the
    // record.
    m_pLandscapeIcon = new QLabel(this);
    m_pLandscapeIcon->setObjectName(QString::number(IDC_LANDSCAPE_ICON));
    m_pLandscapeIcon->setPixmap(OrientationPicture(true));
    m_pLandscapeIcon->setGeometry(du.Map(23, 28, 20, 20));

    // The ids are the values m_settings stores: Orientation 0 portrait, 1 landscape; ColorMode 0
    // colour, 1 monochrome; FitMode 0 one page, 1 width, 2 page count, 3 scale.
    m_pOrientation = new QButtonGroup(this);
    m_pOrientation->addButton(
        MakeRadio(QStringLiteral("縦"), IDC_PORTRAIT, du.Map(75, 32, 31, 14), this), 0);
    m_pOrientation->addButton(
        MakeRadio(QStringLiteral("横"), IDC_LANDSCAPE, du.Map(75, 54, 31, 14), this), 1);

    m_pColor = new QButtonGroup(this);
    m_pColor->addButton(
        MakeRadio(QStringLiteral("カラー"), IDC_COLOR, du.Map(28, 118, 37, 10), this), 0);
    m_pColor->addButton(
        MakeRadio(QStringLiteral("モノクロ"), IDC_MONOCHROME, du.Map(71, 118, 34, 10), this), 1);

    m_pFit = new QButtonGroup(this);
    m_pFit->addButton(MakeRadio(QStringLiteral("全体を１ページに収める"), IDC_FIT_ONE_PAGE,
                                du.Map(130, 26, 89, 16), this),
                      0);
    // Each 自動段組 box sits under its fit choice and is enabled only with it.
    m_pColumnsOnePage = new QCheckBox(QStringLiteral("自動段組"), this);
    m_pColumnsOnePage->setObjectName(QString::number(IDC_COLUMNS_ONE_PAGE));
    m_pColumnsOnePage->setGeometry(du.Map(142, 44, 46, 10));
    m_pFit->addButton(
        MakeRadio(QStringLiteral("横幅に合わせる"), IDC_FIT_WIDTH, du.Map(130, 58, 66, 16), this),
        1);
    m_pFit->addButton(
        MakeRadio(QStringLiteral("ページ数を指定"), IDC_FIT_PAGES, du.Map(130, 76, 66, 16), this),
        2);
    m_pColumnsPages = new QCheckBox(QStringLiteral("自動段組"), this);
    m_pColumnsPages->setObjectName(QString::number(IDC_COLUMNS_PAGES));
    m_pColumnsPages->setGeometry(du.Map(143, 92, 60, 12));
    m_pPageCount = MakeNumberBox(IDC_PAGE_COUNT, du.Map(143, 110, 22, 12), this);
    m_pPageLabel = new QLabel(QStringLiteral("ページ"), this);
    m_pPageLabel->setObjectName(QString::number(IDC_PAGE_LABEL));
    m_pPageLabel->setGeometry(du.Map(168, 112, 35, 8));
    m_pFit->addButton(
        MakeRadio(QStringLiteral("拡大縮小率"), IDC_FIT_SCALE, du.Map(131, 126, 52, 16), this), 3);
    // The arrows sit on the box's right edge and take their width from it.
    m_pScale = MakeNumberBox(IDC_SCALE, du.Map(143, 144, 38, 12), this);
    m_pScaleSpin = new CUpDownCtrl(this);
    m_pScaleSpin->setObjectName(QString::number(IDC_SCALE_SPIN));
    m_pScaleSpin->setGeometry(du.Map(181, 144, 10, 12));
    m_pScaleSpin->SetBuddy(m_pScale);
    m_pScaleLabel = new QLabel(QStringLiteral("％(20-400)"), this);
    m_pScaleLabel->setObjectName(QString::number(IDC_SCALE_LABEL));
    m_pScaleLabel->setGeometry(du.Map(194, 144, 36, 12));
    // The boxes' labels are radio buttons and a unit after them; a screen reader needs names.
    m_pPageCount->setAccessibleName(QStringLiteral("ページ数"));
    m_pScale->setAccessibleName(QStringLiteral("拡大縮小率"));
    m_pScale->setAccessibleDescription(QStringLiteral("％(20-400)"));
    m_pScaleSpin->setAccessibleName(QStringLiteral("拡大縮小率"));
    // Two boxes read 自動段組: each is named after the choice it belongs to.
    m_pColumnsOnePage->setAccessibleName(QStringLiteral("自動段組 (全体を１ページに収める)"));
    m_pColumnsPages->setAccessibleName(QStringLiteral("自動段組 (ページ数を指定)"));

    auto* pOK = new QPushButton(QStringLiteral("設定"), this);
    pOK->setObjectName(QStringLiteral("1"));
    pOK->setGeometry(du.Map(59, 181, 46, 17));
    pOK->setDefault(true);
    auto* pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setGeometry(du.Map(139, 181, 46, 17));

    // Tab order as the controls are listed.
    QWidget* order[] = {m_pOrientation->button(0),
                        m_pOrientation->button(1),
                        m_pColor->button(0),
                        m_pColor->button(1),
                        m_pFit->button(0),
                        m_pColumnsOnePage,
                        m_pFit->button(1),
                        m_pFit->button(2),
                        m_pColumnsPages,
                        m_pPageCount,
                        m_pFit->button(3),
                        m_pScale,
                        pOK,
                        pCancel};
    // The spin, the pictures and the labels are not part of this chain.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A number box that is empty or out of int range keeps the record's last number on these
    // reads, without a message.
    connect(m_pFit, &QButtonGroup::idClicked, this, [this] {
        ReadControls(false);
        ApplyEnableRules();
    });
    connect(m_pOrientation, &QButtonGroup::idClicked, this, [this] {
        ReadControls(false);
        ApplyOrientationIcon();
    });
    connect(m_pColor, &QButtonGroup::idClicked, this, [this] { ReadControls(false); });
    connect(m_pColumnsOnePage, &QCheckBox::clicked, this, [this] { ReadControls(false); });
    connect(m_pColumnsPages, &QCheckBox::clicked, this, [this] { ReadControls(false); });
    // The receiver writes nDelta through the reference; this works because both objects live in
    // one thread, so the connection is direct.
    connect(m_pScaleSpin, &CUpDownCtrl::deltaPos, this, &CPrintSettingDlg::OnScaleDelta);
    connect(pOK, &QPushButton::clicked, this, &CPrintSettingDlg::accept);
    connect(pCancel, &QPushButton::clicked, this, &CPrintSettingDlg::reject);
}

// Initialization waits for the first show, so the caller can fill m_settings between construction
// and exec.
void CPrintSettingDlg::showEvent(QShowEvent* pEvent) {
    if (!m_bInitialized) {
        m_bInitialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(pEvent);
}

void CPrintSettingDlg::OnInitDialog() {
    WriteControls();
    m_pScaleSpin->SetRange(SCALE_MIN, SCALE_MAX);
    ApplyEnableRules();
    ApplyOrientationIcon();
    // Set last, so a step taken before initialization keeps its plain ±1.
    m_bReactToSpin = true;
}

void CPrintSettingDlg::WriteControls() {
    const PrintSettings& s = m_settings;
    // QButtonGroup::button gives null for an id it lacks, so a stored value outside the group
    // checks nothing there.
    if (QAbstractButton* p = m_pOrientation->button(s.Orientation))
        p->setChecked(true);
    if (QAbstractButton* p = m_pColor->button(s.ColorMode))
        p->setChecked(true);
    if (QAbstractButton* p = m_pFit->button(s.FitMode))
        p->setChecked(true);
    m_pColumnsOnePage->setChecked(s.AutoColumnsOnePage != 0);
    m_pColumnsPages->setChecked(s.AutoColumnsPages != 0);
    m_pPageCount->setText(QString::number(s.PageCount));
    m_pScale->setText(QString::number(s.ScalePercent));
}

bool CPrintSettingDlg::ReadControls(bool bReport) {
    PrintSettings& s = m_settings;
    // checkedId() is -1 when nothing in the group is checked; qMax turns that into 0, the first
    // choice.
    s.Orientation = qMax(0, m_pOrientation->checkedId());
    s.ColorMode = qMax(0, m_pColor->checkedId());
    s.FitMode = qMax(0, m_pFit->checkedId());
    s.AutoColumnsOnePage = m_pColumnsOnePage->isChecked() ? 1 : 0;
    s.AutoColumnsPages = m_pColumnsPages->isChecked() ? 1 : 0;
    bool bOk = false;
    // With bReport true, the first failing box (page count before scale) gets the message and the
    // focus, and the fields after it stay unread.
    const int nPages = m_pPageCount->text().trimmed().toInt(&bOk);
    if (!bOk) {
        if (bReport) {
            CPrompt::Error(this, QStringLiteral("整数を入力してください。"));
            FocusBox(m_pPageCount);
            return false;
        }
    } else {
        s.PageCount = nPages;
    }
    const int nScale = m_pScale->text().trimmed().toInt(&bOk);
    if (!bOk) {
        if (bReport) {
            CPrompt::Error(this, QStringLiteral("整数を入力してください。"));
            FocusBox(m_pScale);
            return false;
        }
    } else {
        s.ScalePercent = nScale;
    }
    return true;
}

// Works from m_settings.FitMode, not from the radios, so the controls must be read first. Fit mode
// 1 (width) enables none of these controls.
void CPrintSettingDlg::ApplyEnableRules() {
    const int nFit = m_settings.FitMode;
    for (QWidget* p : {static_cast<QWidget*>(m_pPageCount), static_cast<QWidget*>(m_pPageLabel)})
        p->setEnabled(nFit == 2);
    for (QWidget* p : {static_cast<QWidget*>(m_pScale), static_cast<QWidget*>(m_pScaleSpin),
                       static_cast<QWidget*>(m_pScaleLabel)})
        p->setEnabled(nFit == 3);
    m_pColumnsOnePage->setEnabled(nFit == 0);
    m_pColumnsPages->setEnabled(nFit == 2);
}

void CPrintSettingDlg::ApplyOrientationIcon() {
    // An orientation other than 0 or 1 hides both pictures.
    m_pPortraitIcon->setVisible(m_settings.Orientation == 0);
    m_pLandscapeIcon->setVisible(m_settings.Orientation == 1);
}

// Each ±1 step becomes ±SCALE_STEP before the spin adds it and clamps the sum: 395 up gives 405,
// written as 400; 25 down gives 15, written as 20.
void CPrintSettingDlg::OnScaleDelta(int nPos, int& nDelta) {
    (void)nPos;
    if (!m_bReactToSpin)
        return;
    nDelta = nDelta >= 0 ? SCALE_STEP : -SCALE_STEP;
    // deltaPos comes before the spin writes its new text, so this read still sees the number from
    // before the step; accept reads the boxes again before it checks them.
    ReadControls(false);
}

void CPrintSettingDlg::FocusBox(QLineEdit* pEdit) {
    pEdit->setFocus(Qt::OtherFocusReason);
    pEdit->selectAll();
}

void CPrintSettingDlg::accept() {
    if (!ReadControls(true))
        return;
    PrintSettings& s = m_settings;
    // Out of range, the number is set to the bound it passed (500 becomes 400, 5 becomes 20),
    // shown selected, and the dialog stays open for another 設定.
    if (s.FitMode == 3 && (s.ScalePercent < SCALE_MIN || s.ScalePercent > SCALE_MAX)) {
        CPrompt::Error(this, QStringLiteral("拡大縮小率の数値を20から400まで入力してください。"));
        s.ScalePercent = s.ScalePercent < SCALE_MIN ? SCALE_MIN : SCALE_MAX;
        // SetPos moves the spin's own position as well; WriteControls then rewrites every control
        // from the record.
        m_pScaleSpin->SetPos(s.ScalePercent);
        WriteControls();
        FocusBox(m_pScale);
        return;
    }
    if (s.FitMode == 2 && (s.PageCount < PAGES_MIN || s.PageCount > PAGES_MAX)) {
        CPrompt::Error(this, QStringLiteral("横の数値を%1から%2まで入力してください。")
                                 .arg(PAGES_MIN)
                                 .arg(PAGES_MAX));
        // Likewise 0 pages becomes 1 and 20000 becomes 10000.
        s.PageCount = s.PageCount < PAGES_MIN ? PAGES_MIN : PAGES_MAX;
        WriteControls();
        FocusBox(m_pPageCount);
        return;
    }
    QDialog::accept();
}
