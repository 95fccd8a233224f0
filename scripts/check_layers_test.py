#!/usr/bin/env python3
"""Tests of check_layers.py on small trees: a bottom folder and a top folder, and one file of the
bottom folder that includes something in each case. Every way of writing an include that climbs
must be caught; includes that do not climb, or that the compiler never sees, must pass."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402  (the script beside this test)

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

ARCHITECTURE = """# Architecture

## Layers

```
top/                    the layer above
bottom/                 the layer below
```

## After
"""

CMAKE = "set(PRELK_FOLDER_ORDER\n  bottom\n  top)\n"

# A header of the top folder that needs no .cpp: an inline constant, which no link check sees.
TOP_HEADER = "#pragma once\ninline constexpr int kTopValue = 3;\n"


def make_tree(root, bottom_source, extra=None):
    files = {
        "ARCHITECTURE.md": ARCHITECTURE,
        "src/CMakeLists.txt": CMAKE,
        "src/top/top_value.h": TOP_HEADER,
        "src/top/top_value.cpp": '#include "top/top_value.h"\n',
        "src/bottom/low.h": "#pragma once\n",
        "src/bottom/low.cpp": bottom_source,
    }
    files.update(extra or {})
    for relative, text in files.items():
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


def run(bottom_source, extra=None):
    """The exit code and output the script would give on a tree whose src/bottom/low.cpp holds
    the source."""
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, bottom_source, extra)
        problems = check_layers.check(root)
        return (1 if problems else 0), "".join(line + "\n" for line in problems)


class CheckLayersTest(unittest.TestCase):
    def test_includes_that_climb_are_caught_however_they_are_written(self):
        cases = [
            ("from src/", '#include "top/top_value.h"\n'),
            ("relative to the file", '#include "../top/top_value.h"\n'),
            ("relative with a detour", '#include "../bottom/../top/./top_value.h"\n'),
            ("angle brackets", "#include <top/top_value.h>\n"),
            ("without blanks", '#include"top/top_value.h"\n'),
            ("blanks around the hash", '  #   include  "top/top_value.h"\n'),
            ("a comment inside the directive", '#/* why */include "top/top_value.h"\n'),
            ("continued over two lines", '#include \\\n  "top/top_value.h"\n'),
            ("include_next", "#include_next <top/top_value.h>\n"),
            ("import", '#import "top/top_value.h"\n'),
            ("a digraph hash", '%:include "top/top_value.h"\n'),
        ]
        for what, source in cases:
            with self.subTest(what):
                code, out = run(source)
                self.assertEqual(code, 1, out)
                self.assertIn("src/bottom/low.cpp:1: includes top/top_value.h (top/ is above "
                              "bottom/)", out)

    def test_a_climbing_include_hidden_in_an_included_file_is_caught_whatever_its_extension(self):
        for name in ["part.inc", "part.hpp", "part.ipp", "part.def", "PART"]:
            with self.subTest(name):
                code, out = run(f'#include "bottom/{name}"\n', {
                    f"src/bottom/{name}": '#pragma once\n#include "top/top_value.h"\n',
                })
                self.assertEqual(code, 1, out)
                self.assertEqual(out, f"src/bottom/{name}:2: includes top/top_value.h (top/ is "
                                      "above bottom/)\n")

    def test_includes_that_cannot_be_resolved_inside_src_fail(self):
        cases = [
            ("a missing file", '#include "bottom/missing.h"\n', "no such file inside src/"),
            ("a missing folder of src/", "#include <top/missing.h>\n", "no such file inside src/"),
            ("a path that leaves src/", '#include "../../ARCHITECTURE.md"\n',
             "it resolves to a file outside src/"),
            ("a name made by a macro", "#define HEADER \"top/top_value.h\"\n#include HEADER\n",
             "(a macro?)"),
        ]
        for what, source, why in cases:
            with self.subTest(what):
                code, out = run(source)
                self.assertEqual(code, 1, out)
                self.assertIn("cannot be resolved", out)
                self.assertIn(why, out)

    def test_a_link_that_leads_out_of_src_fails(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, '#include "bottom/outside.h"\n')
            outside = os.path.join(root, "outside.h")
            with open(outside, "w", encoding="utf-8") as handle:
                handle.write("#pragma once\n")
            os.symlink(outside, os.path.join(root, "src/bottom/outside.h"))
            problems = "\n".join(check_layers.check(root))
            self.assertIn("it resolves to a file outside src/", problems)

    def test_includes_that_do_not_climb_or_are_not_seen_pass(self):
        cases = [
            ("own folder", '#include "bottom/low.h"\n'),
            ("own folder, relative", '#include "low.h"\n'),
            ("system headers", "#include <vector>\n#include <sys/stat.h>\n#include <lua.h>\n"),
            ("a line comment", '// #include "top/top_value.h"\n'),
            ("a block comment", '/*\n#include "top/top_value.h"\n*/\n'),
            ("in a string", 'const char* k = "#include \\"top/top_value.h\\"";\n'),
        ]
        for what, source in cases:
            with self.subTest(what):
                code, out = run(source)
                self.assertEqual(out, "")
                self.assertEqual(code, 0)

    def test_the_script_names_each_problem_and_exits_with_one(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, '#include <top/top_value.h>\n')
            result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True,
                                    text=True, check=False)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout, "src/bottom/low.cpp:1: includes top/top_value.h "
                                            "(top/ is above bottom/)\n")

    def test_the_top_may_include_the_bottom(self):
        code, out = run('#include "bottom/low.h"\n', {
            "src/top/high.cpp": '#include "../bottom/low.h"\n#include <bottom/low.h>\n',
        })
        self.assertEqual((code, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
