#pragma once

#include <QIcon>
#include <QWidget>

class CComboPopup;
class CComboTree;
class CTreeImageList;
class QLabel;
class QTreeWidgetItem;

// A box that looks like a drop-down list but drops down the scrapbook's folder tree: it shows
// the chosen folder with its icon and name; a press or Up/Down opens the tree below it.
class CTreeComboBox : public QWidget {
    Q_OBJECT
public:
    enum { IDC_TEXT = 1025 };
    static constexpr int DROP_DOWN_HEIGHT = 220;

    explicit CTreeComboBox(QWidget* pParent = nullptr);
    ~CTreeComboBox() override;

    void SetImageList(const CTreeImageList* pImages);
    CComboTree* GetDropDown() const { return m_pTree; }
    QWidget* GetPopup() const;
    QString GetShownText() const;
    QTreeWidgetItem* GetShownItem() const { return m_pShownItem; }

    // Builds the drop-down below strRoot, selects the root and shows it.
    void InitBox(const QString& strRoot);
    // Takes the drop-down's selected folder as the chosen one and closes the drop-down.
    void ShowChosen();
    // Opens the drop-down, or closes whichever is open.
    void ToggleDropDown();
    // Closes the drop-down without choosing: the shown folder stays the selected one.
    void CloseDropDown();
    void CloseDropDownAndForward(QKeyEvent* pEvent);
    bool IsDroppedDown() const;
    // The box whose drop-down is open, if any.
    static CTreeComboBox* OpenBox() { return s_pOpenBox; }

    QSize sizeHint() const override;

signals:
    // A folder was chosen in the drop-down.
    void chosen();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    friend class CComboPopup;
    void OnDropDownHidden();

    static CTreeComboBox* s_pOpenBox;

    QLabel* m_pText;
    CComboPopup* m_pPopup;
    CComboTree* m_pTree;
    const CTreeImageList* m_pImages = nullptr;
    QIcon m_icon;
    QTreeWidgetItem* m_pShownItem = nullptr;
    int m_bPressed = 0;
    bool m_bChoosing = false;
};
