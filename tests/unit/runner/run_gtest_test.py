#!/usr/bin/env python3
"""The test runner's verdicts (tests/support/run-gtest.py) on a real Google Test executable
(RunnerProbe) that passes, skips, fails or crashes as asked, run alone and twice through a
wrapper as with-portal.sh --layouts does: a failure always wins over a skip, and under CI=true a
skip fails unless the list of allowed skips names it.

    run_gtest_test.py RUNNER PROBE
"""

import os
import subprocess
import sys
import tempfile
import unittest

RUNNER, PROBE = sys.argv[1], sys.argv[2]
SKIPPED = 77


def run(probe, ci, allowed="", twice=None):
    """The runner's exit code for the probe asked to behave as probe (and, run twice through
    a wrapper, as twice in its second run)."""
    with tempfile.TemporaryDirectory() as folder:
        allowed_file = os.path.join(folder, "skips-allowed.txt")
        with open(allowed_file, "w", encoding="utf-8") as f:
            f.write("# header\n" + allowed)
        command = [PROBE]
        if twice is not None:
            # The wrapper's exit code is the first failing run's, as with-portal.sh --layouts.
            command = ["sh", "-c", 'rc=0; "$1"; r=$?; [ $rc -eq 0 ] && rc=$r; TESSARO_PROBE="$2" "$1"; r=$?; '
                       '[ $rc -eq 0 ] && rc=$r; exit $rc', "sh", PROBE, twice]
        env = dict(os.environ, TESSARO_PROBE=probe)
        env.pop("CI", None)
        if ci:
            env["CI"] = "true"
        return subprocess.run([sys.executable, RUNNER, allowed_file] + command, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


class Verdicts(unittest.TestCase):
    def test_cases(self):
        skipped_case = "Probe.SkipsWhenAsked  why it may skip\n"
        cases = [
            # (what, probe, CI, allowed, second run, expected exit code)
            ("all pass", "", False, "", None, 0),
            ("all pass under CI", "", True, "", None, 0),
            ("a skip", "skip", False, "", None, SKIPPED),
            ("a skip under CI, not listed", "skip", True, "", None, 1),
            ("a skip under CI, listed", "skip", True, skipped_case, None, SKIPPED),
            ("a skip under CI, listed by pattern", "skip", True, "Probe.Skips*  why\n", None, SKIPPED),
            ("a skip and a failure", "skip-fail", False, "", None, 1),
            ("a crash after the summary of a run with a skip", "skip-crash", False, "", None, 128 + 11),
            ("exit code 77 of the executable itself", "exit-77", False, "", None, 1),
            ("first run skips, second fails", "skip", False, "", "skip-fail", 1),
            ("first run fails, second skips", "skip-fail", False, "", "skip", 1),
            ("both runs skip", "skip", False, "", "skip", SKIPPED),
            ("first passes, second crashes", "", False, "", "skip-crash", 128 + 11),
        ]
        for what, probe, ci, allowed, twice, expected in cases:
            with self.subTest(what):
                self.assertEqual(run(probe, ci, allowed, twice), expected)

    def test_no_report_is_a_failure(self):
        with tempfile.TemporaryDirectory() as folder:
            allowed_file = os.path.join(folder, "skips-allowed.txt")
            open(allowed_file, "w").close()
            rc = subprocess.run([sys.executable, RUNNER, allowed_file, "true"]).returncode
            self.assertEqual(rc, 1)

    def test_a_listed_case_needs_its_reason(self):
        self.assertEqual(run("skip", True, "Probe.SkipsWhenAsked\n"), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
