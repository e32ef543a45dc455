/*
 * Builds one QAction for each entry of a static command table and reports a trigger as
 * commandTriggered with the entry's id. Each entry holds a menu text, optionally followed by a tab
 * and a key, and a string made of a status prompt, a newline and a tool tip; the static helpers
 * find an entry by id and split these strings. The constructor makes every action first and only
 * then attaches the keys of the two accelerator lists, which look actions up by id. m_ids keeps
 * the table's order.
 */
#include "CCommandTable.h"

#include "controls/CommandIds.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QRegularExpression>

namespace {

// The program's commands with their menu texts and strings. Texts shown in menus keep the key
// part after a tab; Qt draws it right-aligned like the shortcut column.
const QList<CommandInfo>& table() {
    // A function-local static, built on the first call and kept for the program's life, so the
    // pointers Info returns stay valid. Entries marked CMDF_CONTROL have empty menu texts and are
    // named by their tool tips.
    static const QList<CommandInfo> s_table = {
        // ファイル
        {ID_FILE_SAVE, "保存(&S)\tCtrl+S", "スクラップの変更を保存する\nスクラップの変更の保存",
         CMDF_NONE},
        {ID_FILE_EXPORT_PICTURE, "画像書き出し(&A)", "画像をファイルに書き出す\n画像書き出し",
         CMDF_NONE},
        {ID_FILE_EXPORT_PDF, "PDF書き出し(&F)", "PDFとして保存する\nPDFとして保存", CMDF_NONE},
        {ID_FILE_PDF_SETTINGS, "PDF設定(&T)...", "PDF書き出しの設定をする\nPDF設定", CMDF_NONE},
        {ID_FILE_PRINT, "印刷(&P)...\tCtrl+P", "画像を印刷する\n画像の印刷", CMDF_NONE},
        {ID_FILE_PRINT_PREVIEW, "印刷プレビュｰ(&V)", "印刷イメージを表示\n印刷プレビュー",
         CMDF_NONE},
        {ID_FILE_PRINT_SETTINGS, "印刷設定(&E)...",
         "印刷のオプションを設定する\n印刷オプションの設定", CMDF_NONE},
        {ID_FILE_PRINT_SETUP, "プリンタの設定(&R)...",
         "プリンタと接続の設定を変更する\nプリンタの設定", CMDF_NONE},
        {ID_FILE_CAPTURE_PAGE, "Webページを取り込む(&W)...",
         "Webページを取り込んでスクラップに追加する\nWebページを取り込む", CMDF_NONE},
        {ID_OPEN_PAGE_ADDRESS, "ホームページを開く(&O)", "ホームページを開ける\nホームページを開く",
         CMDF_NONE},
        {ID_APP_EXIT, "終了(&X)", "アプリケーションを終了する\n終了", CMDF_NONE},
        // 編集, whole-page tabs
        {ID_CUTOUT, "切り抜き(&A)", "切り抜きます\n切り抜き", CMDF_CHECKABLE},
        {ID_RANGE_SELECT, "範囲の選択", "範囲を選択する\n範囲の選択", CMDF_CHECKABLE},
        {ID_RANGE_COPY, "選択された範囲をコピー",
         "選択された範囲をコピーする\n選択された範囲のコピー", CMDF_NONE},
        {ID_RANGE_ERASE, "選択された範囲の消去",
         "選択された範囲を白で消去する\n選択された範囲の消去", CMDF_NONE},
        {ID_SHAPE_UNDO, "図形の配置を元に戻す\tCtrl+Z(&U)",
         "図形の配置を元に戻す\n図形の配置を元に戻し", CMDF_NONE},
        {ID_SHAPE_REDO, "図形の配置をやり直す\tCtrl+Y(&Y)",
         "図形の配置をやり直す\n図形の配置をやり直し", CMDF_NONE},
        {ID_SHAPE_DELETE, "図形の削除\tDelete(&D)", "選択された図形を削除する\n図形の削除",
         CMDF_NONE},
        {ID_FULLTEXT_SEARCH, "テキストの全文検索",
         "全てのスクラップのテキストを検索する\nテキストの全文検索", CMDF_NONE},
        {ID_FULLTEXT_FIND_ALL, "すべて検索",
         "全てのスクラップのテキストから見つかった行を一覧にする\nすべて検索", CMDF_NONE},
        {ID_COPYTAB_CREATE, "全体タブのコピー作成",
         "全体タブの画像のコピーを作成する\n全体タブのコピー作成", CMDF_NONE},
        {ID_COPYTAB_DELETE, "全体タブのコピー削除",
         "全体タブのコピーを削除する\n全体タブのコピー削除", CMDF_NONE},
        {ID_TREE_MOVE_UP, "上へ\tAlt+↑", "選択された項目を上へ移動する\n上へ", CMDF_NONE},
        {ID_TREE_MOVE_DOWN, "下へ\tAlt+↓", "選択された項目を下へ移動する\n下へ", CMDF_NONE},
        {ID_VIEW_STEP_BACK, "元に戻ります", "切り抜きを一つ前に戻す\n元に戻ります", CMDF_NONE},
        {ID_VIEW_STEP_FORWARD, "やり直します", "切り抜きを一つ先に進める\nやり直します", CMDF_NONE},
        // ツール
        {ID_TOOL_SELECT, "図形の選択", "図形を選択する\n図形の選択", CMDF_CHECKABLE},
        {ID_TOOL_PEN, "ペン", "ペンを選択する\nペン", CMDF_CHECKABLE},
        {ID_PEN_BLACK_THIN, "黒細ペン", "黒い細いペンで描く\n黒細ペン", CMDF_CHECKABLE},
        {ID_PEN_BLACK_THICK, "黒太ペン", "黒い太いペンで描く\n黒太ペン", CMDF_CHECKABLE},
        {ID_PEN_RED_THIN, "赤細ペン", "赤い細いペンで描く\n赤細ペン", CMDF_CHECKABLE},
        {ID_PEN_YELLOW, "蛍光黄色", "黄色の蛍光ペンで描く\n蛍光黄色", CMDF_CHECKABLE},
        {ID_PEN_GREEN, "蛍光緑", "緑の蛍光ペンで描く\n蛍光緑", CMDF_CHECKABLE},
        {ID_PEN_BLUE, "蛍光青", "青の蛍光ペンで描く\n蛍光青", CMDF_CHECKABLE},
        {ID_PEN_PINK, "蛍光ピンク", "ピンクの蛍光ペンで描く\n蛍光ピンク", CMDF_CHECKABLE},
        {ID_PEN_ERASER, "消しゴム", "白く塗って消す\n消しゴム", CMDF_CHECKABLE},
        {ID_TOOL_ARROW, "矢印", "矢印を選択する\n矢印", CMDF_CHECKABLE},
        {ID_TOOL_TEXTBOX, "テキストボックス", "テキストボックスを選択する\nテキストボックス",
         CMDF_CHECKABLE},
        // 表示
        {ID_ZOOM_IN, "ズームイン\t+", "ズームイン\nズームイン", CMDF_NONE},
        {ID_ZOOM_OUT, "ズームアウト\t-", "ズームアウト\nズームアウト", CMDF_NONE},
        {ID_ZOOM_FIT, "画面サイズに合わせる(&F)",
         "画像を画面の大きさに合わせる\n画面サイズに合わせる", CMDF_NONE},
        {ID_ZOOM_100, "等倍(&E)", "画像を等倍で表示する\n等倍", CMDF_NONE},
        {ID_VIEW_TOOLBAR, "ツール　バー(&T)",
         "ツール バーの表示/非表示を切り替える\nツール バーの表示/非表示", CMDF_CHECKABLE},
        {ID_VIEW_STATUS_BAR, "ステータス　バー(&S)",
         "ステータス バーの表示/非表示を切り替える\nステータス バーの表示/非表示", CMDF_CHECKABLE},
        {ID_TREE_EXPAND_ALL, "左側ツリーを全て開く(&E)", "左側のツリーを全て開く\nツリーを全て開く",
         CMDF_NONE},
        {ID_TREE_COLLAPSE_ALL, "左側ツリーを全て閉じる(&C)",
         "左側のツリーを全て閉じる\nツリーを全て閉じる", CMDF_NONE},
        {ID_VIEW_TAB_ALL, "全体(&1)", "全体タブを表示する\n全体", CMDF_RADIO | CMDF_HIDEABLE},
        {ID_VIEW_TAB_COPY, "コピー(&2)", "コピータブを表示する\nコピー",
         CMDF_RADIO | CMDF_HIDEABLE},
        {ID_VIEW_TAB_TEXT, "テキスト(&3)", "テキストタブを表示する\nテキスト",
         CMDF_RADIO | CMDF_HIDEABLE},
        {ID_VIEW_TAB_IMAGES, "画像(&4)", "画像タブを表示する\n画像", CMDF_RADIO | CMDF_HIDEABLE},
        {ID_VIEW_NEXT_TAB, "次のタブ(&N)\tCtrl+Tab", "次のタブを表示する\n次のタブ", CMDF_NONE},
        {ID_VIEW_PREV_TAB, "前のタブ(&B)\tCtrl+Shift+Tab", "前のタブを表示する\n前のタブ",
         CMDF_NONE},
        // ヘルプ
        {ID_HELP_FINDER, "トピックの検索(&F)...\tF1", "ヘルプの目次を表示する\nヘルプ", CMDF_NONE},
        {ID_APP_ABOUT, "バージョン情報(&A)...",
         "プログラムのバージョン情報を表示する\nバージョン情報", CMDF_NONE},
        {ID_HOME_PAGE, "ホームページ(&H)", "モヴレルのホームページを開く\nホームページ", CMDF_NONE},
        // 編集, text tab
        {ID_EDIT_UNDO, "元に戻す\tCtrl+Z", "直前の操作を元に戻す\n元に戻す", CMDF_NONE},
        {ID_EDIT_REDO, "やり直し\tCtrl+Y", "取り消した操作をやり直す\nやり直し", CMDF_NONE},
        {ID_EDIT_FIND, "検索\tCtrl+F", "指定された文字列を検索します。\n検索", CMDF_NONE},
        {ID_EDIT_FIND_NEXT, "次の検索\tF3", "次を検索する\n次の検索", CMDF_NONE},
        {ID_EDIT_FIND_PREV, "前の検索\tShift+F3", "前を検索する\n前の検索", CMDF_NONE},
        {ID_EDIT_FIND_NEXT_SEL, "選択文字列の検索\tCtrl+F3",
         "選択された文字列で次を検索する\n選択文字列の検索", CMDF_NONE},
        {ID_EDIT_CUT, "切り取り\tCtrl+X", "選択範囲を切り取ってクリップボードに移す\n切り取り",
         CMDF_NONE},
        {ID_EDIT_COPY, "コピー\tCtrl+C", "選択範囲をコピーしてクリップボードに入れる\nコピー",
         CMDF_NONE},
        {ID_EDIT_PASTE, "貼り付け\tCtrl+V", "クリップボードの内容を貼り付ける\n貼り付け",
         CMDF_NONE},
        {ID_EDIT_CLEAR, "削除\tDel", "選択範囲を削除する\n削除", CMDF_NONE},
        {ID_EDIT_SELECT_ALL, "すべての選択\tCtrl+A", "全体を選択する\nすべての選択", CMDF_NONE},
        // 編集 and 表示, images tab
        {ID_IMAGES_COPY, "クリップボードにコピー",
         "選択された画像をクリップボードにコピーする\nクリップボードにコピー", CMDF_NONE},
        {ID_IMAGES_TO_DESKTOP, "デスクトップに送る",
         "選択された画像をデスクトップにコピーする\nデスクトップに送る", CMDF_NONE},
        {ID_IMAGES_THUMBNAILS, "縮小版表示", "画像を縮小版で表示する\n縮小版表示", CMDF_RADIO},
        {ID_IMAGES_PHOTO, "写真表示", "画像を写真で表示する\n写真表示", CMDF_RADIO},
        {ID_IMAGES_DETAILS, "詳細表示", "画像の詳細を表示する\n詳細表示", CMDF_RADIO},
        {ID_IMAGES_HIDE_GIF, "GIFを表示しない", "GIF画像を一覧に表示しない\nGIFを表示しない",
         CMDF_CHECKABLE},
        {ID_PICTURE_DISPLAY, "画像表示設定", "画像表示設定\n画像表示設定", CMDF_NONE},
        // Panes and frame keys
        {ID_NEXT_PANE, "次のペイン\tF6", "次のウィンドウ枠に切り替える\n次のペイン", CMDF_NONE},
        {ID_PREV_PANE, "前のペイン\tShift+F6", "前のウィンドウ枠に切り替える\n前のペイン",
         CMDF_NONE},
        // Folder tree context menu (the tree carries them out)
        {207, "フォルダ作成", "新しいフォルダを作成する\nフォルダ作成", CMDF_NONE},
        {208, "削除\tDel", "選択された項目をごみ箱に移す\n削除", CMDF_NONE},
        {209, "名前変更\tF2", "選択された項目の名前を変更する\n名前変更", CMDF_NONE},
        {32804, "日付昇順", "作成日の古い順に並べる\n日付昇順", CMDF_RADIO},
        {32805, "日付降順", "作成日の新しい順に並べる\n日付降順", CMDF_RADIO},
        {32806, "名前順", "名前の順に並べる\n名前順", CMDF_RADIO},
        {32845, "元に戻す", "並び順の変更を元に戻す\n元に戻す", CMDF_NONE},
        {32841, "フォルダを全て展開", "フォルダを全て展開する\nフォルダを全て展開", CMDF_NONE},
        {32842, "フォルダを全て閉じる", "フォルダを全て閉じる\nフォルダを全て閉じる", CMDF_NONE},
        {32815, "最新の情報に更新\tF5", "ツリーを最新の情報に更新する\n最新の情報に更新",
         CMDF_NONE},
        // Controls and panes that the rules update
        {IDC_ZOOM_BOX, "", "表示倍率\n表示倍率", CMDF_CONTROL},
        {ID_INDICATOR_FIRST, "", "マウスの位置\nマウスの位置", CMDF_CONTROL},
        {ID_INDICATOR_FIRST + 1, "", "選択範囲の大きさ\n選択範囲の大きさ", CMDF_CONTROL},
        {ID_INDICATOR_FIRST + 2, "", "画像の大きさ\n画像の大きさ", CMDF_CONTROL},
    };
    return s_table;
}

// Accelerator table 128. The other keys shown in menu texts belong to the views.
struct Accel {
    // Each id here must be in the command table: the constructor uses the action found for it
    // without a null test.
    int nID;
    QKeyCombination key;
};
// Each of these keys replaces its action's shortcut list with that one key.
const Accel s_accels[] = {
    {ID_EDIT_FIND, Qt::CTRL | Qt::Key_F},          {ID_EDIT_FIND_NEXT, QKeyCombination(Qt::Key_F3)},
    {ID_EDIT_FIND_PREV, Qt::SHIFT | Qt::Key_F3},   {ID_EDIT_FIND_NEXT_SEL, Qt::CTRL | Qt::Key_F3},
    {ID_FILE_PRINT, Qt::CTRL | Qt::Key_P},         {ID_FILE_SAVE, Qt::CTRL | Qt::Key_S},
    {ID_NEXT_PANE, QKeyCombination(Qt::Key_F6)},   {ID_PREV_PANE, Qt::SHIFT | Qt::Key_F6},
    {ID_HELP_FINDER, QKeyCombination(Qt::Key_F1)},
};

// Keys that switch tabs wherever the focus is. Shift+Tab arrives as Backtab.
const Accel s_tabAccels[] = {
    {ID_VIEW_NEXT_TAB, Qt::CTRL | Qt::Key_Tab},
    {ID_VIEW_NEXT_TAB, Qt::CTRL | Qt::Key_PageDown},
    {ID_VIEW_PREV_TAB, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab},
    {ID_VIEW_PREV_TAB, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab},
    {ID_VIEW_PREV_TAB, Qt::CTRL | Qt::Key_PageUp},
};

} // namespace

