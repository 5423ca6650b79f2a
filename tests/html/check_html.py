#!/usr/bin/env python3
"""Reads every HTML page of an export folder with real HTML parsers and checks its structure.

Usage: check_html.py DIR [MIN_PAGES]

For each *.htm / *.html file of DIR: the page must parse without a single parse error under the
HTML5 parsing rules (html5lib, as browsers parse; this also needs the doctype, complete character
references and a charset that decodes every byte), every link target must be a file that exists
(relative targets are taken against the page's folder, their percent-escapes read as bytes),
every <table>, <tr> and <td> must be closed in order, and the page must end its <body> and
<html>. With MIN_PAGES, at least that many pages must be found. Prints one line per problem and
exits 1 when there is any, else prints a summary and exits 0.
"""
import os
import sys
import urllib.parse
from html.parser import HTMLParser

try:
    import html5lib
except ImportError:
    # html5lib is Debian's python3-html5lib, installed for the system's interpreter; another
    # python3 first on PATH does not see it.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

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
        self.charset = None

    def where(self):
        line, col = self.getpos()
        return "%s:%d:%d" % (os.path.basename(self.path), line, col + 1)

    def handle_starttag(self, tag, attrs):
        if tag == "meta":
            content = (dict(attrs).get("content") or "").lower()
            if "charset=" in content:
                self.charset = content.split("charset=", 1)[1].strip()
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
            # The escapes stand for the bytes of the file's name on disk.
            target = urllib.parse.unquote_to_bytes(href)
            if not os.path.isabs(target):
                target = os.path.join(os.fsencode(self.folder), target)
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
        # The bytes are Windows-1252; a page declaring ISO-8859-1 shows its "€" or "–" wrong in
        # a strict reader.
        if self.charset != "windows-1252":
            self.problems.append("%s: declares charset %s, not the windows-1252 its bytes are in"
                                 % (os.path.basename(self.path), self.charset))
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
            data = f.read()
        # The parser finds the charset in the page's own meta element, as a browser does.
        parser = html5lib.HTMLParser(tree=html5lib.treebuilders.getTreeBuilder("etree"))
        parser.parse(data)
        for (line, col), code, info in parser.errors:
            problems.append("%s:%d:%d: parse error %s %s" % (name, line, col, code, info or ""))
        text = data.decode("cp1252", errors="replace")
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
