#!/usr/bin/env python3
"""Checks that every module of src/ sees only the modules it stands on.

A module is a folder of src/ with its own CMakeLists.txt; a file belongs to the nearest such
folder above it. The checker reads each module's libraries and their PUBLIC_DEPS/PRIVATE_DEPS
from the `siren_library(...)` calls of the CMake files (and any `target_link_libraries(...)` on
those libraries), then checks three things:

1. Every dependency a module declares is allowed by LAYERS below (arrows point down only:
   app -> content -> game folders -> platform; game folders only on the ones they build on;
   each platform module only on what it is built over).
2. Every `#include "..."` (and `<...>` that names a file of src/) of a module names a header of
   the module itself or of a module it can see: its direct dependencies and, through them,
   their public dependencies -- what CMake's usage requirements give it.
3. Third-party headers (Bullet, SDL, curl, sqlite3, OpenGL/EGL, Dear ImGui, fontconfig, libpng,
   libjpeg, nlohmann/json) are included only inside the module that wraps them, and a header of that
   module that includes one is never included from another module.

Usage: tools/check_includes.py [--root DIR]   (DIR holds src/; default: this repository)
Exit status 0 when the tree keeps the rules, 1 with one line per violation otherwise.
"""

import argparse
import os
import re
import sys

PLATFORM = [
    "platform/core", "platform/scene", "platform/physics", "platform/car", "platform/ui",
    "platform/input", "platform/audio", "platform/render", "platform/prefs", "platform/net",
    "platform/json", "platform/loader", "platform/ads", "platform/social", "platform/system",
]
GAME = ["progress", "menu", "race", "vehicle", "ads", "replay"]

# Every platform module stands on core (math, log); the services stand on scene (the engine
# and its systems) as well.
_ENGINE = ["platform/core", "platform/scene"]

# What each module may declare as a dependency. A module missing here fails the check: add it
# with the modules it stands on.
LAYERS = {
    "platform/core": [],
    "platform/scene": ["platform/core"],
    "platform/json": ["platform/core"],
    "platform/physics": _ENGINE,
    "platform/car": _ENGINE + ["platform/physics"],
    "platform/input": _ENGINE,
    "platform/ui": _ENGINE + ["platform/input"],  # the pointer event system reads the input
    "platform/audio": _ENGINE,
    "platform/render": _ENGINE,
    "platform/prefs": _ENGINE,
    "platform/net": _ENGINE + ["platform/render"],  # pictures arrive as textures
    "platform/loader": _ENGINE,
    "platform/ads": _ENGINE + ["platform/ui", "platform/audio", "platform/input"],  # an ad on screen pauses the sound and takes the back key
    "platform/social": _ENGINE,
    "platform/system": _ENGINE,
    # The game folders: the platform, and another game folder only where one builds on another.
    "ads": PLATFORM,
    "progress": PLATFORM + ["ads"],
    "menu": PLATFORM + ["progress", "ads"],
    "race": PLATFORM + ["progress", "ads"],
    "vehicle": PLATFORM + ["progress"],
    "replay": PLATFORM + ["progress", "race", "vehicle"],  # records and drives a level's car
    "content/levels": PLATFORM + ["progress"],  # the star rule a level's par time feeds
    "content": PLATFORM + GAME + ["content/levels"],
    "app/script": PLATFORM,
    "app/window": PLATFORM,
    "app": PLATFORM + GAME + ["content", "content/levels", "app/script", "app/window"],
}

# Third-party headers by the start of their include path, and the modules whose files may
# include them. The window (app/window) owns the SDL window and its OpenGL context.
THIRD_PARTY = [
    ("Bullet", re.compile(r"^(bt[A-Z]\w*\.h|BulletCollision/|BulletDynamics/|LinearMath/|BulletSoftBody/)"),
     ["platform/physics"]),
    ("SDL", re.compile(r"^(SDL2?/|SDL[\w]*\.h)"), ["platform/input", "platform/audio", "app/window"]),
    ("curl", re.compile(r"^curl/"), ["platform/net"]),
    ("sqlite3", re.compile(r"^sqlite3"), ["platform/prefs"]),
    ("OpenGL", re.compile(r"^(GL/|GLES\d*/|EGL/|KHR/|glad/|epoxy/)"), ["platform/render", "app/window"]),
    ("Dear ImGui", re.compile(r"^(imgui|imstb)"), ["platform/ui"]),
    ("fontconfig", re.compile(r"^fontconfig/"), ["platform/ui"]),
    ("libpng", re.compile(r"^(png|pngconf|pnglibconf)\.h$"), ["platform/render", "platform/net"]),
    ("libjpeg", re.compile(r"^(jpeglib|jconfig|jmorecfg|jerror|turbojpeg)\.h$"), ["platform/net"]),
    ("nlohmann/json", re.compile(r"^nlohmann/"), ["platform/json"]),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".ipp", ".inl")


def strip_comments(text):
    text = re.sub(r"#[^\n]*", "", text)
    return text


def parse_libraries(cmake_text):
    """(name, [public deps], [private deps]) of each siren_library(...) call."""
    libs = []
    for m in re.finditer(r"\bsiren_library\s*\(([^)]*)\)", strip_comments(cmake_text)):
        words = m.group(1).split()
        if not words:
            continue
        name, section = words[0], None
        public, private = [], []
        for w in words[1:]:
            if w in ("SOURCES", "PUBLIC_DEPS", "PRIVATE_DEPS"):
                section = w
            elif section == "PUBLIC_DEPS":
                public.append(w)
            elif section == "PRIVATE_DEPS":
                private.append(w)
        libs.append((name, public, private))
    return libs


