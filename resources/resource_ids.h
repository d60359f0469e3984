#ifndef TAVIK_RESOURCE_IDS_H
#define TAVIK_RESOURCE_IDS_H

/* Identifiers shared by the resource script and the code. Plain macros, so that the
   resource compiler reads this file too. */

#define IDD_MAIN 107
#define IDI_MAIN 111

#define IDC_SAVEFILE 1010
#define IDC_BROWSE 1011
#define IDC_NAMESIZE 1012
#define IDC_SAMPLESIZE 1013
#define IDC_DBCS 1015
#define IDC_VERTICAL 1016
#define IDC_ADDSAMPLE 1017
#define IDC_ADDSAMPLE_LABEL 1018
#define IDC_DEFAULTS 1019
#define IDC_CLEARSAVED 1020

/* The dialog's other texts (main_dialog_template.h), a string table in each language. */
#define IDS_NO_MEMORY 200
#define IDS_CANNOT_CREATE 201
#define IDS_NO_FACE 202
#define IDS_CREATE_DETAIL 203
#define IDS_WRITE_DETAIL 204
#define IDS_REPLACE_DETAIL 205
#define IDS_PATH_TOO_LONG 206
#define IDS_RTF_FILTER 207

/* Run and Close are the dialog manager's own OK and Cancel, so Enter and Escape work. The
   values are the system's; the guards let this header stand without the platform's. */
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif

#endif
