#!/usr/bin/env python3
"""tools/check_includes.py on small trees: a tree that keeps the rules passes, and each kind of
include that runs up or sideways is caught with a line that names the file and the rule."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_includes.py")

# A tree that keeps the rules: scene on core, physics on scene (Bullet inside, with a private
# header), car on physics, two game folders on the platform, race on progress.
CLEAN = {
    "platform/core/CMakeLists.txt": "siren_library(platform_core SOURCES log.cpp PUBLIC_DEPS glm::glm)",
    "platform/core/log.h": "#pragma once\n#include <string>\n",
    "platform/core/log.cpp": '#include "platform/core/log.h"\n',
    "platform/scene/CMakeLists.txt": "siren_library(platform_scene SOURCES engine.cpp PUBLIC_DEPS platform_core)",
    "platform/scene/engine.h": '#pragma once\n#include "platform/core/log.h"\n',
    "platform/scene/engine.cpp": '#include "platform/scene/engine.h"\n',
    "platform/physics/CMakeLists.txt": (
        "# the physics world\nsiren_library(platform_physics\n  SOURCES world.cpp\n"
        "  PUBLIC_DEPS platform_scene\n  PRIVATE_DEPS PkgConfig::BULLET)"),
    "platform/physics/world.h": '#pragma once\n#include "platform/scene/engine.h"\n',
    "platform/physics/bullet_world.h": "#pragma once\n#include <btBulletDynamicsCommon.h>\n",
    "platform/physics/world.cpp": '#include "platform/physics/world.h"\n#include "platform/physics/bullet_world.h"\n'
                                  "#include <BulletDynamics/Vehicle/btRaycastVehicle.h>\n",
    "platform/prefs/CMakeLists.txt": "siren_library(platform_prefs SOURCES store.cpp PRIVATE_DEPS platform_scene SQLite::SQLite3)",
    "platform/prefs/store.h": "#pragma once\n",
    "platform/prefs/store.cpp": '#include "platform/prefs/store.h"\n#include "platform/scene/engine.h"\n#include <sqlite3.h>\n',
    "platform/car/CMakeLists.txt": "siren_library(platform_car SOURCES car.cpp PUBLIC_DEPS platform_physics)",
    "platform/car/car.h": '#pragma once\n#include "platform/physics/world.h"\n',
    # scene comes through physics' public dependency
    "platform/car/car.cpp": '#include "platform/car/car.h"\n#include "platform/scene/engine.h"\n',
    "progress/CMakeLists.txt": "siren_library(game_progress SOURCES career.cpp PUBLIC_DEPS platform_prefs)",
    "progress/career.h": '#pragma once\n#include "platform/prefs/store.h"\n',
    "progress/career.cpp": '#include "progress/career.h"\n',
    "race/CMakeLists.txt": "siren_library(game_race SOURCES finish.cpp PUBLIC_DEPS platform_car game_progress)",
    "race/finish.h": '#pragma once\n#include "progress/career.h"\n',
    "race/finish.cpp": '#include "race/finish.h"\n#include "platform/car/car.h"\n',
    "menu/CMakeLists.txt": "siren_library(game_menu SOURCES grid.cpp PUBLIC_DEPS platform_scene)",
    "menu/grid.h": "#pragma once\n",
    "menu/grid.cpp": '#include "menu/grid.h"\n',
}

# (what is wrong, files changed from CLEAN, a line the checker must print)
CASES = [
    ("sideways between game folders", {"race/finish.cpp": '#include "menu/grid.h"\n'},
     "src/race/finish.cpp:1: includes menu/grid.h, but race does not stand on menu"),
    ("up from the platform into the game", {"platform/scene/engine.cpp": '#include "race/finish.h"\n'},
     "src/platform/scene/engine.cpp:1: includes race/finish.h, but platform/scene does not stand on race"),
    ("allowed module never declared", {"menu/grid.cpp": '\n#include "progress/career.h"\n'},
     "src/menu/grid.cpp:2: includes progress/career.h, but menu does not stand on progress"),
    ("private dependency seen through another module",
     {"progress/career.cpp": '#include "platform/scene/engine.h"\n'},
     "src/progress/career.cpp:1: includes platform/scene/engine.h, but progress does not stand on platform/scene"),
    ("sideways dependency declared in CMake",
     {"race/CMakeLists.txt": "siren_library(game_race SOURCES finish.cpp PUBLIC_DEPS platform_car game_progress game_menu)",
      "race/finish.cpp": '#include "menu/grid.h"\n'},
     "src/race/CMakeLists.txt: depends on menu, which it does not stand on"),
    ("sideways dependency linked after the library is made",
     {"race/CMakeLists.txt": "siren_library(game_race SOURCES finish.cpp PUBLIC_DEPS platform_car game_progress)\n"
                             "target_link_libraries(game_race PRIVATE game_menu)"},
     "src/race/CMakeLists.txt: depends on menu, which it does not stand on"),
    ("platform module over one its row does not name",
     {"platform/prefs/CMakeLists.txt": "siren_library(platform_prefs SOURCES store.cpp PRIVATE_DEPS platform_physics)"},
     "src/platform/prefs/CMakeLists.txt: depends on platform/physics, which it does not stand on"),
    ("third-party header outside its module", {"progress/career.cpp": "#include <sqlite3.h>\n"},
     "src/progress/career.cpp:1: includes the sqlite3 header <sqlite3.h>, which only platform/prefs may include"),
    ("third-party header in a header other modules include",
     {"platform/physics/world.h": '#pragma once\n#include "platform/scene/engine.h"\n#include <btBulletDynamicsCommon.h>\n'},
     "src/platform/car/car.h:2: includes platform/physics/world.h, which includes the Bullet headers "
     "and is private to platform/physics"),
    ("a module's private third-party header used outside it",
     {"platform/car/car.cpp": '#include "platform/physics/bullet_world.h"\n'},
     "src/platform/car/car.cpp:1: includes platform/physics/bullet_world.h, which includes the Bullet headers "
     "and is private to platform/physics"),
    ("module missing from the layer table", {"extras/CMakeLists.txt": "siren_library(extras SOURCES x.cpp)",
                                              "extras/x.cpp": "\n"},
     "src/extras: not in the layer table"),
    ("include relative to the file", {"race/finish.cpp": '#include "finish.h"\n'},
     'src/race/finish.cpp:1: #include "finish.h": write the path from src/ ("race/finish.h")'),
    ("quoted include of a header that does not exist", {"menu/grid.cpp": '#include "menu/gone.h"\n'},
     'src/menu/grid.cpp:1: #include "menu/gone.h" names no file of src/'),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, "src", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        r = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)
        return r.returncode, r.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, out = run_checker(CLEAN)
        self.assertEqual(code, 0, out)

    def test_each_broken_rule_is_reported(self):
        for what, changes, expected in CASES:
            with self.subTest(what):
                code, out = run_checker({**CLEAN, **changes})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                # Only the broken rule is reported, not the rest of the tree.
                self.assertEqual(len(out.strip().splitlines()), 1, out)

    def test_the_repository_keeps_the_rules(self):
        r = subprocess.run([sys.executable, CHECKER], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)


if __name__ == "__main__":
    unittest.main()
