#!/usr/bin/env python3
"""Fails when the code stops being a one-way stack of libraries.

Every folder of src/ is one library and belongs to one layer of LAYERS (lowest first). A source
file may include the headers of its own folder and of the folders listed before it, never those
of a folder listed after it. The programs in app/ and cli/ are checked the same way (the companion
sits above the Qt-free layers and under the Qt ones). The folders below the Qt layers must not
include Qt, and each library's CMake dependencies must point downwards too.

Exit code 0 when the tree is clean; 1 with one line per offending include or dependency.
"""

import pathlib
import re
import sys

# Lowest first. A folder may include itself and anything above it in this list.
LAYERS = [
    "src/base",
    "src/richtext",
    "src/storage",
    "src/scheduling",
    "src/model",
    "src/filter",
    "src/database",
    "src/arrangement",
    "src/exchange",
    "src/messaging",
    "src/shell",
    "cli",
    "src/platform",
    "src/views/framework",
    "src/views/stylesheets",
    "src/views/transfers",
    "src/views/taskgrid",
    "src/views/categorytree",
    "src/views/recurrence",
    "src/views/notes",
    "src/views/resources",
    "src/views/taskeditor",
    "src/views/reminder",
    "src/views/filterbar",
    "src/views/find",
    "src/views/layouts",
    "src/views/printing",
    "src/views/backup",
    "src/views/options",
    "src/windows",
    "app",
]

# The layers that are built without Qt (the companion and the sanitizer run link them).
QT_FREE = set(LAYERS[: LAYERS.index("cli") + 1])

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
LIBRARY = re.compile(r"qel_add_library\(\s*(\w+)([^)]*)\)")


def layer_of(path: str):
    """The layer a file or include path (relative to the root) belongs to, or None."""
    best = None
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    rank = {layer: i for i, layer in enumerate(LAYERS)}
    problems = []

    for folder in ("src", "app", "cli"):
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            rel = source.relative_to(root).as_posix()
            own = layer_of(rel)
            if own is None:
                problems.append(f"{rel}: its folder is in no layer (add it to scripts/check_layers.py)")
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                kind, target = match.group(1), match.group(2)
                line = text.count("\n", 0, match.start()) + 1
                if kind == "<":
                    if own in QT_FREE and re.match(r"Q[A-Za-z]*(/|$)", target):
                        problems.append(f"{rel}:{line}: Qt header <{target}> in the Qt-free layer {own}")
                    continue
                if "/" not in target:
                    continue  # a header of the same folder (the programs' own files)
                other = layer_of("src/" + target)
                if other is None:
                    problems.append(f"{rel}:{line}: \"{target}\" is in no layer")
                elif rank[other] > rank[own]:
                    problems.append(f"{rel}:{line}: {own} includes \"{target}\" of the higher layer {other}")

    # The libraries' dependencies in CMake: a folder's library links only libraries below it.
    library_layer = {}
    declared = []
    for cmake in sorted((root / "src").rglob("CMakeLists.txt")):
        rel = cmake.parent.relative_to(root).as_posix()
        for match in LIBRARY.finditer(cmake.read_text(encoding="utf-8")):
            library_layer[match.group(1)] = rel
            declared.append((rel, match.group(1), re.findall(r"\bqel_\w+", match.group(2))))
    for folder, name, depends in declared:
        if folder not in rank:
            problems.append(f"{folder}/CMakeLists.txt: library {name} is in no layer")
            continue
        for dep in depends:
            dep_folder = library_layer.get(dep)
            if dep_folder is not None and rank.get(dep_folder, -1) >= rank[folder]:
                problems.append(f"{folder}/CMakeLists.txt: {name} depends on {dep} of {dep_folder}, not below it")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) or dependencies break the layer order", file=sys.stderr)
        return 1
    print(f"layers: {len(LAYERS)} layers, every include and library dependency points downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
