#!/usr/bin/env python3
"""pairs.py [-n PAIRS] [-w WARMUP] [--cwd DIR] [--no-shell] -- A -- B
Runs shell commands A and B in turn (A B A B ...), after WARMUP rounds, each timed from spawn to exit
(wall, and the child's user+sys CPU and context switches from wait4). Prints each pair and the median
and range of the per-pair ratios A/B. Pin it with taskset: children inherit the affinity.
--no-shell starts each command itself (its words split as a shell would, no redirections), so that
the times are the programs' own, without the 1.5 ms of a bash start: for runs of a few ms."""
import os, shlex, sys, time, statistics
args = sys.argv[1:]
n, w, cwd, label, shell = 7, 2, None, "", True
while args and args[0] != '--':
    k = args.pop(0)
    if k == '-n': n = int(args.pop(0))
    elif k == '-w': w = int(args.pop(0))
    elif k == '--cwd': cwd = args.pop(0)
    elif k == '--label': label = args.pop(0)
    elif k == '--no-shell': shell = False
args.pop(0)
i = args.index('--')
A, B = ' '.join(args[:i]), ' '.join(args[i+1:])
def run(cmd):
    t0 = time.perf_counter()
    if shell:
        pid = os.posix_spawn('/bin/bash', ['bash', '-c', cmd], os.environ)
    else:
        words = shlex.split(cmd)
        pid = os.posix_spawnp(words[0], words, os.environ)
    _, status, ru = os.wait4(pid, 0)
    t = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed ({status}): {cmd}")
    return t, ru.ru_utime + ru.ru_stime, ru.ru_nvcsw + ru.ru_nivcsw
if cwd: os.chdir(cwd)
for _ in range(w): run(A); run(B)
ratios, ta, tb = [], [], []
for k in range(n):
    a = run(A); b = run(B)
    ratios.append(a[0] / b[0]); ta.append(a); tb.append(b)
    print(f"  pair {k+1}: A {a[0]*1000:9.2f} ms (cpu {a[1]*1000:8.1f}, cs {a[2]:5d})  B {b[0]*1000:9.2f} ms (cpu {b[1]*1000:8.1f}, cs {b[2]:5d})  ratio {a[0]/b[0]:.3f}")
med = statistics.median(ratios)
print(f"{label} cores {sorted(os.sched_getaffinity(0))}: A median {statistics.median(x[0] for x in ta)*1000:.2f} ms, B median {statistics.median(x[0] for x in tb)*1000:.2f} ms; ratio median {med:.3f} range {min(ratios):.3f}-{max(ratios):.3f} ({(min(ratios)/med-1)*100:+.1f}% {(max(ratios)/med-1)*100:+.1f}%), {n} pairs")
