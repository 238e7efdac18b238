#!/usr/bin/env python3
"""A whole-minute run of the launcher on every CPU under Wine, beside
stress-ng --cpu 0 for the same minute on the same machine in the same run.
Prints what bench/every_cpu_run.exe measured and the ratio of the CPU
shares. Run through bench/every_cpu.sh."""
import os
import re
import subprocess
import sys

from kernel_load import BIN, stress_ng


def main():
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run = subprocess.run(["wine", os.path.join(BIN, "every_cpu_run.exe")], text=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    print(run.stdout.strip())
    ours = re.search(r"kernel CPUs: ([0-9.]+)", run.stdout)
    if run.returncode != 0 or not ours:
        print("the run on every CPU did not complete")
        return 1
    ours = float(ours.group(1))
    cpus = os.cpu_count()
    print("Reference, for the same length:")
    theirs = stress_ng(0, 60)
    print("\nSummary")
    print(f"  every CPU ({cpus}): kernels {ours:.3f} CPUs, stress-ng --cpu 0 {theirs:.3f} CPUs,"
          f" ratio {ours / theirs:.3f}")
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
