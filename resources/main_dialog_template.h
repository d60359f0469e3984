#ifndef TAVIK_MAIN_DIALOG_TEMPLATE_H
#define TAVIK_MAIN_DIALOG_TEMPLATE_H

/* Dialog 107 once for both programs: the resource script builds the Windows template from it
   and the desktop program lays out its widgets from it. Plain macros, so that the resource
   compiler reads this file too; the file is UTF-8. The version line and the notice come from
   the generated resources/version.h. */

#include "resource_ids.h"
#include "resources/version.h"

#define MAIN_DIALOG_CAPTION "Tavik"
#define MAIN_DIALOG_FONT_NAME "ＭＳ Ｐゴシック"
#define MAIN_DIALOG_FONT_POINTS 9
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
   An identifier of -1 marks a control that the code never addresses. */
#define MAIN_DIALOG_CONTROLS(CONTROL, ICON) \
    CONTROL(Label, -1, "保存ファイル名(&F)", 5, 5, 55, 15) \
    CONTROL(Edit, IDC_SAVEFILE, "", 65, 5, 124, 12) \
    CONTROL(PushButton, IDC_BROWSE, "参照(&B)...", 192, 5, 33, 15) \
    CONTROL(GroupBox, -1, "日本語フォント(&D)", 5, 25, 125, 90) \
    CONTROL(CheckBox, IDC_DBCS, "日本語フォントも出力(&J)", 15, 40, 95, 15) \
    CONTROL(CheckBox, IDC_VERTICAL, "縦書きフォントも対象とする(&V)", 15, 60, 100, 15) \
    CONTROL(Label, IDC_ADDSAMPLE_LABEL, "追加サンプル文字列(&A)", 15, 80, 70, 10) \
    CONTROL(Edit, IDC_ADDSAMPLE, "", 15, 90, 105, 12) \
    CONTROL(GroupBox, -1, "フォントの大きさ(&O)", 135, 25, 90, 55) \
    CONTROL(Label, -1, "フォント名(&N)", 145, 40, 40, 10) \
    CONTROL(Edit, IDC_NAMESIZE, "", 190, 40, 20, 12) \
    CONTROL(Label, -1, "サンプル(&S)", 145, 55, 35, 10) \
    CONTROL(Edit, IDC_SAMPLESIZE, "", 190, 55, 20, 12) \
    CONTROL(PushButton, IDC_DEFAULTS, "標準値(&T)", 15, 120, 50, 15) \
    CONTROL(PushButton, IDC_CLEARSAVED, "保存値クリア(&L)", 70, 120, 55, 15) \
    CONTROL(DefPushButton, IDOK, "実行(&G)", 175, 100, 50, 15) \
    CONTROL(PushButton, IDCANCEL, "閉じる(&C)", 175, 120, 50, 15) \
    CONTROL(Rule, -1, "", 5, 140, 220, 1) \
    CONTROL(Label, -1, TAVIK_VERSION_LINE, 120, 145, 80, 8) \
    CONTROL(Label, -1, TAVIK_COPYRIGHT, 55, 155, 144, 8) \
    ICON(IDI_MAIN, -1, 205, 145, 20, 20)

#endif
