#pragma once

#include <QToolBar>
#include <QToolButton>

class CCommandTable;
class CZoomBox;

// A tool button whose drop-down arrow reports a press instead of opening a menu of its own.
class CDropDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit CDropDownButton(QWidget* pParent = nullptr);
    // The rectangle of the arrow part, in the button's coordinates.
    QRect ArrowRect() const;

signals:
    void dropDown();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
};

// The main tool bar: 26 items from a static table of (command, style, image) ending with the
// command 1; 27 x 26 buttons with 20 x 20 pictures (normal, and hot under the mouse), the zoom
// box over a 70-pixel separator and the pen button with a drop-down arrow.
class CPrintToolBar : public QToolBar {
    Q_OBJECT
public:
    enum : int { BUTTON_WIDTH = 27, BUTTON_HEIGHT = 26, ITEM_COUNT = 26 };
    enum : int { STYLE_BUTTON = 0, STYLE_SEPARATOR = 1 };
    struct Item {
        int nID;    // command; 0 for a separator; 1 ends the table
        int nStyle; // button or separator
        int nImage; // picture index, or the separator's width
    };
    static const Item s_items[];
    static int ItemCount();

    CPrintToolBar(CCommandTable* pTable, QWidget* pParent = nullptr);

    CZoomBox* GetZoomBox() const { return m_pZoomBox; }
    CDropDownButton* GetPenButton() const { return m_pPenButton; }
    // The tool bar's button for a command (nullptr for none).
    QToolButton* ButtonFor(int nID) const;
    // The image shown on a command's button (the pen button: 23 + pen kind).
    int GetButtonImage(int nID) const;
    void SetButtonImage(int nID, int nImage);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    // The picture of an image as the palette wants it (a halo on a dark tool bar).
    QIcon Icon(int nImage) const;
    // Gives every button its picture again (the palette changed).
    void ApplyIcons();

    CCommandTable* m_pTable;
    CZoomBox* m_pZoomBox = nullptr;
    CDropDownButton* m_pPenButton = nullptr;
    int m_nPenImage = 23;
};
