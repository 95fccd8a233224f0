#!/usr/bin/env python3
"""Lists every include that climbs: a file under src/ that includes a file of a folder above its
own in the folder order that ARCHITECTURE.md draws under "## Layers" (top first). Prints nothing
and exits 0 when there is none.

The rules:
- Production code includes files of its own folder and of folders below it only.
- Tests (*_test.cpp) and test support (*_test_support.h, and every file in a testing/ folder)
  may also reach the other folders of their own layer (the first part of the path: a fighter
  test drives a whole battle), but never a folder of a layer above.
- Production code never includes test support, and testsupport/ (the helpers every test shares)
  is for tests only; a header that only tests include is named as test support.
- Every folder holding sources is in the order, and src/CMakeLists.txt builds the folders in
  the same order (bottom-up there).
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST_HELPERS = "testsupport"


def read_order():
    """The folders of the layer picture, bottom first."""
    text = open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8").read()
    section = re.search(r"^## Layers\n(.*?)^## ", text, re.S | re.M)
    if section is None:
        sys.exit("check_layers: ARCHITECTURE.md has no '## Layers' section")
    block = re.search(r"^```\n(.*?)^```", section.group(1), re.S | re.M)
    if block is None:
        sys.exit("check_layers: the '## Layers' section has no fenced folder list")
    folders = [line.split()[0].rstrip("/") for line in block.group(1).splitlines() if line.strip()]
    folders.reverse()
    return folders


def read_cmake_order():
    text = open(os.path.join(SRC, "CMakeLists.txt"), encoding="utf-8").read()
    match = re.search(r"set\(PRELK_FOLDER_ORDER\s+(.*?)\)", text, re.S)
    if match is None:
        return None
    words = re.sub(r"#.*", "", match.group(1)).split()
    return [w.rstrip("/") for w in words]


def is_test(path):
    return path.endswith("_test.cpp")


def is_test_support(path):
    parts = path.split("/")
    return (path.endswith("_test_support.h") or "testing" in parts[:-1] or
            parts[0] == TEST_HELPERS)


def main():
    order = read_order()
    rank = {folder: i for i, folder in enumerate(order)}
    problems = []

    cmake_order = read_cmake_order()
    if cmake_order != order:
        problems.append("src/CMakeLists.txt: PRELK_FOLDER_ORDER differs from the folder list of "
                        "ARCHITECTURE.md (bottom-up there, top-down here)")

    for folder in order:
        if not os.path.isdir(os.path.join(SRC, folder)):
            problems.append(f"ARCHITECTURE.md: src/{folder} does not exist")

    files = []
    for directory, _, names in os.walk(SRC):
        for name in names:
            if name.endswith((".h", ".cpp")):
                files.append(os.path.relpath(os.path.join(directory, name), SRC))
    files.sort()

    # Every include of a file under src/, with its line number, read once.
    includes = {}
    includers = {}
    for path in files:
        found = []
        with open(os.path.join(SRC, path), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE.match(line)
                if match and os.path.isfile(os.path.join(SRC, match.group(1))):
                    found.append((number, match.group(1)))
                    includers.setdefault(match.group(1), set()).add(path)
        includes[path] = found

    for path in files:
        folder = os.path.dirname(path)
        if folder.split("/")[0] == TEST_HELPERS:
            continue
        if folder not in rank:
            problems.append(f"src/{path}: its folder is not in the layer picture")
            continue
        test_code = is_test(path) or is_test_support(path)
        layer = folder.split("/")[0]
        for number, target in includes[path]:
            target_folder = os.path.dirname(target)
            where = f"src/{path}:{number}"
            if is_test_support(target) and not test_code:
                problems.append(f"{where}: production code includes test support {target}")
                continue
            if target_folder.split("/")[0] == TEST_HELPERS:
                continue
            if target_folder not in rank:
                problems.append(f"{where}: includes {target}, whose folder is not in the picture")
                continue
            if rank[target_folder] <= rank[folder]:
                continue
            if test_code and target_folder.split("/")[0] == layer:
                continue
            problems.append(f"{where}: includes {target} ({target_folder}/ is above {folder}/)")

    # Headers only tests use must say so by their name or folder.
    for header, users in sorted(includers.items()):
        if is_test_support(header) or not header.endswith(".h"):
            continue
        if os.path.isfile(os.path.join(SRC, header[:-2] + ".cpp")):
            continue
        if all(is_test(user) or is_test_support(user) for user in users):
            problems.append(f"src/{header}: only tests include it; name it *_test_support.h")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
