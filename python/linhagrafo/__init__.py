"""Reports for character printers from Python, over Linhagrafo's C interface.

    import linhagrafo
    r = linhagrafo.load("vendas.lfm")
    r.dataset("QPedidos").rows(list_of_dicts)       # or any iterable of dicts or tuples
    r.on_print("FormataTotal", lambda ev: ev.text.strip() + " *")
    r.print(file="out.prn", driver="PADRAO")

The module calls liblinhagrafo-c through ctypes: one ABI for every language and every Python
version, nothing to compile, and the interpreter lock released while a report runs (ctypes lets it
go for the length of each call and takes it back for each callback). Errors are raised as
linhagrafo.Error with the library's message.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import datetime
import decimal
import os
from typing import Any, Callable, Dict, Iterable, Iterator, List, Mapping, Optional, Sequence, Tuple, Union

__all__ = ["Error", "Report", "DataSet", "Event", "load", "set_locale", "set_fixed_clock", "version"]

# Kinds of the C interface (lg_kind).
_NULL, _TEXT, _INTEGER, _FLOAT, _DECIMAL, _BOOLEAN, _DATE, _DATETIME, _MEMO = range(9)
_KIND_NAMES = {"text": _TEXT, "integer": _INTEGER, "float": _FLOAT, "decimal": _DECIMAL, "boolean": _BOOLEAN,
               "date": _DATE, "datetime": _DATETIME, "memo": _MEMO}


class Error(Exception):
    """A failure of the library, with its message."""


class _Value(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("text", ctypes.c_char_p), ("length", ctypes.c_ssize_t),
                ("integer", ctypes.c_int64), ("number", ctypes.c_double)]


_ROW_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_EVENT_FN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)


def _find_library() -> ctypes.CDLL:
    # LINHAGRAFO_C_LIBRARY names the library (a build tree, a private prefix); else beside this
    # package's installed prefix, else wherever the loader finds it.
    candidates = []
    if os.environ.get("LINHAGRAFO_C_LIBRARY"):
        candidates.append(os.environ["LINHAGRAFO_C_LIBRARY"])
    here = os.path.dirname(os.path.abspath(__file__))
    for up in ("../../..", "../../../..", "../../../../.."):
        for lib in ("lib", "lib64", "lib/x86_64-linux-gnu", "lib/aarch64-linux-gnu"):
            candidates.append(os.path.normpath(os.path.join(here, up, lib, "liblinhagrafo-c.so.0")))
    candidates.append(ctypes.util.find_library("linhagrafo-c") or "liblinhagrafo-c.so.0")
    errors = []
    for c in candidates:
        if os.sep in c and not os.path.exists(c):
            continue
        try:
            return ctypes.CDLL(c)
        except OSError as e:
            errors.append(str(e))
    raise ImportError("cannot load liblinhagrafo-c: " + "; ".join(errors or ["not found"]))


_lib = _find_library()


def _declare(name: str, restype, *argtypes) -> None:
    f = getattr(_lib, name)
    f.restype = restype
    f.argtypes = list(argtypes)


_P = ctypes.c_void_p
_S = ctypes.c_char_p
_I = ctypes.c_int
_IP = ctypes.POINTER(ctypes.c_int)
_declare("lg_version", _S)
_declare("lg_last_error", _S)
_declare("lg_set_locale", _I, _S)
_declare("lg_set_fixed_clock", _I, _S)
_declare("lg_form_load", _I, _S, ctypes.POINTER(_P))
_declare("lg_form_free", None, _P)
_declare("lg_form_dataset_count", _I, _P)
_declare("lg_form_dataset_name", _S, _P, _I)
_declare("lg_form_param_count", _I, _P)
_declare("lg_form_param_name", _S, _P, _I)
_declare("lg_form_set_param", _I, _P, _S, _S)
_declare("lg_dataset_define", _I, _P, _S, _I, ctypes.POINTER(_S), ctypes.POINTER(_I))
_declare("lg_dataset_set_master_fields", _I, _P, _S, _S)
_declare("lg_dataset_append", _I, _P, _S, ctypes.POINTER(_Value), _I)
_declare("lg_dataset_clear", _I, _P, _S)
_declare("lg_dataset_stream", _I, _P, _S, _ROW_FN, _P)
_declare("lg_row_index", ctypes.c_int64, _P)
_declare("lg_row_set", _I, _P, _I, ctypes.POINTER(_Value))
_declare("lg_row_fail", None, _P, _S)
_declare("lg_form_bind", _I, _P, _S, _EVENT_FN, _P)
_declare("lg_event_kind", _S, _P)
_declare("lg_event_sender", _S, _P)
_declare("lg_event_text", _S, _P)
_declare("lg_event_set_text", _I, _P, _S)
_declare("lg_event_flag", _I, _P)
_declare("lg_event_set_flag", _I, _P, _I)
_declare("lg_event_field_text", _S, _P, _S, _S)
_declare("lg_event_fail", None, _P, _S)
_declare("lg_form_set_driver", _I, _P, _S)
_declare("lg_form_set_printer", _I, _P, _S)
_declare("lg_form_set_output_file", _I, _P, _S)
_declare("lg_form_print", _I, _P, _S, _IP)
_declare("lg_form_preview_pages", _I, _P, _S, _S, _IP)
_declare("lg_form_export_html", _I, _P, _S, _S, _IP)
_declare("lg_form_preview_png", _I, _P, _S, _S, _IP)
_declare("lg_form_preview_pdf", _I, _P, _S, _S, _IP)
_declare("lg_form_print_document", _I, _P, _S)


def version() -> str:
    """The library's version."""
    return _lib.lg_version().decode()


