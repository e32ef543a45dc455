#pragma once

#include <QColor>
#include <QMenu>

class CMenuExStyle;

// A pop-up menu whose items the program draws itself: a picture left of each text, a framed and
// filled box with a tick for a checked item, and a framed highlight from the picture column to
// the right edge. Used for the pen drop-down of the main tool bar.
//
// Each action's command id is its QAction::data() (an int); the item's picture is
// ":/app/menu_<id>.png" when that resource exists (the pens 32821..32828), otherwise none. An
// action with empty text, or a separator action, is drawn as a separator line. Actions added
// with QMenu::addAction work as well as those made by AppendItem, as long as data() holds the id.
class CMenuEx : public QMenu {
    Q_OBJECT
public:
    explicit CMenuEx(QWidget* pParent = nullptr);
    ~CMenuEx() override;

    // Appends an item owned by the menu: text, command id in data(), checkable (unchecked).
    QAction* AppendItem(int nID, const QString& strText);
    // Appends a separator item (command 0, empty text).
    QAction* AppendSeparator();
    // The first action whose data() is nID, or nullptr.
    QAction* FindItem(int nID) const;
    // Checks the item nID and unchecks the other items from nFirst to nLast (radio mark).
    void CheckRadioItem(int nFirst, int nLast, int nID);
    // Shows the menu with its top-left corner at ptScreen and waits; returns the chosen command id,
    // or 0 when the menu was dismissed. commandChosen() is emitted as well.
    int TrackPopupMenu(const QPoint& ptScreen);

    // The picture of a command's item (empty when the command has none); from a ratio of 1.5
    // device pixels per pixel on, the one drawn at twice the resolution.
    static QPixmap ItemPicture(int nID, qreal dRatio = 1);

    QColor m_clrBackground;     // the system's menu colour
    QColor m_clrHighlightFill;  // RGB(216, 216, 235)
    QColor m_clrHighlightFrame; // RGB(64, 64, 128)
    QColor m_clrText;           // RGB(0, 0, 0)

signals:
    // An item was chosen; nID is its command id.
    void commandChosen(int nID);

private:
    CMenuExStyle* m_pStyle = nullptr;
};
