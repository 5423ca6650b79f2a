#ifndef LINHAGRAFO_C_LINHAGRAFO_H
#define LINHAGRAFO_C_LINHAGRAFO_H
/*
 * The C interface of Linhagrafo, for programs in any language that can call C (Python, Java,
 * C#, Pascal, PHP, ...): load a form file, feed its datasets from the program's own rows, answer
 * its events, and print, preview or export it. Link liblinhagrafo-c (pkg-config linhagrafo-c).
 *
 * The rules of every call:
 * - Handles are opaque; the caller frees each handle it got (lg_form_free). Everything a call
 *   returns through a pointer belongs to the handle and stays valid until the next call on it.
 * - Every call that can fail returns an lg_status; on anything but LG_OK, lg_last_error() gives
 *   the library's message (UTF-8) of the last failed call on this thread. No exception crosses
 *   this interface; a callback's failure is reported the same way.
 * - Texts are UTF-8 in and out; file names are the file system's bytes.
 * - A form belongs to one thread at a time. Runs (print, preview, export) of different forms are
 *   taken one at a time, since the printer choices they use are the process's.
 * - The ABI only grows: functions are added, none changes or goes (LG_C_ABI_VERSION counts the
 *   additions; the exported names are listed in the library's tests).
 */
#include <stddef.h>
#include <stdint.h>

#include "linhagrafo/config.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LG_C_ABI_VERSION 1

typedef enum lg_status {
    LG_OK = 0,
    LG_ERROR = 1,            /* the library refused or failed; lg_last_error() says why */
    LG_INVALID_ARGUMENT = 2, /* a null handle or pointer, or a value out of range */
    LG_NOT_FOUND = 3         /* no component, dataset or field of that name */
} lg_status;

/* The kind of a field's values. */
typedef enum lg_kind {
    LG_NULL = 0,     /* a value only: no value */
    LG_TEXT = 1,     /* UTF-8 text */
    LG_INTEGER = 2,  /* 64-bit integer */
    LG_FLOAT = 3,    /* double */
    LG_DECIMAL = 4,  /* an exact amount, given as text ("1234.56"); a currency field */
    LG_BOOLEAN = 5,  /* 0 or 1 */
    LG_DATE = 6,     /* ISO 8601 text "2026-01-31" */
    LG_DATETIME = 7, /* ISO 8601 text "2026-01-31T10:20:30" (or with a blank for the T) */
    LG_MEMO = 8      /* long UTF-8 text, printed over several lines by memo cells */
} lg_kind;

/* One value. Text kinds use text and length (length -1: up to the first NUL byte); integer and
   boolean use integer; float uses number. */
typedef struct lg_value {
    lg_kind kind;
    const char* text;
    ptrdiff_t length;
    int64_t integer;
    double number;
} lg_value;

typedef struct lg_form lg_form;   /* a form file read, with its components */
typedef struct lg_row lg_row;     /* the record a row callback fills; valid during the callback */
typedef struct lg_event lg_event; /* an event being answered; valid during the callback */

/* The library's version, "0.2.0". */
LINHAGRAFO_EXPORT const char* lg_version(void);
/* The message of the last call that failed on this thread (empty when none failed). */
LINHAGRAFO_EXPORT const char* lg_last_error(void);

/* How numbers and dates are written: the settings of a locale ("pt_BR" is built in, any other
   must be installed; "" or NULL: the user's, LC_ALL, LC_NUMERIC, LC_TIME or LANG), for the whole
   process. Call it while no run is going on. */
LINHAGRAFO_EXPORT lg_status lg_set_locale(const char* locale);
/* Pins the clock that every printed date reads to a moment ("2026-01-31T10:20:30" or
   "2026-01-31"), or back to the system's with NULL: output that can be compared byte for byte. */
LINHAGRAFO_EXPORT lg_status lg_set_fixed_clock(const char* moment);

/* ---- forms ---- */

/* Reads a form file; its relative database names are taken from the form's folder. Datasets are
   opened when a run needs them, so that a dataset the program feeds is never read from its
   database. */
LINHAGRAFO_EXPORT lg_status lg_form_load(const char* form_file, lg_form** form);
LINHAGRAFO_EXPORT void lg_form_free(lg_form* form);
/* The form's datasets (queries, tables, datasets fed by the program), in form order. */
LINHAGRAFO_EXPORT int lg_form_dataset_count(lg_form* form);
LINHAGRAFO_EXPORT const char* lg_form_dataset_name(lg_form* form, int index);
/* The parameters the form's queries name (:NAME) and no master field gives, upper-cased. */
LINHAGRAFO_EXPORT int lg_form_param_count(lg_form* form);
LINHAGRAFO_EXPORT const char* lg_form_param_name(lg_form* form, int index);
/* The value of the parameter :NAME of every query of the form that has it: a text read as the
   type the query declares for it (a date as ISO 8601 or the locale's short form), bound as a
   value. A name no query uses is LG_NOT_FOUND; a text that is no value of the type, LG_ERROR. */
LINHAGRAFO_EXPORT lg_status lg_form_set_param(lg_form* form, const char* name, const char* value);

/* ---- rows from the program ----
   The dataset of that name is replaced by one whose records the program gives, with the fields
   declared here (persistent fields of the old dataset, with their display formats, stay), and
   every band, cell and data source that used it uses the new one. A detail dataset of a master
   (a query with DataSource) follows the master by the fields named in master_fields
   ("pedido;linha": fields of that name in both), or by the parameters of its old query. */
