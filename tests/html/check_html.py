#!/usr/bin/env python3
"""Reads every HTML page of an export folder with a real HTML parser and checks its structure.

Usage: check_html.py DIR [MIN_PAGES]

For each *.htm / *.html file of DIR: every link target must be a file that exists (relative
targets are taken against the page's folder), every <table>, <tr> and <td> must be closed in
order, and the page must end its <body> and <html>. With MIN_PAGES, at least that many pages
must be found. Prints one line per problem and exits 1 when there is any, else prints a summary
and exits 0.
"""
import os
import sys
import urllib.parse
from html.parser import HTMLParser

CHECKED = ("table", "tr", "td")


class PageChecker(HTMLParser):
    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.path = path
        self.folder = os.path.dirname(path)
        self.stack = []
        self.problems = []
        self.links = 0
        self.tables = 0
        self.closed = set()

    def where(self):
        line, col = self.getpos()
        return "%s:%d:%d" % (os.path.basename(self.path), line, col + 1)

    def handle_starttag(self, tag, attrs):
        if tag in CHECKED:
            if tag == "table":
                self.tables += 1
            elif tag == "tr" and (not self.stack or self.stack[-1] != "table"):
                self.problems.append("%s: <tr> outside a table" % self.where())
            elif tag == "td" and (not self.stack or self.stack[-1] != "tr"):
                self.problems.append("%s: <td> outside a row" % self.where())
            self.stack.append(tag)
        if tag == "a":
            href = dict(attrs).get("href")
            if href is None:
                return
            self.links += 1
            target = urllib.parse.unquote(href, encoding="latin-1")
            if not os.path.isabs(target):
                target = os.path.join(self.folder, target)
            if not os.path.isfile(target):
                self.problems.append("%s: link to missing file %s" % (self.where(), href))

    def handle_endtag(self, tag):
        if tag in ("body", "html"):
            if self.stack:
                self.problems.append("%s: </%s> with <%s> still open" % (self.where(), tag, self.stack[-1]))
            self.closed.add(tag)
        if tag not in CHECKED:
            return
        if not self.stack or self.stack[-1] != tag:
            self.problems.append("%s: </%s> does not close %s" % (
                self.where(), tag, ("<%s>" % self.stack[-1]) if self.stack else "anything"))
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()

    def finish(self):
        self.close()
        for tag in reversed(self.stack):
            self.problems.append("%s: <%s> never closed" % (os.path.basename(self.path), tag))
        for tag in ("body", "html"):
            if tag not in self.closed:
                self.problems.append("%s: no </%s>" % (os.path.basename(self.path), tag))


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    min_pages = int(argv[2]) if len(argv) > 2 else 1
    pages = sorted(f for f in os.listdir(folder) if f.lower().endswith((".htm", ".html")))
    problems = []
    links = tables = 0
    if len(pages) < min_pages:
        problems.append("%s: %d pages found, at least %d expected" % (folder, len(pages), min_pages))
    for name in pages:
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            text = f.read().decode("cp1252", errors="replace")
        checker = PageChecker(path)
        checker.feed(text)
        checker.finish()
        problems.extend(checker.problems)
        links += checker.links
        tables += checker.tables
    for p in problems:
        print(p)
    if problems:
        return 1
    print("%d pages, %d tables, %d links: all tables closed, all links found" % (len(pages), tables, links))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
