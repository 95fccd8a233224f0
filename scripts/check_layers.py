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

Every file an include names is read as well, whatever its extension. Every include is read the
way the compiler reads it (line continuations joined, comments
removed, "#include", "#include_next" and "#import", with or without blanks) and resolved the way
the build resolves it: "..." against the including file's folder first, then src/; <...>
against src/ when its first part names a folder of src/, else it is a system header. An include
that cannot be resolved to a file inside src/ (a missing file, a path that leaves src/, a name
made by a macro) is a problem too: the check must never pass a file it could not see.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DIRECTIVE = re.compile(r"^\s*(?:#|%:)\s*(include_next|include|import)\b\s*(.*)$")
TEST_HELPERS = "testsupport"


def read_order(root):
    """The folders of the layer picture, bottom first."""
    text = open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8").read()
    section = re.search(r"^## Layers\n(.*?)^## ", text, re.S | re.M)
    if section is None:
        sys.exit("check_layers: ARCHITECTURE.md has no '## Layers' section")
    block = re.search(r"^```\n(.*?)^```", section.group(1), re.S | re.M)
    if block is None:
        sys.exit("check_layers: the '## Layers' section has no fenced folder list")
    folders = [line.split()[0].rstrip("/") for line in block.group(1).splitlines() if line.strip()]
    folders.reverse()
    return folders


def read_cmake_order(src):
    text = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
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


def strip_comments(text):
    """The text without comments (kept in place as blanks, so line numbers hold), strings and
    character literals left alone."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == "/" and i + 1 < n and text[i + 1] == "/":
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def directives(text):
    """(line number, the include's operand) for every include directive of a source text."""
    # Line continuations join lines; the directive keeps the number of its first line.
    lines = text.split("\n")
    joined = []
    start = 0
    buffer = ""
    for number, line in enumerate(lines, 1):
        if not buffer:
            start = number
        if line.endswith("\\"):
            buffer += line[:-1]
            continue
        joined.append((start, buffer + line))
        buffer = ""
    if buffer:
        joined.append((start, buffer))
    found = []
    code = strip_comments("\n".join(line for _, line in joined)).split("\n")
    for (number, _), line in zip(joined, code):
        match = DIRECTIVE.match(line)
        if match:
            found.append((number, match.group(2).strip()))
    return found


def resolve(src, folders, including, operand):
    """The path below src/ ('/' separated) the operand names, None for a system header, or a
    string starting with '!' that says why it cannot be resolved."""
    quoted = re.fullmatch(r'"([^"]+)"', operand)
    angled = re.fullmatch(r"<([^>]+)>", operand)
    if not quoted and not angled:
        return "!its name is not a plain \"...\" or <...> (a macro?)"
    name = (quoted or angled).group(1)
    candidates = []
    if quoted:
        candidates.append(os.path.join(src, os.path.dirname(including), name))
    first = name.split("/")[0]
    if quoted or first in folders:
        candidates.append(os.path.join(src, name))
    elif angled:
        return None  # a system header
    real_src = os.path.realpath(src)
    for candidate in candidates:
        if os.path.isfile(candidate):
            real = os.path.realpath(candidate)
            if os.path.commonpath([real, real_src]) != real_src:
                return "!it resolves to a file outside src/"
            return os.path.relpath(real, real_src).replace(os.sep, "/")
    return "!no such file inside src/"


def check(root):
    """The problems of the tree at `root`, one line each."""
    src = os.path.join(root, "src")
    order = read_order(root)
    rank = {folder: i for i, folder in enumerate(order)}
    problems = []

    cmake_order = read_cmake_order(src)
    if cmake_order != order:
        problems.append("src/CMakeLists.txt: PRELK_FOLDER_ORDER differs from the folder list of "
                        "ARCHITECTURE.md (bottom-up there, top-down here)")

    for folder in order:
        if not os.path.isdir(os.path.join(src, folder)):
            problems.append(f"ARCHITECTURE.md: src/{folder} does not exist")

    files = []
    for directory, _, names in os.walk(src):
        for name in names:
            if name.endswith((".h", ".cpp")):
                files.append(os.path.relpath(os.path.join(directory, name), src).replace(os.sep, "/"))
    files.sort()
    top_folders = {entry for entry in os.listdir(src) if os.path.isdir(os.path.join(src, entry))}

    # Every include of a file under src/, with its line number, read once. A file an include
    # names is read too, whatever its extension (.inc, .hpp, .ipp, .def or none): the compiler
    # reads it as part of the file that includes it, so an include hidden in it counts.
    includes = {}
    includers = {}
    pending = list(files)
    seen = set(files)
    while pending:
        path = pending.pop(0)
        found = []
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        for number, operand in directives(text):
            target = resolve(src, top_folders, path, operand)
            if target is None:
                continue
            if target.startswith("!"):
                problems.append(f"src/{path}:{number}: include {operand} cannot be resolved: "
                                f"{target[1:]}")
                continue
            found.append((number, target))
            includers.setdefault(target, set()).add(path)
            if target not in seen:
                seen.add(target)
                pending.append(target)
        includes[path] = found

    for path in sorted(includes):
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
        if os.path.isfile(os.path.join(src, header[:-2] + ".cpp")):
            continue
        if all(is_test(user) or is_test_support(user) for user in users):
            problems.append(f"src/{header}: only tests include it; name it *_test_support.h")
    return problems


def main(argv):
    # The tree to check: this repository, or the one named (the script's own tests).
    root = os.path.abspath(argv[1]) if len(argv) > 1 else ROOT
    problems = check(root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
