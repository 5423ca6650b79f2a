#!/usr/bin/env python3
"""Marks what the shared libraries export, and checks that it is marked.

The modules build with hidden visibility: a class or function that another module, the tools or
the tests use must carry LINHAGRAFO_EXPORT (linhagrafo/config.h). This walks the headers of the
library (public ones and the private ones beside the sources) and finds every class defined and
every function declared at namespace scope without the mark.

  scripts/export-check.py          lists what lacks the mark; exit 1 when anything does
  scripts/export-check.py --fix    adds the mark in place
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MACRO = "LINHAGRAFO_EXPORT"
SKIP_STARTS = ("using ", "typedef ", "#", "static_assert", "inline ", "constexpr ", "friend ", "enum ",
               "template", "namespace", "return", "}", "{", "//", "extern \"C\"", "static ", "Q_")


def strip(line):
    """The line without comments and string or character literals (for brace counting)."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(\\.|[^'\\])*'", "''", line)
    return line.split("//", 1)[0]


def headers():
    for base in ("include/linhagrafo", "src"):
        for p in sorted((ROOT / base).rglob("*.h")):
            yield p


def process(path, fix):
    lines = path.read_text(encoding="utf-8").split("\n")
    out = []
    missing = []
    stack = []  # 'ns', 'anon', 'blk'
    template_pending = False
    in_stmt = False  # inside a namespace-scope statement that spans lines
    in_block_comment = False
    for no, line in enumerate(lines, 1):
        text = line
        code = strip(line)
        if in_block_comment:
            if "*/" in code:
                in_block_comment = False
            out.append(text)
            continue
        if code.strip().startswith("/*") and "*/" not in code:
            in_block_comment = True
            out.append(text)
            continue
        at_ns = all(s == "ns" for s in stack)
        s = code.strip()
        if at_ns and not in_stmt and s and not s.startswith(("#", "//")):
            if s.startswith("template"):
                template_pending = not s.rstrip().endswith(";")
            elif template_pending:
                # the declaration a template line introduced
                pass
            elif MACRO in s:
                pass
            else:
                m = re.match(r"(class|struct)\s+(\w+)(\s+final)?\s*(:[^;{]*)?(\{|$)", s)
                if m and not s.endswith(";"):
                    missing.append((no, "class " + m.group(2)))
                    text = line.replace(m.group(1) + " ", m.group(1) + " " + MACRO + " ", 1)
                # (literals are blanked by strip: a C header's extern "C" block reads extern "")
                elif s.startswith("extern ") and not s.startswith(('extern "C"', 'extern ""')):
                    missing.append((no, s))
                    text = line.replace("extern ", "extern " + MACRO + " ", 1)
                elif (not s.startswith(SKIP_STARTS) and "(" in s and not s.startswith(("class", "struct"))
                      and not re.match(r"[A-Z][A-Z0-9_]*\(", s)):  # a macro's use, not a declaration
                    # A function declaration: look ahead for ';' before any '{'.
                    rest = "\n".join(strip(l) for l in lines[no - 1:no + 12])
                    rest = re.sub(r"\{\s*\}", "", rest)  # a default argument of {} opens no body
                    semi, brace = rest.find(";"), rest.find("{")
                    if semi != -1 and (brace == -1 or semi < brace) and re.match(r"[\w:<>,\s\*&~]+\s*[\*&]?\s*[\w:~]+(operator\S*)?\s*\(", s):
                        missing.append((no, s))
                        indent = line[: len(line) - len(line.lstrip())]
                        text = indent + MACRO + " " + line.lstrip()
            # a statement that does not end on this line
            in_stmt = not (s.endswith(";") or s.endswith("{") or s.endswith("}") or s.endswith(":") or s.endswith("\\")
                           or re.match(r"[A-Z][A-Z0-9_]*\(.*\)$", s))
            if s.startswith("template") and not s.endswith(";"):
                in_stmt = False
            elif template_pending and not s.startswith("template"):
                template_pending = not (s.endswith(";") or s.endswith("}") or s.endswith("{"))
                if s.endswith("{"):
                    template_pending = False
        elif in_stmt and (s.endswith(";") or s.endswith("{") or s.endswith("}")):
            in_stmt = False
        # braces
        for ch in code:
            if ch == "{":
                if re.search(r"\bnamespace\s*\{", code) and "anon" not in stack and re.match(r"\s*namespace\s*\{", code):
                    stack.append("anon")
                elif re.match(r"\s*namespace\s+[\w:]+\s*\{", code):
                    stack.append("ns")
                else:
                    stack.append("blk")
            elif ch == "}":
                if stack:
                    stack.pop()
        out.append(text)
    if fix and missing:
        body = "\n".join(out)
        if "linhagrafo/config.h" not in body and not re.search(r'#include "linhagrafo/platform/(exceptions|classes|typinfo)\.h"', body):
            body = re.sub(r"(#pragma once\n(//[^\n]*\n)*)", r'\1#include "linhagrafo/config.h"\n', body, count=1)
        path.write_text(body, encoding="utf-8")
    return missing


def main():
    fix = "--fix" in sys.argv
    total = 0
    for p in headers():
        for no, what in process(p, fix):
            total += 1
            if not fix:
                print(f"{p.relative_to(ROOT)}:{no}: not marked {MACRO}: {what}")
    if fix:
        print(f"marked {total} declarations")
        return 0
    if total:
        print(f"{total} declarations lack {MACRO}: other modules, the tools and the tests cannot link them "
              f"(the libraries hide what is not marked). Mark them with: python3 scripts/export-check.py --fix")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
