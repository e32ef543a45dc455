#pragma once

#include <QDialog>
#include <QString>

class CAddFolderDlg;
class CTreeComboBox;
class QLineEdit;
class QPushButton;

// "フォルダの作成": a folder name and the folder to create it in. It creates nothing itself; the
// add dialog reads m_strName and m_strPath after 作成.
class CCreateFolderDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 204, IDC_DESTINATION = 1003, IDC_NAME = 1004 };

    explicit CCreateFolderDlg(CAddFolderDlg* pParent);
    ~CCreateFolderDlg() override;

    QString m_strName; // the typed folder name
    QString m_strPath; // after 作成: the folder chosen as the parent

    CTreeComboBox* GetDestinationBox() const { return m_pBox; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnChangeName();

    CAddFolderDlg* m_pAddDlg;
    QLineEdit* m_pName;
    CTreeComboBox* m_pBox;
    QPushButton* m_pOK;
    QPushButton* m_pCancel;
    bool m_bInitialized = false;
};
