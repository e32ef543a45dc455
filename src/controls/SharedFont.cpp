#include "SharedFont.h"

#include <QStringList>

const QFont& GetSharedUiFont() {
    static const QFont s_font = [] {
        QFont font;
        font.setFamilies(QStringList{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                     QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                                     QStringLiteral("Noto Sans CJK JP"),
                                     QStringLiteral("Noto Sans Mono CJK JP"),
                                     QStringLiteral("VL Gothic"), QStringLiteral("Sans Serif")});
        font.setPixelSize(18);
        return font;
    }();
    return s_font;
}
