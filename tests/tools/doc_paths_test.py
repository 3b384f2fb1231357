#!/usr/bin/env python3
"""The maintainers' docs name only paths that exist: every repository path in backticks in
docs/architecture.md and tests/README.md (and every relative link there) is a file or folder of
the tree, so a rename or a move that leaves the map behind fails here instead of misleading the
next reader."""

import glob
import os
import re
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOCS = ["docs/architecture.md", "tests/README.md"]

FENCE = re.compile(r"^```.*?^```", re.S | re.M)
SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")
PLACEHOLDER = re.compile(r"<[^>/]+>")


def roots(root):
    """The first path parts a token may start with: the tree's top entries, and the folders of
    src/ (the docs name sources as `platform/render/gl_api.h` as the includes do)."""
    top = {e for e in os.listdir(root) if e not in (".git", "build")}
    src = os.path.join(root, "src")
    inner = {e for e in os.listdir(src) if os.path.isdir(os.path.join(src, e))} if os.path.isdir(src) else set()
    return top, inner


def candidates(text):
    """(line, token) for every word of a backtick span or a fenced block that has a slash."""
    found = []
    # Fenced blocks are blanked out of the prose, their line breaks kept, so lines still count.
    prose = FENCE.sub(lambda m: "\n" * m.group(0).count("\n"), text)

    def add(chunk, line):
        for word in chunk.split():
            word = word.strip("'\"(),;:.")
            if "/" in word and "://" not in word and "=" not in word:
                found.append((line, word))

    for block in FENCE.finditer(text):
        first = text.count("\n", 0, block.start()) + 1
        for i, row in enumerate(block.group(0).split("\n")):
            add(row, first + i)
    for span in SPAN.finditer(prose):
        add(span.group(1), prose.count("\n", 0, span.start()) + 1)
    return found


def exists(root, path):
    """A path exists; `<name>` and `*` stand for any one part, so at least one match must exist."""
    pattern = PLACEHOLDER.sub("*", path.rstrip("/"))
    if any(c in pattern for c in "*?["):
        return bool(glob.glob(os.path.join(root, pattern)))
    return os.path.exists(os.path.join(root, pattern))


def missing_paths(root, doc):
    """The lines naming a path of the tree that is not there, as `doc:line: path`."""
    with open(os.path.join(root, doc), encoding="utf-8") as f:
        text = f.read()
    top, inner = roots(root)
    problems = []
    for line, word in candidates(text):
        first = word.split("/", 1)[0]
        if first in top:
            ok = exists(root, word)
        elif first in inner:
            ok = exists(root, os.path.join("src", word))
        else:
            continue  # not a path of the tree (a build folder, an address, a type)
        if not ok:
            problems.append((line, f"{doc}:{line}: {word}"))
    prose = FENCE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    for m in LINK.finditer(prose):
        target = m.group(1)
        if "://" in target or target.startswith("mailto:"):
            continue
        rel = os.path.normpath(os.path.join(os.path.dirname(doc), target))
        if not os.path.exists(os.path.join(root, rel)):
            line = prose.count("\n", 0, m.start()) + 1
            problems.append((line, f"{doc}:{line}: {target}"))
    return [p for _, p in sorted(problems, key=lambda p: p[0])]


class DocPaths(unittest.TestCase):
    def test_the_docs_name_only_paths_that_exist(self):
        for doc in DOCS:
            with self.subTest(doc=doc):
                self.assertEqual(missing_paths(ROOT, doc), [])

    def test_a_stale_path_is_caught_and_a_true_one_passes(self):
        with tempfile.TemporaryDirectory() as tree:
            files = ["src/menu/level_panel.cpp", "assets/levels/world1/ramp_01.json",
                     "tools/scripts/smoke.siren", "docs/other.md"]
            for f in files:
                os.makedirs(os.path.join(tree, os.path.dirname(f)), exist_ok=True)
                open(os.path.join(tree, f), "w").close()
            doc = "docs/map.md"
            with open(os.path.join(tree, doc), "w") as f:
                f.write("# Map\n"
                        "The panel (`src/menu/level_panel.cpp`, `menu/level_panel.cpp`), the levels in\n"
                        "`assets/levels/<world>/`, the scripts `tools/scripts/*.siren`, a build\n"
                        "output `build/release/x` and [another page](other.md).\n"
                        "```\nsrc/menu/    the menu\n```\n"
                        "Stale: `assets/levels/ramp_NN.json`, `python3 tools/gone.py build/x`,\n"
                        "`menu/level_cell.cpp`, [a lost page](lost.md).\n"
                        "```\nsrc/vanished/    gone\n```\n")
            self.assertEqual(missing_paths(tree, doc), [
                "docs/map.md:8: assets/levels/ramp_NN.json",
                "docs/map.md:8: tools/gone.py",
                "docs/map.md:9: menu/level_cell.cpp",
                "docs/map.md:9: lost.md",
                "docs/map.md:11: src/vanished/",
            ])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
