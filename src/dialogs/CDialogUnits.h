#pragma once

#include <QFont>
#include <QRect>

// Lays dialogs out in dialog units, so the controls keep their places relative to the dialog
// font: one horizontal unit is a quarter of the font's average character width, one vertical
// unit an eighth of its height.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    // Widens the horizontal unit until a static text fits its width in dialog units: the
    // Japanese faces found here run wider than the dialogs' own font.
    void FitText(const QString& strText, int cx);

    QRect Map(int x, int y, int cx, int cy) const;
    QSize MapSize(int cx, int cy) const;

    // The dialogs' font: 9 point "MS UI Gothic", or the Japanese Gothic faces found on Linux.
    static QFont DialogFont();

private:
    QFont m_font;
    int m_nBaseX;
    int m_nBaseY;
};
