/*
 * Draws a custom pop-up menu through one shared proxy style. Each CMenuEx installs the single
 * CMenuExStyle instance, whose overrides fix the menu's margins, size each item and paint the
 * panel, frame and items using the colour fields of the menu being drawn. The int in each action's
 * data() is the command id that links everything: the item's picture is looked up by it, and
 * triggered, FindItem, CheckRadioItem and TrackPopupMenu all report or match by it. Items are made
 * checkable when appended so that the radio mark can be drawn as a ticked box.
 */
#include "CMenuEx.h"

#include "controls/Pictures2x.h"
#include "controls/ThemeColours.h"
#include "store/ScrapStore.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// The face the items are drawn in: "MS UI Gothic" where it exists, else a Japanese Gothic face.
QFont ItemFont() {
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

QString ItemLabel(const QString& strText) {
    // A shortcut after a tab is not shown in these items.
    const int nTab = strText.indexOf(QLatin1Char('\t'));
    // Only the part before the first tab is kept, so "Open\tCtrl+O" gives "Open"; text without a
    // tab comes back whole.
    return nTab < 0 ? strText : strText.left(nTab);
}

} // namespace

// Draws and measures the items of every CMenuEx; shared by all of them.
class CMenuExStyle : public QProxyStyle {
public:
    // The QPointer turns null once qApp deletes the style, so a call after that makes and parents
    // a fresh instance instead of returning a dangling pointer.
    static CMenuExStyle* Instance() {
        // Owned by the application object; the guard notices a new application object.
        static QPointer<CMenuExStyle> s_pStyle;
        if (!s_pStyle) {
            s_pStyle = new CMenuExStyle;
            s_pStyle->setParent(qApp);
        }
        return s_pStyle;
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* pOption,
                    const QWidget* pWidget) const override {
        switch (metric) {
        // One pixel of panel matches the one-pixel frame that drawPrimitive paints for
        // PE_FrameMenu.
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 2;
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, pOption, pWidget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* pOption, const QSize& size,
                           const QWidget* pWidget) const override {
        const auto* pItem = qstyleoption_cast<const QStyleOptionMenuItem*>(pOption);
        // Anything other than a menu item keeps the base style's size.
        if (type != CT_MenuItem || !pItem)
            return QProxyStyle::sizeFromContents(type, pOption, size, pWidget);
        const QString strLabel = ItemLabel(pItem->text);
        if (pItem->menuItemType == QStyleOptionMenuItem::Separator || strLabel.isEmpty())
            return QSize(60, 8);
        // The screen's default font gives the height; the text's ANSI length times its average
        // character width plus 30 gives the width. The height never drops below the 18-pixel
        // picture, and the width always holds the text drawn at 41 in the item font.
        const QFontMetrics fmScreen(QApplication::font());
        const int cy = qMax(fmScreen.height(), 18);
        // For a 4-byte label with an average width of 6, this is 4*6+30 = 54. If the label's
        // advance in the item font is 50, cxText is 41+50+12 = 103, and the wider of the two (103)
        // is used. The 41 is where DrawItem starts the text.
        const int cxAnsi = int(ToAnsiBytes(strLabel).size()) * fmScreen.averageCharWidth() + 30;
        const int cxText = 41 + QFontMetrics(ItemFont()).horizontalAdvance(strLabel) + 12;
        return QSize(qMax(cxAnsi, cxText), cy);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* pOption, QPainter* pPainter,
                       const QWidget* pWidget) const override {
        // The style is shared, so widgets that are not a CMenuEx get the base drawing.
        const auto* pMenu = qobject_cast<const CMenuEx*>(pWidget);
        if (pMenu && element == PE_PanelMenu) {
            pPainter->fillRect(pOption->rect, pMenu->m_clrBackground);
            return;
        }
        if (pMenu && element == PE_FrameMenu) {
            pPainter->save();
            pPainter->setPen(pMenu->palette().color(QPalette::Dark));
            pPainter->setBrush(Qt::NoBrush);
            pPainter->drawRect(pOption->rect.adjusted(0, 0, -1, -1));
            pPainter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, pOption, pPainter, pWidget);
    }

    void drawControl(ControlElement element, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget) const override {
        const auto* pMenu = qobject_cast<const CMenuEx*>(pWidget);
        const auto* pItem = qstyleoption_cast<const QStyleOptionMenuItem*>(pOption);
        // Filling the area below the last item keeps it the same colour as the items.
        if (pMenu && element == CE_MenuEmptyArea) {
            pPainter->fillRect(pOption->rect, pMenu->m_clrBackground);
            return;
        }
        if (!pMenu || !pItem || element != CE_MenuItem) {
            QProxyStyle::drawControl(element, pOption, pPainter, pWidget);
            return;
        }
        DrawItem(*pMenu, *pItem, pPainter);
    }

private:
    static void DrawItem(const CMenuEx& menu, const QStyleOptionMenuItem& item,
                         QPainter* pPainter) {
        const QRect rc = item.rect;
        // R and B are exclusive edges (left plus width), not QRect::right(), so widths below come
        // out as R minus the left edge.
        const int L = rc.left(), T = rc.top(), R = rc.left() + rc.width(),
                  B = rc.top() + rc.height();
        // The option carries no action, so the action under the item's centre supplies the id;
        // when there is none the id is 0 and no picture is drawn.
        const QAction* pAction = menu.actionAt(rc.center());
        const int nID = pAction ? pAction->data().toInt() : 0;
        const QString strLabel = ItemLabel(item.text);
        const bool bSeparator =
            item.menuItemType == QStyleOptionMenuItem::Separator || strLabel.isEmpty();
        // A separator is never highlighted, even while the mouse is over it.
        const bool bSelected = (item.state & QStyle::State_Selected) && !bSeparator;
        const bool bEnabled = item.state & QStyle::State_Enabled;

        pPainter->save();
        pPainter->setRenderHint(QPainter::Antialiasing, false);
        pPainter->fillRect(rc, menu.m_clrBackground);

        // The highlight starts right of the check column: the picture and text lie on it.
        if (bSelected) {
            // For an item at L=0 that is 120 wide, the highlight spans x 17 to 120, 103 pixels. It
            // is filled with the frame colour first, then with the fill colour inset by one pixel,
            // which leaves a one-pixel border.
            const QRect rcHighlight(L + 17, T, R - (L + 17), B - T);
            pPainter->fillRect(rcHighlight, menu.m_clrHighlightFrame);
            pPainter->fillRect(rcHighlight.adjusted(1, 1, -1, -1), menu.m_clrHighlightFill);
        }

        if (bSeparator) {
            // A one-pixel line from L+19 to R-1, two pixels down, which falls inside the 8-pixel
            // separator height that sizeFromContents gives.
            pPainter->fillRect(QRect(L + 19, T + 2, (R - 1) - (L + 19), 1), menu.m_clrText);
            pPainter->restore();
            return;
        }

        pPainter->setFont(ItemFont());
        pPainter->setPen(bEnabled ? menu.m_clrText
                                  : menu.palette().color(QPalette::Disabled, QPalette::Text));
        // The text starts at L+41, clear of the check box (L+1 to L+16) and the picture (L+19 to
        // L+34). TextShowMnemonic underlines the letter after an ampersand.
        pPainter->drawText(
            QRect(L + 41, T, R - (L + 41), B - T),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, strLabel);

        const bool bChecked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
        if (bChecked) {
            const QRect rcBox(L + 1, T, 15, 18);
            pPainter->fillRect(rcBox, menu.m_clrHighlightFrame);
            pPainter->fillRect(rcBox.adjusted(1, 1, -1, -1), menu.m_clrHighlightFill);
            // A tick of seven 3-pixel strokes.
            const int x0 = L + 5, y0 = T + 6;
            // Column i is drawn at x0+i starting kRows[i] pixels down. The offsets fall from 2 to
            // 4 and then rise to 0, which traces a short stroke down and a long one up.
            static const int kRows[7] = {2, 3, 4, 3, 2, 1, 0};
            for (int i = 0; i < 7; ++i)
                pPainter->fillRect(QRect(x0 + i, y0 + kRows[i], 1, 3), menu.m_clrHighlightFrame);
        }

        // The device's pixel ratio decides whether ItemPicture returns the double-resolution
        // picture.
        QPixmap pixPicture = CMenuEx::ItemPicture(
            nID, pPainter->device() ? pPainter->device()->devicePixelRatio() : 1.0);
        // Black pictures (the black pens) get a light halo on a dark menu, as on the tool bar.
        if (!pixPicture.isNull() && IsDarkPalette(menu.palette()))
            pixPicture = HaloPicture(pixPicture, menu.palette());
        if (!pixPicture.isNull()) {
            // The left 15 x 18 pixels of the picture, whatever its resolution.
            const qreal dScale = pixPicture.devicePixelRatio();
            // The source rectangle is in the picture's own pixels: with a ratio of 2 it takes 30 x
            // 36 pixels and draws them into the 15 x 18 slot.
            pPainter->drawPixmap(QRectF(L + 19, T, 15, 18), pixPicture,
                                 QRectF(0, 0, 15 * dScale, 18 * dScale));
        }
        pPainter->restore();
    }
};

// Only the background follows the palette, and only as it stands at construction; the highlight
// and text colours are fixed.
CMenuEx::CMenuEx(QWidget* pParent)
    : QMenu(pParent), m_clrBackground(palette().color(QPalette::Window)),
      m_clrHighlightFill(216, 216, 235), m_clrHighlightFrame(64, 64, 128), m_clrText(0, 0, 0) {
    m_pStyle = CMenuExStyle::Instance();
    setStyle(m_pStyle);
    // Every chosen item emits its data() id, and a separator emits 0.
    connect(this, &QMenu::triggered, this,
            [this](QAction* pAction) { emit commandChosen(pAction->data().toInt()); });
}

CMenuEx::~CMenuEx() = default;

QAction* CMenuEx::AppendItem(int nID, const QString& strText) {
    // Empty text gives a separator rather than a blank item, which would be drawn as a separator
    // anyway.
    if (strText.isEmpty())
        return AppendSeparator();
    QAction* pAction = addAction(strText);
    pAction->setData(nID);
    // Checkable from the start so that setChecked, including from CheckRadioItem, shows the ticked
    // box.
    pAction->setCheckable(true);
    return pAction;
}

QAction* CMenuEx::AppendSeparator() {
    QAction* pAction = addSeparator();
    // Command 0 is the same value TrackPopupMenu returns for a dismissed menu.
    pAction->setData(0);
    return pAction;
}

QAction* CMenuEx::FindItem(int nID) const {
    const QList<QAction*> listActions = actions();
    for (QAction* pAction : listActions) {
        // Separators are skipped; when ids repeat, the earliest action wins.
        if (!pAction->isSeparator() && pAction->data().toInt() == nID)
            return pAction;
    }
    return nullptr;
}

void CMenuEx::CheckRadioItem(int nFirst, int nLast, int nID) {
    const QList<QAction*> listActions = actions();
    for (QAction* pAction : listActions) {
        const int nItem = pAction->data().toInt();
        // The range is inclusive. With nFirst 32821, nLast 32828 and nID 32823, only 32823 ends up
        // checked; actions outside the range are not touched.
        if (pAction->isSeparator() || nItem < nFirst || nItem > nLast)
            continue;
        pAction->setCheckable(true);
        pAction->setChecked(nItem == nID);
    }
}

int CMenuEx::TrackPopupMenu(const QPoint& ptScreen) {
    // exec blocks until the menu closes and returns nullptr on dismissal, which becomes 0.
    // triggered has already fired for a chosen item.
    QAction* pChosen = exec(ptScreen);
    return pChosen ? pChosen->data().toInt() : 0;
}

QPixmap CMenuEx::ItemPicture(int nID, qreal dRatio) {
    // Ids of 0 or less, such as separators, have no picture.
    if (nID <= 0)
        return QPixmap();
    const QString strPath = QStringLiteral(":/app/menu_%1.png").arg(nID);
    if (!QFile::exists(strPath))
        return QPixmap();
    // From a ratio of 1.5 up, the double-resolution picture is tried first; when that fails to
    // load, the plain picture is used.
    if (dRatio >= 1.5) {
        const QPixmap pix2x = LoadPicture2x(strPath);
        if (!pix2x.isNull())
            return pix2x;
    }
    QPixmap pix(strPath);
    // Pictures without alpha keep magenta as their background colour.
    if (!pix.isNull() && !pix.hasAlphaChannel())
        pix.setMask(pix.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pix;
}
