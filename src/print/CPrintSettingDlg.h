#pragma once

#include "print/PrintSettings.h"

#include <QDialog>

class CUpDownCtrl;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Dialog 132, 印刷設定: orientation, colour or monochrome and the way the long page is fitted
// onto paper. It works on its own copy of the record (m_settings); the caller takes it back
// only when the dialog ends with 設定. Only the number of the chosen fit mode is checked.
class CPrintSettingDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 132,
        IDC_PORTRAIT = 1009,
        IDC_LANDSCAPE = 1013,
        IDC_FIT_ONE_PAGE = 1015,
        IDC_FIT_WIDTH = 1017,
        IDC_FIT_PAGES = 1019,
        IDC_FIT_SCALE = 1021,
        IDC_PAGE_COUNT = 1023,
        IDC_SCALE = 1026,
        IDC_SCALE_SPIN = 1027,
        IDC_PAGE_LABEL = 1030,
        IDC_SCALE_LABEL = 1031,
        IDC_PORTRAIT_ICON = 1033,
        IDC_LANDSCAPE_ICON = 1034,
        IDC_ORIENTATION_GROUP = 1035,
        IDC_FIT_GROUP = 1036,
        IDC_COLOR = 1038,
        IDC_MONOCHROME = 1039,
        IDC_COLUMNS_ONE_PAGE = 1040,
        IDC_COLUMNS_PAGES = 1041,
    };
    enum : int { SCALE_MIN = 20, SCALE_MAX = 400, SCALE_STEP = 10 };
    enum : int { PAGES_MIN = 1, PAGES_MAX = 10000 };

    explicit CPrintSettingDlg(QWidget* pParent = nullptr);

    // The values the dialog opens with and, after 設定, the values confirmed.
    PrintSettings m_settings;

    // The portrait and landscape sheet pictures of the orientation group.
    static QPixmap OrientationPicture(bool bLandscape);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
    // Controls into m_settings; false (after the integer message when bReport) when a number
    // box does not hold an integer.
    bool ReadControls(bool bReport);
    void WriteControls();
    void ApplyEnableRules();
    void ApplyOrientationIcon();
    void OnScaleDelta(int nPos, int& nDelta);
    // Focus on a number box with its whole text selected.
    void FocusBox(QLineEdit* pEdit);

    QButtonGroup* m_pOrientation = nullptr;
    QButtonGroup* m_pColor = nullptr;
    QButtonGroup* m_pFit = nullptr;
    QCheckBox* m_pColumnsOnePage = nullptr;
    QCheckBox* m_pColumnsPages = nullptr;
    QLineEdit* m_pPageCount = nullptr;
    QLineEdit* m_pScale = nullptr;
    CUpDownCtrl* m_pScaleSpin = nullptr;
    QLabel* m_pPageLabel = nullptr;
    QLabel* m_pScaleLabel = nullptr;
    QLabel* m_pPortraitIcon = nullptr;
    QLabel* m_pLandscapeIcon = nullptr;
    bool m_bInitialized = false;
    bool m_bReactToSpin = false;
};
