/*
 * Gives the single shared UI font and appends Japanese fallback faces to the application font.
 */
#include "SharedFont.h"

#include <QGuiApplication>
#include <QStringList>

const QFont& GetSharedUiFont() {
    // The font is built once, on the first call, by an immediately invoked lambda, and the
    // returned reference stays valid for the rest of the program.
    static const QFont s_font = [] {
        QFont font;
        // The families are tried in order, and the first one installed is used.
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

void UseCjkFallbackFonts() {
    QFont font = QGuiApplication::font();
    QStringList families = font.families();
    // When no family list is set, the single family is kept first so the fallbacks come after it.
    if (families.isEmpty())
        families.append(font.family());
    for (const QString& strFamily : {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                     QStringLiteral("Noto Sans CJK JP")})
        if (!families.contains(strFamily))
            families.append(strFamily);
    font.setFamilies(families);
    QGuiApplication::setFont(font);
}