def set_locale(locale: Optional[str]) -> None:
    """How numbers and dates are written: "pt_BR" (built in), an installed locale, or None for
    the user's."""
    _check(_lib.lg_set_locale(_b(locale)))


def set_fixed_clock(moment: Optional[Union[str, datetime.datetime, datetime.date]]) -> None:
    """Pins the clock printed dates read ("2026-01-31T10:20:30"), or None for the system's."""
    if isinstance(moment, (datetime.date, datetime.datetime)):
        moment = moment.isoformat()
    _check(_lib.lg_set_fixed_clock(_b(moment)))


def _b(text: Optional[str]) -> Optional[bytes]:
    return None if text is None else os.fsencode(text) if isinstance(text, os.PathLike) else str(text).encode()


def _check(status: int) -> None:
    if status != 0:
        raise Error(_lib.lg_last_error().decode(errors="replace"))


def _kind_of(value: Any) -> int:
    if isinstance(value, bool):
        return _BOOLEAN
    if isinstance(value, int):
        return _INTEGER
    if isinstance(value, float):
        return _FLOAT
    if isinstance(value, decimal.Decimal):
        return _DECIMAL
    if isinstance(value, datetime.datetime):
        return _DATETIME
    if isinstance(value, datetime.date):
        return _DATE
    return _TEXT


def _fill(v: _Value, value: Any, keep: List[bytes]) -> None:
    """Fills v from a Python value; keep holds the bytes v points to while it is used."""
    v.text, v.length, v.integer, v.number = None, -1, 0, 0.0
    if value is None:
        v.kind = _NULL
        return
    kind = _kind_of(value)
    v.kind = kind
    if kind in (_BOOLEAN, _INTEGER):
        v.integer = int(value)
    elif kind == _FLOAT:
        v.number = value
    else:
        data = (value.isoformat() if kind in (_DATE, _DATETIME) else str(value)).encode()
        keep.append(data)
        v.text, v.length = data, len(data)