CCommandTable::CCommandTable(QObject* pParent) : QObject(pParent) {
    // ExclusiveOptional keeps at most one of the three view modes checked but also allows none,
    // which the router relies on when a rule checks no mode and it unchecks the action.
    m_pImagesModeGroup = new QActionGroup(this);
    m_pImagesModeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const CommandInfo& info : table()) {
        // The actions and the group are children of the table and are deleted with it; the
        // action's text is the whole menu text, key part included.
        auto* pAction = new QAction(QString::fromUtf8(info.pszText), this);
        pAction->setData(info.nID);
        pAction->setObjectName(QString::number(info.nID));
        pAction->setStatusTip(Prompt(info.nID));
        pAction->setToolTip(ToolTip(info.nID));
        // A tool button takes its text, and a screen reader its name, from the icon text;
        // Qt would derive that from the menu text with the key part still in it.
        pAction->setIconText(CommandName(info.nID));
        // Checkable commands become checkable while their rule checks them, so that menus show a
        // mark only then.
        if (info.nID == ID_IMAGES_THUMBNAILS || info.nID == ID_IMAGES_PHOTO ||
            info.nID == ID_IMAGES_DETAILS)
            m_pImagesModeGroup->addAction(pAction);
        // The id is copied into the lambda, so each action emits its own id; the router connects
        // commandTriggered to Execute, which asks the rule again before running.
        const int nID = info.nID;
        connect(pAction, &QAction::triggered, this, [this, nID] { emit commandTriggered(nID); });
        // The id keys both lookups; m_ids adds the table's order.
        m_actions.insert(info.nID, pAction);
        m_flags.insert(info.nID, info.nFlags);
        m_ids.append(info.nID);
    }
    // Keys are attached only after every action exists, since each is found by id.
    for (const Accel& accel : s_accels) {
        QAction* pAction = m_actions.value(accel.nID);
        pAction->setShortcut(QKeySequence(accel.key));
        pAction->setShortcutContext(Qt::WindowShortcut);
    }
    // setShortcuts appends, so one command gathers several keys: ID_VIEW_NEXT_TAB ends with
    // Ctrl+Tab and Ctrl+PageDown, ID_VIEW_PREV_TAB with three keys. Both the Backtab and the Tab
    // form with Shift are listed so that either arrival matches.
    for (const Accel& accel : s_tabAccels) {
        QAction* pAction = m_actions.value(accel.nID);
        pAction->setShortcuts(pAction->shortcuts() << QKeySequence(accel.key));
        pAction->setShortcutContext(Qt::WindowShortcut);
    }
}