LINHAGRAFO_EXPORT lg_status lg_dataset_define(lg_form* form, const char* dataset, int field_count,
                                              const char* const* field_names, const lg_kind* field_kinds);
LINHAGRAFO_EXPORT lg_status lg_dataset_set_master_fields(lg_form* form, const char* dataset, const char* master_fields);
/* Records pushed: held by the form, read as often as runs need them. */
LINHAGRAFO_EXPORT lg_status lg_dataset_append(lg_form* form, const char* dataset, const lg_value* values, int count);
LINHAGRAFO_EXPORT lg_status lg_dataset_clear(lg_form* form, const char* dataset);
/* Records pulled: the callback fills the next record (lg_row_set) and returns 1, or returns 0
   when there are none, or -1 after lg_row_fail. Records are asked for as the run reaches them and
   not kept, so memory stays flat however many there are; each run asks from the first again
   (the callback starts over when asked for record 0, lg_row_index). */
typedef int (*lg_row_fn)(void* user, lg_row* row);
LINHAGRAFO_EXPORT lg_status lg_dataset_stream(lg_form* form, const char* dataset, lg_row_fn next, void* user);
LINHAGRAFO_EXPORT int64_t lg_row_index(const lg_row* row);
LINHAGRAFO_EXPORT lg_status lg_row_set(lg_row* row, int field, const lg_value* value);
LINHAGRAFO_EXPORT lg_status lg_row_set_text(lg_row* row, int field, const char* text, ptrdiff_t length);
LINHAGRAFO_EXPORT void lg_row_fail(lg_row* row, const char* message);

/* ---- events ----
   The form names its handlers (OnPrint = FormataTotal); the program binds a callback to each
   name. OnPrint events give the cell's text, which the callback may replace; BeforePrint gives
   PrintBand, OnNeedData and OnGetData MoreData, OnEvaluateExpression Accept (the flag); the
   others notify. A handler name bound to nothing does nothing. */
typedef void (*lg_event_fn)(void* user, lg_event* event);
LINHAGRAFO_EXPORT lg_status lg_form_bind(lg_form* form, const char* handler_name, lg_event_fn callback, void* user);
/* The name of the event's property ("OnPrint", "BeforePrint", ...). */
LINHAGRAFO_EXPORT const char* lg_event_kind(const lg_event* event);
/* The name of the component that fires it (for a cell, its line's name). */
LINHAGRAFO_EXPORT const char* lg_event_sender(const lg_event* event);
LINHAGRAFO_EXPORT const char* lg_event_text(const lg_event* event);
LINHAGRAFO_EXPORT lg_status lg_event_set_text(lg_event* event, const char* text);
LINHAGRAFO_EXPORT int lg_event_flag(const lg_event* event);
LINHAGRAFO_EXPORT lg_status lg_event_set_flag(lg_event* event, int value);
/* The value of a field of a dataset of the form, as the cell would print it (UTF-8); NULL when
   there is no such field. */
LINHAGRAFO_EXPORT const char* lg_event_field_text(lg_event* event, const char* dataset, const char* field);
/* Stops the run with this message (the run's call returns LG_ERROR with it). */
LINHAGRAFO_EXPORT void lg_event_fail(lg_event* event, const char* message);

/* ---- output ----
   The choices hold for the form's runs only; the user's settings are not changed. */
LINHAGRAFO_EXPORT lg_status lg_form_set_driver(lg_form* form, const char* driver);
/* A printer of the list (its name as `linhagrafo printers` shows it), or NULL for the user's. */
LINHAGRAFO_EXPORT lg_status lg_form_set_printer(lg_form* form, const char* printer);
/* Print to this file instead of a printer (NULL: to the printer again). */
LINHAGRAFO_EXPORT lg_status lg_form_set_output_file(lg_form* form, const char* path);

/* ---- runs ----
   report (or component): the name of the component in the form, or NULL for the first one. */
LINHAGRAFO_EXPORT lg_status lg_form_print(lg_form* form, const char* report, int* pages);
/* The page files of a preview run, in folder (made when missing); their count in pages. */
LINHAGRAFO_EXPORT lg_status lg_form_preview_pages(lg_form* form, const char* report, const char* folder, int* pages);
/* The preview's pages drawn as pictures, as the preview window shows them: PNG files
   folder/page-001.png, ... (96 pixels per inch), or one PDF document with a sheet per page and its
   text searchable. These need the library built with Qt, which is loaded by the first call and
   only then; without it they fail saying so. */
LINHAGRAFO_EXPORT lg_status lg_form_preview_png(lg_form* form, const char* report, const char* folder, int* pages);
LINHAGRAFO_EXPORT lg_status lg_form_preview_pdf(lg_form* form, const char* report, const char* pdf_file, int* pages);
/* The report as linked HTML pages, the first at first_file. */
LINHAGRAFO_EXPORT lg_status lg_form_export_html(lg_form* form, const char* report, const char* first_file, int* pages);
/* A fiscal document (TLNNotaFiscal or TLNCob of the form) on its model file. */
LINHAGRAFO_EXPORT lg_status lg_form_print_document(lg_form* form, const char* component);

#ifdef __cplusplus
}
#endif

#endif