class Event:
    """An event of the report being answered: valid inside the callback only."""

    def __init__(self, handle: int):
        self._h = handle

    @property
    def kind(self) -> str:
        """The event's property: "OnPrint", "BeforePrint", "OnNeedData", ..."""
        return _lib.lg_event_kind(self._h).decode()

    @property
    def sender(self) -> str:
        """The name of the component that fires it (a cell's line)."""
        return _lib.lg_event_sender(self._h).decode()

    @property
    def text(self) -> Optional[str]:
        """OnPrint: the cell's text."""
        t = _lib.lg_event_text(self._h)
        return None if t is None else t.decode()

    @text.setter
    def text(self, value: str) -> None:
        _check(_lib.lg_event_set_text(self._h, _b(value)))

    @property
    def flag(self) -> Optional[bool]:
        """BeforePrint: PrintBand; OnNeedData/OnGetData: MoreData; OnEvaluateExpression: Accept."""
        f = _lib.lg_event_flag(self._h)
        return None if f < 0 else bool(f)

    @flag.setter
    def flag(self, value: bool) -> None:
        _check(_lib.lg_event_set_flag(self._h, 1 if value else 0))

    def field(self, dataset: str, field: str) -> Optional[str]:
        """A field of the form's dataset as its cell prints it."""
        t = _lib.lg_event_field_text(self._h, _b(dataset), _b(field))
        return None if t is None else t.decode()


class DataSet:
    """A dataset of the form, which can be fed with the program's rows."""

    def __init__(self, report: "Report", name: str):
        self._report, self.name = report, name

    def define(self, fields: Union[Sequence[str], Mapping[str, str]], kinds: Optional[Sequence[str]] = None) -> "DataSet":
        """Declares the fields: names with kinds ("text", "integer", "float", "decimal",
        "boolean", "date", "datetime", "memo"), as a mapping or two sequences."""
        if isinstance(fields, Mapping):
            names, kinds = list(fields.keys()), list(fields.values())
        else:
            names = list(fields)
            kinds = list(kinds or ["text"] * len(names))
        if len(kinds) != len(names):
            raise ValueError("one kind for each field is needed")
        try:
            codes = [k if isinstance(k, int) else _KIND_NAMES[k] for k in kinds]
        except KeyError as e:
            raise ValueError("unknown field kind %s (one of %s)" % (e, ", ".join(_KIND_NAMES))) from None
        n = len(names)
        c_names = (_S * n)(*[_b(x) for x in names])
        c_kinds = (_I * n)(*codes)
        _check(_lib.lg_dataset_define(self._report._h, _b(self.name), n, c_names, c_kinds))
        self._fields = names
        return self

    def master_fields(self, fields: str) -> "DataSet":
        """The fields ("pedido;linha") this detail shares with its master."""
        _check(_lib.lg_dataset_set_master_fields(self._report._h, _b(self.name), _b(fields)))
        return self

    def _ensure_fields(self, first: Any) -> None:
        if getattr(self, "_fields", None) is not None:
            return
        if not isinstance(first, Mapping):
            raise Error("%s: rows of tuples need define() first, to name their fields" % self.name)
        kinds = [_kind_of(v) if v is not None else _TEXT for v in first.values()]
        self.define(list(first.keys()), kinds)

    def _values(self, row: Any) -> List[Any]:
        if isinstance(row, Mapping):
            return [row.get(f) for f in self._fields]
        return list(row)

    def rows(self, rows: Iterable[Any]) -> "DataSet":
        """Feeds the dataset. A list (or any sized collection) is held by the report and can be
        read by any number of runs; an iterator or a generator is read as the run reaches its
        records, with memory flat however many there are, and once: a second run (or a count)
        raises. Rows are dicts (their keys name the fields, the first row's kinds type them, or
        define() first) or tuples in the order of define()."""
        if hasattr(rows, "__len__") and hasattr(rows, "__getitem__"):
            items = list(rows)
            if items:
                self._ensure_fields(items[0])
            elif getattr(self, "_fields", None) is None:
                raise Error("%s: no rows and no fields; call define() first" % self.name)
            _check(_lib.lg_dataset_clear(self._report._h, _b(self.name)))
            n = len(self._fields)
            values = (_Value * n)()
            for row in items:
                keep: List[bytes] = []
                vals = self._values(row)
                for i, x in enumerate(vals):
                    _fill(values[i], x, keep)
                _check(_lib.lg_dataset_append(self._report._h, _b(self.name), values, len(vals)))
            return self
        self._stream(iter(rows))
        return self

    def _stream(self, it: Iterator[Any]) -> None:
        state: Dict[str, Any] = {"it": it, "started": False, "error": None, "peek": None}
        try:
            first = next(it)
        except StopIteration:
            first = None
        if first is None and getattr(self, "_fields", None) is None:
            raise Error("%s: no rows and no fields; call define() first" % self.name)
        if first is not None:
            self._ensure_fields(first)
        state["peek"] = first
        n = len(self._fields)
        value = _Value()

        def next_row(_user, row):
            try:
                index = _lib.lg_row_index(row)
                if index == 0 and state["started"]:
                    raise Error("%s: the rows of an iterator can be read once; give a list to read them again"
                                % self.name)
                state["started"] = True
                if state["peek"] is not None:
                    r, state["peek"] = state["peek"], None
                else:
                    try:
                        r = next(state["it"])
                    except StopIteration:
                        return 0
                keep: List[bytes] = []
                for i, x in enumerate(self._values(r)[:n]):
                    _fill(value, x, keep)
                    if _lib.lg_row_set(row, i, ctypes.byref(value)) != 0:
                        raise Error(_lib.lg_last_error().decode(errors="replace"))
                return 1
            except BaseException as e:  # noqa: B036 - a callback must not let anything through
                state["error"] = e
                _lib.lg_row_fail(row, str(e).encode(errors="replace"))
                return -1

        callback = _ROW_FN(next_row)
        _check(_lib.lg_dataset_stream(self._report._h, _b(self.name), callback, None))
        self._report._keep.append((callback, state))


