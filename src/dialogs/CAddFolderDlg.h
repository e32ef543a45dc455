#pragma once

#include "CTreeImageList.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

class CTreeComboBox;
class QLineEdit;
class QPushButton;

// "スクラップブックへの追加": the name of a new scrap and the folder it goes into. On 追加 the
// dialog creates the scrap folder itself (with a unique name) and hands its path back.
class CAddFolderDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 182, IDC_NAME = 1000, IDC_NEW_FOLDER = 1001, IDC_DESTINATION = 1002 };

    explicit CAddFolderDlg(QWidget* pParent = nullptr);
    ~CAddFolderDlg() override;

    QString m_strName; // the scrap's name; set before the dialog opens
    QString m_strPath; // after 追加: the full path of the new scrap folder
    QString m_strRoot; // the scrapbook root, computed when the dialog opens

    CTreeComboBox* GetDestinationBox() const { return m_pBox; }
    const CTreeImageList* GetImageList() const { return &m_images; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void OnInitDialog();
    void OnChangeName();
    void OnNewFolder();

    CTreeImageList m_images;
    QPixmap m_emblem;
    QLineEdit* m_pName;
    CTreeComboBox* m_pBox;
    QPushButton* m_pNewFolder;
    QPushButton* m_pOK;
    QPushButton* m_pCancel;
    bool m_bInitialized = false;
};
