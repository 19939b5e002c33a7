#!/usr/bin/env python3
"""A QML image or sound given a file's URL opens the file itself, on the GUI thread unless it is
asynchronous, FIFOs and devices included: the screens show a rider's pictures through the image
provider of RiderPictures (RiderPictures.url(...)) and the app's icons through AppIcons.url(...).

This check reads every `source` of the QML files (a binding `source: ...` or an assignment
`x.source = ...`, over as many lines as its expression takes, with quotes of either kind) and
fails on any whose expression makes a file URL or names a local path: a "file:" text, a path
text ("/..." or "~/..."), Qt.resolvedUrl of such a text, a local-file conversion, or a value
named as a file or image URL (imageURL, fileUrl, localFile, ...), unless it goes through
RiderPictures.url or AppIcons.url.

Usage: check-qml-file-urls.py [--root <tree>]"""
import os
import re
import sys

FOLDERS = ["app", "device", "engine", "explore", "formats", "import", "model", "mtp", "platform",
           "screens", "symbols", "themes", "vehicles"]
START = re.compile(r"(?<![\w.])(?:[\w.]+\.)?source\s*(?::(?!:)|=(?!=))")
FILE_URL = re.compile(
    r"""["']file:|["']~?/|fromLocalFile|[Ll]ocal[Ff]ile|[Ff]ile[Uu][Rr][Ll]|[Ii]mage[Uu][Rr][Ll]|StandardPaths""")
SAFE = re.compile(r"\b(RiderPictures|AppIcons)\.url\s*\(")
CONTINUES_AFTER = re.compile(r"(\?|:|\+|-|\*|/|&&|\|\||\(|\[|,|=)\s*$")
CONTINUES_BEFORE = re.compile(r"^\s*(\?|:|\+|\.|&&|\|\|)")


def expression(text, start):
    """The expression that begins at `start`, to its end: a ';' or a line end at depth 0 after
    which nothing continues it."""
    depth = 0
    quote = None
    i = start
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'`":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return text[start:i]
            depth -= 1
        elif c == ";" and depth == 0:
            return text[start:i]
        elif c == "\n" and depth == 0:
            line = text[text.rfind("\n", 0, i) + 1:i]
            following = text[i + 1:text.find("\n", i + 1) if text.find("\n", i + 1) >= 0 else len(text)]
            if text[start:i].strip() and not CONTINUES_AFTER.search(line) and not CONTINUES_BEFORE.match(following):
                return text[start:i]
        i += 1
    return text[start:]


def without_comments(text):
    """The text with // and /* */ comments blanked (kept line for line), strings untouched."""
    out = []
    i = 0
    quote = None
    while i < len(text):
        c = text[i]
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'`":
            quote = c
            out.append(c)
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            out.append(" " * (end - i))
            i = end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = len(text) if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def findings(root):
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(".qml"):
                    continue
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8") as handle:
                    text = without_comments(handle.read())
                for match in START.finditer(text):
                    value = expression(text, match.end())
                    if FILE_URL.search(value) and not SAFE.search(value):
                        line = text.count("\n", 0, match.start()) + 1
                        shown = " ".join(value.split())
                        yield f"{os.path.relpath(path, root)}:{line}: {match.group(0).strip()} {shown}"


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    args = sys.argv[1:]
    if args[:1] == ["--root"] and len(args) == 2:
        root = args[1]
    elif args:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found = list(findings(root))
    for line in found:
        print(f"{line}\n  A QML source given a file's URL opens the file itself: show a rider's picture through"
              " RiderPictures.url(...), an icon through AppIcons.url(...).")
    if found:
        return 1
    print("QML sources: none is given a file's URL.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
