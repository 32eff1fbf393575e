#!/usr/bin/env python3
"""run-gtest.py ALLOWED_SKIPS COMMAND [ARGS...]

Runs one test of ctest: a Google Test executable, directly or through a wrapper that may run it
several times (with-portal.sh --layouts), and tells ctest the outcome by the exit code alone:

- the command's failure as it is: a non-zero exit, a crash or a kill is a failure, whatever the
  executable printed or skipped before;
- 0 when every case that ran passed and none was skipped;
- 77 (the test's SKIP_RETURN_CODE) when cases were skipped and none failed;
- 1 when no run wrote its report, or a report names a failure.

With CI=true a skipped case fails the test unless ALLOWED_SKIPS names it, so that a missing
capability or install cannot turn a test into a skip there. Each run of the executable writes its
report (GTEST_OUTPUT) into a folder of this script's own; Google Test picks a new file name for
every further run of the same executable.
"""

import fnmatch
import os
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIPPED = 77


def say(text):
    print("run-gtest: " + text, file=sys.stderr, flush=True)


def allowed_patterns(path):
    """The case names (with * for any text) that may skip under CI, and why."""
    patterns = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            if len(parts) < 2:
                raise ValueError(f"{path}:{number}: a case without its reason: {line}")
            patterns.append(parts[0])
    return patterns


def read_reports(folder):
    """(cases run, failed cases, skipped cases) over every report in folder."""
    run, failed, skipped = 0, [], []
    names = sorted(n for n in os.listdir(folder) if n.endswith(".xml"))
    if not names:
        return None
    for name in names:
        root = ET.parse(os.path.join(folder, name)).getroot()
        for case in root.iter("testcase"):
            full = f"{case.get('classname', '')}.{case.get('name', '')}"
            if case.find("failure") is not None or case.find("error") is not None:
                failed.append(full)
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped.append(full)
            elif case.get("status", "run") == "run":
                run += 1
    return run, failed, skipped


def main(argv):
    if len(argv) < 3:
        say("usage: run-gtest.py ALLOWED_SKIPS COMMAND [ARGS...]")
        return 2
    allowed_file, command = argv[1], argv[2:]
    with tempfile.TemporaryDirectory(prefix="tessaro-gtest-") as folder:
        env = dict(os.environ)
        env["GTEST_OUTPUT"] = "xml:" + folder + "/"
        child = subprocess.Popen(command, env=env)

        def forward(signum, _frame):
            child.send_signal(signum)

        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, forward)
        rc = child.wait()
        if rc < 0:
            say(f"the test ended by signal {-rc} ({signal.Signals(-rc).name})")
            return 128 - rc
        if rc != 0:
            # 77 from the command itself is not a skip of ours.
            say(f"the test failed with exit code {rc}")
            return 1 if rc == SKIPPED else rc
        try:
            reports = read_reports(folder)
        except ET.ParseError as e:
            say(f"a test report cannot be read: {e}")
            return 1
        if reports is None:
            say("the test ended with 0 but wrote no report: it did not run as a Google Test executable")
            return 1
        run, failed, skipped = reports
        if failed:
            say("the test ended with 0, yet its report names failed cases: " + ", ".join(failed))
            return 1
        if not skipped:
            return 0
        say(f"{len(skipped)} case(s) skipped, {run} passed: " + ", ".join(skipped))
        if os.environ.get("CI") == "true":
            try:
                patterns = allowed_patterns(allowed_file)
            except (OSError, ValueError) as e:
                say(f"the list of allowed skips cannot be read: {e}")
                return 1
            refused = [s for s in skipped if not any(fnmatch.fnmatchcase(s, p) for p in patterns)]
            if refused:
                say("under CI a case may skip only when " + allowed_file + " names it; skipped without: "
                    + ", ".join(refused))
                return 1
        return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv))
