#!/usr/bin/env bash
# The tools with windows, used under a real X server as a person uses them (keys sent with
# xdotool), must end with a normal exit status once a message box or a file dialog has been shown:
# the Qt application is taken down while the process is still whole.
#   window_exit_test.sh LINHAGRAFO LNDESIGNER EXAMPLES_DIR
# Exit status 77 (skipped) when Xvfb or xdotool is not installed.
set -u
CLI="$(realpath "$1")"
DESIGNER="$(realpath "$2")"
EXAMPLES="$(realpath "$3")"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool not installed"; exit 77; }

WORK="$(mktemp -d)"
XVFB_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and tells it on a descriptor; it does not reset
# when its last client goes (a program started meanwhile would find no server).
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 600); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start within 30 s"; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$WORK/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Under AddressSanitizer: the X platform's keyboard library copies names of a given length from
# the server with strndup, which need not end in a NUL; the strict string check would stop there,
# in a library that is not ours.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
# The windows in Portuguese, as their titles and access keys below are (LANGUAGE: the catalogue
# by its name; the character locale stays C.UTF-8, in which xdotool reads the titles).
export LINHAGRAFO_CONFIG_DIR="$WORK/config" LINHAGRAFO_SYSDIR="$WORK/sys" LINHAGRAFO_LOCALE=pt_BR LANG=C.UTF-8 LANGUAGE=pt_BR

FAILED=0

# Every wait is on a condition (a window mapped, the keyboard focus on it, a window gone, the
# program ended) with a generous limit, never a fixed sleep: on a loaded machine a program under
# the sanitizers may take many seconds to show its first window. A limit reached is a failure.
WAIT="${LG_WINDOW_WAIT:-60}"

# until SECONDS COMMAND...: runs COMMAND until it succeeds; false when SECONDS have passed.
until_ok() {
  local end=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 | grep -q .; }
gone() { ! visible "$1"; }
# focused ID: the keyboard focus is on window ID (asked again each time: the program may still
# be mapping it, or a window it just closed may have held the focus).
focused() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# window TITLE-REGEX: the id of the visible window whose title matches, once it is mapped.
window() {
  until_ok "$WAIT" visible "$1" || { echo "no window '$1' within ${WAIT} s" >&2; return 1; }
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1
}
# keys TITLE-REGEX KEY...: waits for the window, gives it the keyboard focus, waits until it has
# it, and types the keys (X delivers them after the focus change, in order).
keys() {
  local id
  id=$(window "$1") || { echo "FAIL before the keys $*"; FAILED=1; return 1; }
  shift
  if ! until_ok "$WAIT" focused "$id"; then
    echo "FAIL the window $id never got the keyboard focus"
    FAILED=1
    return 1
  fi
  xdotool key --delay 80 "$@"
}
# closed TITLE-REGEX: waits until no visible window has that title.
closed() {
  until_ok "$WAIT" gone "$1" || { echo "FAIL the window '$1' is still open after ${WAIT} s"; FAILED=1; }
}
# ends NAME WANT: waits for the program (APP_PID) and checks its exit status.
ends() {
  local rc
  if ! until_ok "$WAIT" sh -c "! kill -0 $APP_PID"; then
    echo "FAIL $1: still running after ${WAIT} s"; kill "$APP_PID"; FAILED=1
  fi
  wait "$APP_PID"; rc=$?
  APP_PID=""
  if [ "$rc" -ne "$2" ]; then
    echo "FAIL $1: exit status $rc, expected $2"; cat "$WORK/app.log"; FAILED=1
  else
    echo "ok   $1 (exit status $rc)"
  fi
}

# lndesigner: the open dialog shown and cancelled, then quit.
"$DESIGNER" "$EXAMPLES/vendas.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
keys "vendas.lfm" ctrl+o
keys "Abrir formul" Escape
closed "Abrir formul"
keys "vendas.lfm" ctrl+q
ends "lndesigner after Ctrl+O, Esc, Ctrl+Q" 0

# lndesigner: a cell added, then quit with the question answered "Não" (the change is dropped).
cp "$EXAMPLES/vendas.lfm" "$WORK/"
LNDESIGNER_SELECT=LinPedido "$DESIGNER" "$WORK/vendas.lfm" >"$WORK/app.log" 2>&1 &
APP_PID=$!
keys "vendas.lfm — " ctrl+shift+a
keys "vendas.lfm\\* — " ctrl+q
keys "^lndesigner$" alt+n
ends "lndesigner after a change, Ctrl+Q and Não" 0
cmp -s "$EXAMPLES/vendas.lfm" "$WORK/vendas.lfm" || { echo "FAIL the form was written"; FAILED=1; }

# drivers edit: the Draft command of PADRAO (selected when the window opens) typed over with 9,
# OK, and "Sim" to save it.
"$CLI" drivers edit PADRAO >"$WORK/app.log" 2>&1 &
APP_PID=$!
keys "Propriedades da Impressora" 9 Return
keys "Modelos de Impressoras" alt+s
ends "drivers edit PADRAO after OK and Sim" 0
"$CLI" drivers show PADRAO 2>&1 | grep -Eq "^Draft +9 " || { echo "FAIL the change was not saved"; "$CLI" drivers show PADRAO; FAILED=1; }

# drivers add: cancelled (exit status 1 is the cancel).
"$CLI" drivers add >"$WORK/app.log" 2>&1 &
APP_PID=$!
keys "." Escape
ends "drivers add, cancelled" 1

# nota --choose: the model dialog opens for the document; Esc cancels (exit status 1, nothing
# printed).
mkdir -p "$WORK/ex/data"
cp -r "$EXAMPLES/fiscal" "$WORK/ex/"
sqlite3 "$WORK/ex/data/vendas.db" <"$EXAMPLES/data/sample.sql"
(cd "$WORK/ex/fiscal" && exec "$CLI" nota nota.lfm --choose --file "$WORK/nota.prn") >"$WORK/app.log" 2>&1 &
APP_PID=$!
keys "Abrir Modelo" Escape
ends "nota --choose, the model dialog cancelled" 1
grep -q "nenhum modelo foi escolhido" "$WORK/app.log" || { echo "FAIL nota --choose did not say why"; cat "$WORK/app.log"; FAILED=1; }
[ ! -e "$WORK/nota.prn" ] || { echo "FAIL nota --choose printed"; FAILED=1; }

exit $FAILED