// The table itself, in the order the actions were made.
const QList<CommandInfo>& CCommandTable::Infos() {
    return table();
}

// A linear scan of the table on each call; the first entry with the id wins, and an unknown id
// gives null.
const CommandInfo* CCommandTable::Info(int nID) {
    for (const CommandInfo& info : table()) {
        if (info.nID == nID)
            return &info;
    }
    return nullptr;
}

QString CCommandTable::Prompt(int nID) {
    const CommandInfo* pInfo = Info(nID);
    if (!pInfo)
        return QString();
    // The part before the first newline: "画像を印刷する\n画像の印刷" gives "画像を印刷する"; a string without a
    // newline would come back whole.
    return QString::fromUtf8(pInfo->pszString).section(QLatin1Char('\n'), 0, 0);
}

QString CCommandTable::ToolTip(int nID) {
    const CommandInfo* pInfo = Info(nID);
    if (!pInfo)
        return QString();
    // Everything after the first newline: the same string gives "画像の印刷"; without a newline the
    // result is empty.
    return QString::fromUtf8(pInfo->pszString).section(QLatin1Char('\n'), 1);
}

QString CCommandTable::CommandName(int nID) {
    // Example: "印刷(&P)...\tCtrl+P" has the menu text "印刷(&P)..."; the group "(&P)" goes, then the
    // "...", leaving "印刷".
    QString strName = MenuText(nID);
    // Controls and panes have no menu text; their tool tip names them.
    if (strName.isEmpty())
        return ToolTip(nID);
    // Matches an ampersand and one character in parentheses, the mnemonic form; compiled once as a
    // static.
    static const QRegularExpression s_mnemonic(QStringLiteral("\\(&.\\)"));
    strName.remove(s_mnemonic);
    // An ampersand left outside such a group is dropped too, so no mnemonic mark reaches the name.
    strName.remove(QLatin1Char('&'));
    // A trailing ellipsis goes as well: "PDF設定(&T)..." becomes "PDF設定".
    if (strName.endsWith(QLatin1String("...")))
        strName.chop(3);
    return strName.trimmed();
}

QString CCommandTable::MenuText(int nID) {
    const CommandInfo* pInfo = Info(nID);
    if (!pInfo)
        return QString();
    // The part before the first tab, so "次のタブ(&N)\tCtrl+Tab" gives "次のタブ(&N)"; an entry with an
    // empty text, such as IDC_ZOOM_BOX, gives an empty string.
    return QString::fromUtf8(pInfo->pszText).section(QLatin1Char('\t'), 0, 0);
}
