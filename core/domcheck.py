#!/usr/bin/python3
"""Cross-checks the browser stand-in's document model against python's
html.parser: for every fixture page, the elements in document order with
their ids, names, types and hrefs must be the same.
Usage: domcheck.py path/to/cv_domdump web-root"""
import html.parser
import pathlib
import subprocess
import sys


class Elements(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []

    def handle_starttag(self, tag, attrs):
        a = dict((k, v or "") for k, v in attrs)
        self.rows.append("\t".join([tag, a.get("id", ""), a.get("name", ""), a.get("type", ""),
                                    a.get("href", "")]))

    handle_startendtag = handle_starttag


def main():
    tool, root = sys.argv[1], pathlib.Path(sys.argv[2])
    pages = sorted(root.rglob("*.html"))
    if not pages:
        print("no fixture pages under", root)
        return 1
    failed = 0
    for page in pages:
        model = Elements()
        model.feed(page.read_text(encoding="utf-8"))
        got = subprocess.run([tool, str(page)], capture_output=True, text=True, check=True)
        rows = got.stdout.splitlines()
        if rows != model.rows:
            failed += 1
            print("differs:", page)
            for a, b in zip(rows, model.rows):
                if a != b:
                    print("  ours  ", repr(a))
                    print("  python", repr(b))
                    break
            print("  counts", len(rows), len(model.rows))
    print(len(pages) - failed, "of", len(pages), "pages agree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
