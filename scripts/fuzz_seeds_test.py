#!/usr/bin/env python3
"""Tests of fuzz_seeds.py's seed writing on a small sample-data folder and a small seeded home:
where each glob of a table line is taken from, the picking byte in front, what fails the run and
what is passed over."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_seeds  # noqa: E402  (the script beside this test)


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(content)


class WriteSeedsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.data = os.path.join(root, "sample-data")
        self.homes = os.path.join(root, "saves")
        self.seeds = os.path.join(root, "fuzz-seeds")
        write(os.path.join(self.data, "resource", "a.emz"), b"EMZ!")
        write(os.path.join(self.homes, "modes", "home", ".local", "save.dat"), b"S" * 40)
        write(os.path.join(self.homes, "modes", "home", "Save", "LIST"), b"L" * 8)

    def tearDown(self):
        self.tmp.cleanup()

    def run_table(self, patterns, max_len=64, homes=True):
        table = {"t_fuzz": (max_len, [fuzz_seeds.read_pattern(p) for p in patterns])}
        problems = fuzz_seeds.write_seeds(self.data, self.seeds, table,
                                          self.homes if homes else None)
        folder = os.path.join(self.seeds, "t_fuzz")
        written = {}
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                with open(os.path.join(folder, name), "rb") as handle:
                    written[name] = handle.read()
        return problems, written

    def test_where_each_glob_is_read_from(self):
        cases = [
            # (patterns, with homes, files written by their first bytes, problems expected)
            (["**/*.emz"], True, [b"EMZ!"], 0),
            (["00:@homes/modes/**/save.dat", "01:@homes/modes/**/LIST"], True,
             [b"\x00" + b"S" * 40, b"\x01" + b"L" * 8], 0),
            # A build without tests has no seeded homes: their globs are left out, the rest kept.
            (["**/*.emz", "00:@homes/modes/**/save.dat"], False, [b"EMZ!"], 0),
            # A glob that matches nothing fails, in either folder.
            (["@homes/modes/**/missing.dat"], True, [], 1),
            (["**/*.none"], True, [], 1),
        ]
        for patterns, homes, expected, problems in cases:
            with self.subTest(patterns=patterns, homes=homes):
                found, written = self.run_table(patterns, homes=homes)
                self.assertEqual(len(found), problems, found)
                self.assertEqual(sorted(written.values()), sorted(expected))
                for name in written:
                    self.assertTrue(name.startswith(fuzz_seeds.OWN_PREFIX))
                    self.assertNotIn("@", name)

    def test_a_home_seed_longer_than_max_len_fails(self):
        found, _ = self.run_table(["00:@homes/modes/**/save.dat"], max_len=40)
        self.assertEqual(len(found), 1)
        self.assertIn("more than its max_len 40", found[0])

    def test_a_homes_folder_that_does_not_exist_is_a_build_without_tests(self):
        table = {"t_fuzz": (64, [fuzz_seeds.read_pattern("@homes/modes/**/save.dat")])}
        problems = fuzz_seeds.write_seeds(self.data, self.seeds, table,
                                          os.path.join(self.tmp.name, "no-such-folder"))
        self.assertEqual(problems, [])


if __name__ == "__main__":
    unittest.main()
