# SPDX-License-Identifier: MIT
# Purpose: run a test's program, under Wine or not, trying again a start that Wine itself failed.
import subprocess


def run(command, under_wine, tries=3, **options):
    """subprocess.run with both streams captured; returns the last run and how many were repeated.

    Every program of ours says why when it fails. Under Wine, on a loaded machine, a run now and
    then ends with a failure status and nothing at all on either stream: Wine never started the
    program (its own messages are off). Such a run changed nothing, so it is run again, up to
    tries times in all; a program that fails that way every time still fails the test.
    """
    repeated = 0
    while True:
        result = subprocess.run(command, capture_output=True, **options)
        silent_failure = result.returncode != 0 and not result.stdout and not result.stderr
        if not (under_wine and silent_failure) or repeated + 1 >= tries:
            return result, repeated
        repeated += 1
