#!/usr/bin/env bash
# Load test of the spool server: CLIENTS clients at once, each printing JOBS jobs (entry, job
# written into the entry's file, confirm), half of them to a port and half to the output folder;
# then it counts, from what reached the port and the output folder, the confirmed jobs that were
# lost and those that came twice. With --kills N the server is killed (SIGKILL) N times at random
# moments and started again; clients whose connection breaks make a new one and print the job
# again, and only jobs whose confirmation was answered OK count as confirmed.
#
#   bash scripts/spool-load.sh [--clients 100] [--jobs 100] [--kills 0]
#
# It builds lnspoold when it is missing and runs it on a private temporary folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${LINHAGRAFO_BUILD_DIR:-$ROOT/build}"
SERVER="$BUILD_DIR/apps/lnspoold/lnspoold"
if [ ! -x "$SERVER" ]; then
  source "$ROOT/scripts/common.sh"
  lg_build
fi
exec python3 - "$SERVER" "$@" <<'PYTHON'
import argparse, os, random, shutil, signal, socket, subprocess, sys, tempfile, threading, time

ap = argparse.ArgumentParser(prog="spool-load.sh")
ap.add_argument("server")
ap.add_argument("--clients", type=int, default=100)
ap.add_argument("--jobs", type=int, default=100)
ap.add_argument("--kills", type=int, default=0)
args = ap.parse_args()

work = tempfile.mkdtemp(prefix="lnspoold-load-")
sock = os.path.join(work, "run", "s.sock")
port = os.path.join(work, "lp0")
open(port, "wb").close()
env = dict(os.environ, LINHAGRAFO_LPT1=port, LINHAGRAFO_CONFIG_DIR=os.path.join(work, "cfg"))
log = open(os.path.join(work, "server.log"), "ab")
server = None

def start():
    global server
    server = subprocess.Popen([args.server, "--socket", sock, "--spool-dir", os.path.join(work, "spool"),
                               "--output-dir", os.path.join(work, "out"), "--retry", "0.2"],
                              env=env, stdout=subprocess.DEVNULL, stderr=log)
    for _ in range(500):
        if os.path.exists(sock):
            try:
                s = socket.socket(socket.AF_UNIX); s.connect(sock); s.close(); return
            except OSError:
                pass
        time.sleep(0.01)
    sys.exit("lnspoold did not start (see %s)" % os.path.join(work, "server.log"))

def frame(*fields):
    out = b"%d:" % len(fields)
    for f in fields:
        out += b"%d:%s," % (len(f), f)
    return out + b"\n"

class Link:
    def __init__(self):
        self.s = socket.socket(socket.AF_UNIX)
        self.s.settimeout(30)
        self.s.connect(sock)
        self.buf = b""
    def call(self, *fields):
        self.s.sendall(frame(*fields))
        while True:
            got = self.parse()
            if got is not None:
                return got
            data = self.s.recv(65536)
            if not data:
                raise ConnectionError("closed")
            self.buf += data
    def parse(self):
        b = self.buf
        try:
            colon = b.index(b":")
        except ValueError:
            return None
        count, pos, fields = int(b[:colon]), colon + 1, []
        for _ in range(count):
            try:
                c = b.index(b":", pos)
            except ValueError:
                return None
            n = int(b[pos:c])
            if len(b) < c + 1 + n + 1:
                return None
            fields.append(b[c + 1:c + 1 + n]); pos = c + 1 + n + 1
        if len(b) <= pos:
            return None
        self.buf = b[pos + 1:]
        return fields

lock = threading.Lock()
confirmed, refused, broken, reasons = [], [0], [0], {}

def client(c):
    link = None
    for j in range(args.jobs):
        device = b"LPT1" if j % 2 == 0 else b"carga"
        attempt = 0
        while True:
            attempt += 1
            tag = b"job c=%d j=%d a=%d\n" % (c, j, attempt)
            try:
                if link is None:
                    link = Link()
                ok, value = link.call(b"GET_ENTRY", b"doc %d/%d" % (c, j), b"CARGA", device, b"CARGA%d" % c)
                if ok != b"OK":
                    with lock: refused[0] += 1
                    time.sleep(0.05); continue
                parts = dict(p.split(b"=", 1) for p in value.split(b"|"))
                seq = parts[b"SPLSEQ"]
                # Written as the client library does it: the entry's own file, not followed if a link.
                fd = os.open(parts[b"SPLNAME"], os.O_WRONLY | os.O_NOFOLLOW)
                os.write(fd, tag); os.close(fd)
                ok, value = link.call(b"CONFIRM_ENTRY", seq)
                if ok != b"OK":
                    with lock: refused[0] += 1
                    continue
                with lock: confirmed.append(tag)
                break
            except (OSError, ConnectionError, ValueError, KeyError) as e:
                # The server went away: a new connection, and the job again.
                with lock:
                    broken[0] += 1
                    why = type(e).__name__ + ": " + str(e)
                    reasons[why] = reasons.get(why, 0) + 1
                link = None
                time.sleep(0.05)

start()
began = time.time()
threads = [threading.Thread(target=client, args=(c,)) for c in range(args.clients)]
for t in threads: t.start()
for k in range(args.kills):
    time.sleep(random.uniform(0.2, 1.5))
    server.send_signal(signal.SIGKILL); server.wait()
    start()
for t in threads: t.join()
sent = time.time() - began

def pending():
    spool = os.path.join(work, "spool")
    return [n for n in os.listdir(spool) if n.endswith(".job")]
deadline = time.time() + 300
while pending() and time.time() < deadline:
    time.sleep(0.1)
delivered_all = time.time() - began
server.send_signal(signal.SIGTERM); server.wait()

seen = {}
with open(port, "rb") as f:
    for line in f.read().splitlines(keepends=True):
        seen[line] = seen.get(line, 0) + 1
out = os.path.join(work, "out")
for n in os.listdir(out):
    if n.startswith("."):
        continue
    with open(os.path.join(out, n), "rb") as f:
        for line in f.read().splitlines(keepends=True):
            seen[line] = seen.get(line, 0) + 1
lost = sum(1 for t in confirmed if t not in seen)
doubled = sum(1 for t in confirmed if seen.get(t, 0) > 1)
confirmed_set = set(confirmed)
unconfirmed_delivered = sum(1 for t in seen if t not in confirmed_set)
print("clients %d x jobs %d, server kills %d" % (args.clients, args.jobs, args.kills))
print("confirmed %d, lost %d, doubled %d, delivered without a confirm %d" % (len(confirmed), lost, doubled, unconfirmed_delivered))
print("refused requests %d, broken connections %d, still queued %d" % (refused[0], broken[0], len(pending())))
for why, n in sorted(reasons.items(), key=lambda kv: -kv[1])[:5]:
    print("  %d x %s" % (n, why))
print("all confirmed in %.1f s (%.0f jobs/s), all delivered in %.1f s" % (sent, len(confirmed) / sent, delivered_all))
good = lost == 0 and len(confirmed) == args.clients * args.jobs and not pending()
if good:
    shutil.rmtree(work)
else:
    print("work folder kept: %s" % work)
sys.exit(0 if good else 1)
PYTHON
