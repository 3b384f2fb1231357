#!/usr/bin/env python3
"""tools/run.sh honours SIREN_JOBS as tools/test.sh does: run in a copy of the tree whose
dependency script, cmake and game are stand-ins, it builds with the jobs asked for (at most 12,
one per processor when unset) and refuses a value that is no number of jobs."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def write(path, text, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if executable:
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class RunJobs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="siren-run-jobs-")
        tools = os.path.join(self.tmp, "tools")
        for name in ("run.sh", "jobs.sh"):
            write(os.path.join(tools, name), open(os.path.join(TOP, "tools", name)).read())
        write(os.path.join(tools, "install-deps.sh"), "exit 0\n")
        self.calls = os.path.join(self.tmp, "cmake-calls")
        bin_dir = os.path.join(self.tmp, "bin")
        write(os.path.join(bin_dir, "cmake"), f'#!/bin/sh\necho "$*" >> {self.calls}\n', True)
        write(os.path.join(bin_dir, "nproc"), "#!/bin/sh\necho 16\n", True)
        write(os.path.join(self.tmp, "build", "release", "src", "app", "siren-stunts"),
              "#!/bin/sh\necho played \"$@\"\n", True)
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def run_script(self, jobs):
        env = dict(self.env)
        env.pop("SIREN_JOBS", None)
        if jobs is not None:
            env["SIREN_JOBS"] = jobs
        if os.path.exists(self.calls):
            os.remove(self.calls)
        return subprocess.run(["bash", os.path.join(self.tmp, "tools", "run.sh"), "--seed", "1"],
                              env=env, capture_output=True, text=True)

    def test_builds_with_the_jobs_asked_for(self):
        for jobs, expected in ((None, "12"), ("", "12"), ("3", "3"), ("1", "1"), ("12", "12"),
                               ("40", "12"), ("123456789012345678901234", "12")):
            with self.subTest(jobs=jobs):
                r = self.run_script(jobs)
                self.assertEqual(r.returncode, 0, r.stderr)
                builds = [l for l in open(self.calls).read().splitlines() if l.startswith("--build")]
                self.assertEqual(len(builds), 1)
                self.assertIn(f"-j {expected} ", builds[0] + " ")
                self.assertEqual(r.stdout.strip(), "played --seed 1")

    def test_refuses_what_is_no_number_of_jobs(self):
        for jobs in ("0", "-2", "abc", "3x", "2 4"):
            with self.subTest(jobs=jobs):
                r = self.run_script(jobs)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("SIREN_JOBS must be a whole number", r.stderr)
                self.assertFalse(os.path.exists(self.calls) and "--build" in open(self.calls).read())
                self.assertNotIn("played", r.stdout)


if __name__ == "__main__":
    unittest.main()