class Report:
    """A form file read; its report, datasets, events and output."""

    def __init__(self, form_file: Union[str, os.PathLike]):
        h = ctypes.c_void_p()
        _check(_lib.lg_form_load(os.fsencode(form_file), ctypes.byref(h)))
        self._h = h.value
        self._keep: List[Any] = []  # callbacks must outlive their use by the library
        self._errors: List[BaseException] = []
        self._datasets: Dict[str, DataSet] = {}

    def close(self) -> None:
        """Frees the form (also done when the object goes)."""
        if getattr(self, "_h", None):
            _lib.lg_form_free(self._h)
            self._h = None

    def __del__(self):
        self.close()

    def __enter__(self) -> "Report":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    @property
    def datasets(self) -> List[str]:
        """The names of the form's datasets."""
        return [_lib.lg_form_dataset_name(self._h, i).decode() for i in range(_lib.lg_form_dataset_count(self._h))]

    def dataset(self, name: str) -> DataSet:
        """The dataset of that name (to feed it with rows)."""
        if name.upper() not in self._datasets:
            if name.upper() not in (d.upper() for d in self.datasets):
                raise Error("the form has no dataset called '%s'" % name)
            self._datasets[name.upper()] = DataSet(self, name)
        return self._datasets[name.upper()]

    @property
    def params(self) -> List[str]:
        """The :NAME parameters of the form's queries that no master field gives."""
        return [_lib.lg_form_param_name(self._h, i).decode() for i in range(_lib.lg_form_param_count(self._h))]

    def param(self, name: str, value: Any) -> "Report":
        """The value of the :NAME parameter of the form's queries."""
        _check(_lib.lg_form_set_param(self._h, _b(name), _b(value if not isinstance(value, (datetime.date,)) else value.isoformat())))
        return self

    def _bind(self, handler: str, fn: Callable[[Event], Any], wrap: Callable[[Event, Any], None]) -> "Report":
        def call(_user, ev):
            event = Event(ev)
            try:
                wrap(event, fn(event))
            except BaseException as e:  # noqa: B036
                self._errors.append(e)
                _lib.lg_event_fail(ev, ("%s: %s" % (type(e).__name__, e)).encode(errors="replace"))

        callback = _EVENT_FN(call)
        self._keep.append(callback)
        _check(_lib.lg_form_bind(self._h, _b(handler), callback, None))
        return self

    def on_print(self, handler: str, fn: Callable[[Event], Optional[str]]) -> "Report":
        """Binds the form's OnPrint handler of that name: fn(event) returns the cell's new text
        (or None to keep event.text)."""
        def wrap(ev: Event, result: Any) -> None:
            if result is not None:
                ev.text = str(result)
        return self._bind(handler, fn, wrap)

    def on_event(self, handler: str, fn: Callable[[Event], Optional[bool]]) -> "Report":
        """Binds any other handler of the form (BeforePrint, OnNeedData, OnEvaluateExpression,
        AfterPrint, ...): a True or False that fn returns sets the event's flag."""
        def wrap(ev: Event, result: Any) -> None:
            if result is not None:
                ev.flag = bool(result)
        return self._bind(handler, fn, wrap)

    def _output(self, file, driver, printer) -> None:
        _check(_lib.lg_form_set_output_file(self._h, None if file is None else os.fsencode(file)))
        _check(_lib.lg_form_set_driver(self._h, _b(driver)))
        _check(_lib.lg_form_set_printer(self._h, _b(printer)))

    def _run(self, call) -> int:
        pages = ctypes.c_int(0)
        self._errors.clear()
        status = call(ctypes.byref(pages))
        if status != 0:
            message = _lib.lg_last_error().decode(errors="replace")
            raised = self._errors[0] if self._errors else None
            for _, state in (k for k in self._keep if isinstance(k, tuple)):
                raised = raised or state.get("error")
            raise Error(message) from raised
        return pages.value

    def print(self, file: Optional[Union[str, os.PathLike]] = None, driver: Optional[str] = None,
              printer: Optional[str] = None, report: Optional[str] = None) -> int:
        """Prints the report (the form's first, or the one named) to a file or a printer through
        a driver; returns the pages printed."""
        self._output(file, driver, printer)
        return self._run(lambda p: _lib.lg_form_print(self._h, _b(report), p))

    def preview(self, folder: Union[str, os.PathLike], report: Optional[str] = None) -> int:
        """Writes the preview's page files into folder; returns their count."""
        return self._run(lambda p: _lib.lg_form_preview_pages(self._h, _b(report), os.fsencode(folder), p))

    def png(self, folder: Union[str, os.PathLike], report: Optional[str] = None) -> int:
        """Draws the preview's pages as folder/page-001.png, ... (needs the Qt layer); returns
        their count."""
        return self._run(lambda p: _lib.lg_form_preview_png(self._h, _b(report), os.fsencode(folder), p))

    def pdf(self, pdf_file: Union[str, os.PathLike], report: Optional[str] = None) -> int:
        """Draws the preview's pages as one PDF document, text searchable (needs the Qt layer);
        returns the pages."""
        return self._run(lambda p: _lib.lg_form_preview_pdf(self._h, _b(report), os.fsencode(pdf_file), p))

    def html(self, first_file: Union[str, os.PathLike], report: Optional[str] = None) -> int:
        """Exports the report as linked HTML pages; returns the number of files."""
        return self._run(lambda p: _lib.lg_form_export_html(self._h, _b(report), os.fsencode(first_file), p))

    def print_document(self, component: Optional[str] = None, file: Optional[Union[str, os.PathLike]] = None,
                       driver: Optional[str] = None, printer: Optional[str] = None) -> None:
        """Prints the form's fiscal document (invoice or billing note) on its model."""
        self._output(file, driver, printer)
        self._run(lambda p: _lib.lg_form_print_document(self._h, _b(component)))


def load(form_file: Union[str, os.PathLike]) -> Report:
    """Reads a form file."""
    return Report(form_file)
