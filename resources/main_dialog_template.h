#ifndef TAVIK_MAIN_DIALOG_TEMPLATE_H
#define TAVIK_MAIN_DIALOG_TEMPLATE_H

/* Dialog 107 once for both programs and both languages: the resource script builds the
   Windows templates from it, one per language, and the desktop program lays out its widgets
   from it and translates them with the catalogue made from it. Plain macros, so that the
   resource compiler reads this file too; the file is UTF-8. The version line and the notice
   come from the generated resources/version.h.

   Every text is a pair in parentheses, (English, Japanese), handed on as one macro argument.
   Inside a macro's replacement, MAIN_DIALOG_EN text gives its English and MAIN_DIALOG_JA
   text its Japanese. The English text is the one a translation catalogue looks up. Both
   languages share the geometry: every text fits its control in either. */

#include "resource_ids.h"
#include "resources/version.h"

#define MAIN_DIALOG_EN(english, japanese) english
#define MAIN_DIALOG_JA(english, japanese) japanese

#define MAIN_DIALOG_CAPTION "Tavik"
/* The face each language is drawn in: the system's dialog face for English (Tahoma on
   Windows), the Japanese face of Japanese Windows dialogs. */
#define MAIN_DIALOG_FONT_NAME_EN "MS Shell Dlg 2"
#define MAIN_DIALOG_FONT_POINTS_EN 8
#define MAIN_DIALOG_FONT_NAME_JA "ＭＳ Ｐゴシック"
#define MAIN_DIALOG_FONT_POINTS_JA 9
/* In dialog units: a quarter of the font's average character width, an eighth of its
   height. */
#define MAIN_DIALOG_WIDTH 235
#define MAIN_DIALOG_HEIGHT 175

/* The controls in template order, which is also the tab order:
       CONTROL(kind, identifier, text, x, y, width, height)
       ICON(icon resource, identifier, x, y, width, height)
   Each kind stands for a window class with its styles:
       Label          static, left-aligned text that wraps, starts a group
       Edit           single-line edit that scrolls, bordered, a tab stop
       PushButton     push button, a tab stop
       DefPushButton  the default push button (Enter), a tab stop
       GroupBox       group frame with a title
       CheckBox       check box that toggles itself, a tab stop
       Rule           black rectangle (a one-unit-high line)
       Icon           the icon, sunken, bordered
   An identifier of -1 marks a control that the code never addresses. The access keys are
   the same letters in both languages. */
#define MAIN_DIALOG_CONTROLS(CONTROL, ICON) \
    CONTROL(Label, -1, ("Output &file:", "保存ファイル名(&F)"), 5, 5, 55, 15) \
    CONTROL(Edit, IDC_SAVEFILE, ("", ""), 65, 5, 124, 12) \
    CONTROL(PushButton, IDC_BROWSE, ("&Browse...", "参照(&B)..."), 192, 5, 33, 15) \
    CONTROL(GroupBox, -1, ("Japanese fonts an&d sample", "日本語フォント(&D)"), 5, 25, 125, 90) \
    CONTROL(CheckBox, IDC_DBCS, ("List &Japanese fonts", "日本語フォントも出力(&J)"), 15, 40, 95, 15) \
    CONTROL(CheckBox, IDC_VERTICAL, ("Include &vertical fonts", "縦書きフォントも対象とする(&V)"), \
            15, 60, 100, 15) \
    CONTROL(Label, IDC_ADDSAMPLE_LABEL, ("&Additional sample:", "追加サンプル文字列(&A)"), \
            15, 80, 70, 10) \
    CONTROL(Edit, IDC_ADDSAMPLE, ("", ""), 15, 90, 105, 12) \
    CONTROL(GroupBox, -1, ("F&ont sizes", "フォントの大きさ(&O)"), 135, 25, 90, 55) \
    CONTROL(Label, -1, ("&Names:", "フォント名(&N)"), 145, 40, 40, 10) \
    CONTROL(Edit, IDC_NAMESIZE, ("", ""), 190, 40, 20, 12) \
    CONTROL(Label, -1, ("&Samples:", "サンプル(&S)"), 145, 55, 35, 10) \
    CONTROL(Edit, IDC_SAMPLESIZE, ("", ""), 190, 55, 20, 12) \
    CONTROL(PushButton, IDC_DEFAULTS, ("Defaul&ts", "標準値(&T)"), 15, 120, 50, 15) \
    CONTROL(PushButton, IDC_CLEARSAVED, ("C&lear saved", "保存値クリア(&L)"), 70, 120, 55, 15) \
    CONTROL(DefPushButton, IDOK, ("&Generate", "実行(&G)"), 175, 100, 50, 15) \
    CONTROL(PushButton, IDCANCEL, ("&Close", "閉じる(&C)"), 175, 120, 50, 15) \
    CONTROL(Rule, -1, ("", ""), 5, 140, 220, 1) \
    CONTROL(Label, -1, (TAVIK_VERSION_LINE, TAVIK_VERSION_LINE), 120, 145, 80, 8) \
    CONTROL(Label, -1, (TAVIK_COPYRIGHT, TAVIK_COPYRIGHT), 55, 155, 144, 8) \
    ICON(IDI_MAIN, -1, 205, 145, 20, 20)

/* The dialog's other texts: the messages of a failed run and the chooser's file type.
       STRING(identifier, text)
   A message box shows a first line, and may show a detail under it: a detail's %1 is the
   path as the field holds it, its %2 the system's reason. */
#define MAIN_DIALOG_STRINGS(STRING) \
    STRING(IDS_NO_MEMORY, ("Cannot obtain working memory.", "作業用のメモリを確保できません。")) \
    STRING(IDS_CANNOT_CREATE, ("Cannot create the file.", "ファイルを作成できません。")) \
    STRING(IDS_NO_FACE, ("No TrueType font was found.", "TrueType フォントが見つかりません。")) \
    STRING(IDS_CREATE_DETAIL, ("'%1': %2", "'%1': %2")) \
    STRING(IDS_WRITE_DETAIL, ("Cannot write '%1': %2", "ファイルに書き込めません。'%1': %2")) \
    STRING(IDS_REPLACE_DETAIL, \
           ("Cannot replace '%1': %2", "ファイルを置き換えられません。'%1': %2")) \
    STRING(IDS_PATH_TOO_LONG, \
           ("The path is longer than 259 bytes.", "パスが 259 バイトを超えています。")) \
    STRING(IDS_RTF_FILTER, ("Rich Text Format (*.rtf)", "リッチテキスト形式 (*.rtf)"))

#endif
