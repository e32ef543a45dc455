/*
 * Shows the empty-scrapbook hint as a rich-text label whose command links use a "cmd:" scheme.
 * CommandLink builds such a link from a command ID, and the linkActivated handler parses the
 * number back and emits sendCommand, so clicking a link asks for the same command as the menu
 * item.
 */
#include "CEmptyHint.h"

#include "controls/CommandIds.h"

namespace {

// The one prefix shared by CommandLink and the link handler, so building and parsing links always
// agree.
const QString kScheme = QStringLiteral("cmd:");

} // namespace

CEmptyHint::CEmptyHint(QWidget* pParent) : QLabel(pParent) {
    setObjectName(QStringLiteral("emptyHint"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(16);
    // A card in the palette's base colour: readable on the grey pane in light and dark themes.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setFrameShape(QFrame::StyledPanel);
    // Links by mouse and keyboard; the command lines can be selected and copied.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    // With external opening off, every activated link reaches the linkActivated handler below
    // instead of being opened by the desktop.
    setOpenExternalLinks(false);
    // The two-argument arg fills %1 and %2 in one pass, with the file-capture and help links.
    setText(QStringLiteral(
                "<h3>スクラップブックはまだ空です</h3>"
                "<p>Webページを取り込むと、左のツリーにスクラップとして加わり、ここに表示されます。"
                "取り込む方法は次のとおりです。</p>"
                "<ul>"
                "<li><a href=\"%1\">ファイル &gt; Webページを取り込む...</a><br>"
                "ページのアドレスを入力して取り込みます。</li>"
                "<li style=\"margin-top:6px\"><b>ブラウザのボタン</b><br>"
                "Firefox や Chromium のツールバーのモヴレルのボタン（または "
                "Alt+Shift+M）で、いま見ているページをそのまま取り込みます。"
                "拡張機能は .deb といっしょに入ります:<br>"
                "<code style=\"white-space:nowrap\">./movrel.sh install</code>"
                "（.deb を作って入れます）<br>"
                "ソースから作ったモヴレルでは:<br>"
                "<code style=\"white-space:nowrap\">./movrel.sh browser</code>"
                "（拡張機能の読み込み方が表示されます）</li>"
                "<li style=\"margin-top:6px\"><b>端末から</b><br>"
                "<code>movrel-capture アドレス</code></li>"
                "</ul>"
                "<p>詳しくは<a href=\"%2\">ヘルプ</a>をご覧ください。</p>")
                .arg(CommandLink(ID_FILE_CAPTURE_PAGE), CommandLink(ID_HELP_FINDER)));
    connect(this, &QLabel::linkActivated, this, [this](const QString& strLink) {
        // Links without the cmd: scheme are ignored.
        if (!strLink.startsWith(kScheme))
            return;
        bool bOk = false;
        // For example, "cmd:123" gives 123 and emits it, while "cmd:abc" fails the conversion and
        // emits nothing.
        const int nID = strLink.mid(kScheme.size()).toInt(&bOk);
        if (bOk)
            emit sendCommand(nID);
    });
}

// For example, CommandLink(57) gives "cmd:57".
QString CEmptyHint::CommandLink(int nID) {
    return kScheme + QString::number(nID);
}