def parse_links(cmake_text):
    """(name, [public deps], [private deps]) of each target_link_libraries(...) call."""
    links = []
    for m in re.finditer(r"\btarget_link_libraries\s*\(([^)]*)\)", strip_comments(cmake_text)):
        words = m.group(1).split()
        if not words:
            continue
        public, private = [], []
        section = public
        for w in words[1:]:
            if w in ("PUBLIC", "INTERFACE"):
                section = public
            elif w == "PRIVATE":
                section = private
            else:
                section.append(w)
        links.append((words[0], public, private))
    return links


class Tree:
    def __init__(self, root):
        self.root = root
        self.src = os.path.join(root, "src")
        self.modules = set()      # module folders, relative to src/
        self.owner = {}           # library name -> module
        self.libs = {}            # library name -> (public, private)
        links = []
        for folder, _dirs, files in os.walk(self.src):
            if "CMakeLists.txt" not in files:
                continue
            module = os.path.relpath(folder, self.src).replace(os.sep, "/")
            if module == ".":
                continue
            self.modules.add(module)
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = f.read()
            for name, public, private in parse_libraries(text):
                self.owner[name] = module
                self.libs[name] = (public, private)
            links.extend(parse_links(text))
        # Dependencies added to a module's library after its siren_library() call count too.
        for name, public, private in links:
            if name in self.libs:
                self.libs[name][0].extend(public)
                self.libs[name][1].extend(private)

    def module_of(self, rel_path):
        """The module of a path relative to src/, or None."""
        folder = os.path.dirname(rel_path)
        while folder:
            if folder in self.modules:
                return folder
            folder = os.path.dirname(folder)
        return None

    def direct_deps(self, module):
        """{dependency module: public?} over the module's libraries (project libraries only)."""
        deps = {}
        for name, (public, private) in self.libs.items():
            if self.owner[name] != module:
                continue
            for dep, is_public in [(d, True) for d in public] + [(d, False) for d in private]:
                target = self.owner.get(dep)
                if target and target != module:
                    deps[target] = deps.get(target, False) or is_public
        return deps

    def visible(self, module):
        """The modules whose headers `module` may include."""
        seen = {module}
        stack = list(self.direct_deps(module))
        while stack:
            m = stack.pop()
            if m in seen:
                continue
            seen.add(m)
            stack.extend(d for d, public in self.direct_deps(m).items() if public)
        return seen


def third_party_of(path):
    for label, pattern, owners in THIRD_PARTY:
        if pattern.match(path):
            return label, owners
    return None


def check(root):
    tree = Tree(root)
    problems = []

    for module in sorted(tree.modules):
        if module not in LAYERS:
            problems.append(f"src/{module}: not in the layer table of tools/check_includes.py "
                            "(add it with the modules it stands on)")
            continue
        for dep in sorted(tree.direct_deps(module)):
            if dep not in LAYERS[module]:
                problems.append(f"src/{module}/CMakeLists.txt: depends on {dep}, which it does not "
                                "stand on")

    # Every include of every source file of src/.
    includes = []  # (file rel to src, line number, quoted?, path)
    for folder, _dirs, files in os.walk(tree.src):
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, tree.src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        includes.append((rel, number, m.group(1) == '"', m.group(2)))

    # Headers of src/ that include a third-party header are private to their module.
    private_headers = {}
    for rel, number, quoted, path in includes:
        tp = third_party_of(path)
        if tp and not rel.endswith((".cpp", ".cc")):
            private_headers[rel] = tp[0]

    for rel, number, quoted, path in includes:
        module = tree.module_of(rel)
        where = f"src/{rel}:{number}"
        if module is None:
            problems.append(f"{where}: the file belongs to no module (no CMakeLists.txt above it)")
            continue
        target = None
        if os.path.isfile(os.path.join(tree.src, path)):
            target = path
        elif quoted and os.path.isfile(os.path.join(tree.src, os.path.dirname(rel), path)):
            target = os.path.normpath(os.path.join(os.path.dirname(rel), path)).replace(os.sep, "/")
            problems.append(f'{where}: #include "{path}": write the path from src/ ("{target}")')
        if target is None:
            tp = third_party_of(path)
            if tp and module not in tp[1]:
                problems.append(f"{where}: includes the {tp[0]} header <{path}>, which only "
                                f"{' and '.join(tp[1])} may include")
            elif quoted:
                problems.append(f'{where}: #include "{path}" names no file of src/ '
                                "(third-party and standard headers take <...>)")
            continue
        dep = tree.module_of(target)
        if dep is None or dep == module:
            continue
        if target in private_headers:
            problems.append(f"{where}: includes {target}, which includes the {private_headers[target]} "
                            f"headers and is private to {dep}")
        elif dep not in tree.visible(module):
            problems.append(f"{where}: includes {target}, but {module} does not stand on {dep}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    problems = check(os.path.abspath(args.root))
    for p in problems:
        print(p)
    if problems:
        print(f"check_includes: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print("check_includes: every module includes only what it stands on")
    return 0


if __name__ == "__main__":
    sys.exit(main())
