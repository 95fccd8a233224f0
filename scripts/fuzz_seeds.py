#!/usr/bin/env python3
"""Copies the sample data's real files into each fuzz target's seed folder, as fuzz/seeds.txt
names them: scripts/fuzz_seeds.py SAMPLE_DATA SEEDS_FOLDER [SEEDED_HOMES]. A seed longer than
its target's max_len fails the run (the table must cover the largest real file, or the fuzzer
never mutates past a prefix of it). A glob that starts with "@homes/" is taken below
SEEDED_HOMES, the homes tools/save_make writes for the harness (the save data and replays only a
run of the game makes); without that folder (a build without tests) those globs are passed over. scripts/fuzz_seeds.py --check FUZZ_FOLDER only checks that the table has
one line for every target of the folder and none for a target that does not exist."""
import glob
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TABLE = os.path.join(ROOT, "fuzz", "seeds.txt")
# Seeds a target keeps of a kind of file: spread over the sizes, the largest always among them,
# so a corpus of thousands of near-alike files stays quick to load.
MAX_SEEDS_PER_GLOB = 200
# The files this script writes start so; the packers' seeds in the same folder are left alone.
OWN_PREFIX = "real_"
HOMES_MARK = "@homes/"


def read_pattern(word):
    """(prefix bytes, glob) of a table word: "01:**/*.bsr" gives (b"\\x01", "**/*.bsr")."""
    if len(word) > 3 and word[2] == ":":
        return bytes.fromhex(word[:2]), word[3:]
    return b"", word


def read_table(path=TABLE):
    """{target: (max_len, [(prefix bytes, glob), ...])}, in the table's order."""
    table = {}
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) < 2 or not words[1].isdigit():
                raise SystemExit(f"{path}:{number}: a line is 'target max_len [files...]'")
            target, max_len, patterns = words[0], int(words[1]), []
            patterns = [read_pattern(word) for word in words[2:]]
            if target in table:
                raise SystemExit(f"{path}:{number}: {target} has a line already")
            table[target] = (max_len, patterns)
    return table


def check_targets(fuzz_folder, table):
    """The problems between the table and the folder's targets, one line each."""
    sources = glob.glob(os.path.join(fuzz_folder, "*_fuzz.cpp"))
    targets = {os.path.basename(p)[:-4] for p in sources}
    problems = [f"fuzz/seeds.txt: no line for {t}" for t in sorted(targets - table.keys())]
    problems += [f"fuzz/seeds.txt: {t} is no target of fuzz/"
                 for t in sorted(table.keys() - targets)]
    return problems


def pick(files):
    """At most MAX_SEEDS_PER_GLOB of the files, spread over their sizes, the largest included."""
    if len(files) <= MAX_SEEDS_PER_GLOB:
        return files
    by_size = sorted(files, key=lambda f: (os.path.getsize(f), f))
    last = len(by_size) - 1
    chosen = {by_size[round(i * last / (MAX_SEEDS_PER_GLOB - 1))]
              for i in range(MAX_SEEDS_PER_GLOB)}
    return sorted(chosen)


def write_seeds(data, seeds, table, homes=None):
    problems = []
    if homes is not None and not os.path.isdir(homes):
        print(f"fuzz seeds: no seeded homes in {homes} (a build without tests): the seeds "
              f"from them are left out")
        homes = None
    for target, (max_len, patterns) in table.items():
        if not patterns:
            continue
        folder = os.path.join(seeds, target)
        os.makedirs(folder, exist_ok=True)
        wanted = {}
        for prefix, pattern in patterns:
            root, hidden = data, False
            if pattern.startswith(HOMES_MARK):
                if homes is None:
                    continue
                # A home keeps the game's files below dot folders (~/.local/share).
                root, pattern, hidden = homes, pattern[len(HOMES_MARK):], True
            files = [f for f in glob.glob(os.path.join(root, pattern), recursive=True,
                                          include_hidden=hidden)
                     if os.path.isfile(f)]
            if not files:
                problems.append(f"{target}: no file of {root} matches {pattern}")
            for path in pick(sorted(files)):
                relative = os.path.relpath(path, root).replace(os.sep, "_")
                name = OWN_PREFIX + (prefix.hex() + "_" if prefix else "") + relative
                with open(path, "rb") as handle:
                    wanted[name] = prefix + handle.read()
        for name, content in wanted.items():
            if len(content) > max_len:
                problems.append(f"{target}: {name} holds {len(content)} bytes, more than its "
                                f"max_len {max_len} (fuzz/seeds.txt)")
            out = os.path.join(folder, name)
            if os.path.isfile(out) and os.path.getsize(out) == len(content):
                with open(out, "rb") as handle:
                    if handle.read() == content:
                        continue
            with open(out, "wb") as handle:
                handle.write(content)
        for name in os.listdir(folder):
            if name.startswith(OWN_PREFIX) and name not in wanted:
                os.remove(os.path.join(folder, name))
    return problems


def main(argv):
    table = read_table()
    if len(argv) == 3 and argv[1] == "--check":
        problems = check_targets(argv[2], table)
    elif len(argv) in (3, 4):
        problems = write_seeds(argv[1], argv[2], table, argv[3] if len(argv) == 4 else None)
    else:
        raise SystemExit(__doc__)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
