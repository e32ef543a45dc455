#pragma once

#include "controls/CCmdTarget.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

class CMovrelDoc;
class CScrapFrame;

// A tab button drawn from pictures: normal, pressed, hover; the highlighted ("selected") button
// always shows its hover picture. The button takes the shape of the mask's dark pixels.
class CSkinButton : public QAbstractButton {
    Q_OBJECT
public:
    CSkinButton(int nTab, const QString& strLabel, QWidget* pParent);

    void SetHighlight(bool bOn);
    bool IsHighlighted() const { return m_bHighlight; }
    QSize sizeHint() const override { return m_pixNormal.size(); }
    // The picture the button shows in its current state on a screen of dRatio device pixels
    // per pixel: the 2x one from 1.5 on (tests look at it).
    const QPixmap& CurrentPicture(qreal dRatio = 1) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    // Normal 0, pressed 1, hover or highlighted 2.
    int State() const;

    QPixmap m_pixNormal, m_pixPressed, m_pixHover;
    // The same drawn at twice the resolution, for 2x screens (null where there are none).
    QPixmap m_pix2x[3];
    // The pictures redrawn for a dark palette (made when first needed, dropped when the
    // palette changes): [1x, 2x][normal, pressed, hover].
    QPixmap m_pixDark[2][3];
    bool m_bHighlight = false;
    bool m_bHover = false;
};

// The tab strip of the right pane: four picture buttons (全体, コピー, テキスト, 画像) on a grey
// band and below them the four scrap views, of which at most one is visible. The buttons take
// no focus; the keyboard switches tabs with the 表示 commands the strip carries out.
class CSBTabCtrl : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    enum : int { TAB_COUNT = 4, BUTTON_WIDTH = 96, BUTTON_HEIGHT = 30, BUTTON_TOP = 3 };

    explicit CSBTabCtrl(QWidget* pParent = nullptr);

    void SetDocument(CMovrelDoc* pDoc) { m_pDoc = pDoc; }
    void SetFrame(CScrapFrame* pFrame) { m_pFrame = pFrame; }

    // Stores the view of a tab, places it below the buttons and hides it.
    void RegisterView(int nTab, QWidget* pView);
    // Picks the current tab among those with content and shows it (menu bar, search bar, zoom).
    void SelectTab();
    // Places the buttons of the tabs that have content from x = 3 on, hides the others.
    void LayoutButtons();
    // Shows the tab's view and hides the other three.
    void ShowTabView(int nTab);
    // A button command (1016, 1044, 1018, 1020): that tab becomes current.
    void OnButton(int nButtonID);

    void SetReady(bool bReady) {
        m_bReady = bReady;
        if (bReady)
            PlaceViews();
    }
    int GetCurTab() const { return m_nCurTab; }
    CSkinButton* Button(int nTab) const { return m_pButtons[nTab]; }
    QWidget* View(int nTab) const { return m_pViews[nTab]; }
    // Whether the tab has content in the open scrap.
    bool HasContent(int nTab) const;
    static int ButtonId(int nTab);

    // The tab commands of 表示: one tab, or the next or previous shown tab (wrapping). The
    // document hands them on.
    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void PlaceViews();
    int ViewTop() const;
    bool IsTabShown(int nTab) const;
    // The shown tab nStep places from the current one, or -1.
    int StepTab(int nStep) const;
    void GoToTab(int nTab);

    CMovrelDoc* m_pDoc = nullptr;
    CScrapFrame* m_pFrame = nullptr;
    QWidget* m_pViews[TAB_COUNT] = {};
    CSkinButton* m_pButtons[TAB_COUNT] = {};
    int m_nCurTab = 0;
    bool m_bReady = false;
};
