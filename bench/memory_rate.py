#!/usr/bin/env python3
"""The memory kernels' bytes checked a second on every CPU at once, against
half the bytes a plain loop of streaming stores and reads moves over slices
of the same size on the same CPUs, in the same run: each memory_rate.exe
gives the two loops turns in step with the others. Run through
bench/memory_rate.sh.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    cpus = list(range(os.cpu_count()))
    print(f"Machine: {len(cpus)} logical CPUs; {megabytes} MB a CPU, twice; {seconds} s")
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes = [subprocess.Popen(["wine", os.path.join(BIN, "memory_rate.exe"), str(seconds),
                                   str(cpu), str(megabytes)],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  stdin=subprocess.DEVNULL, text=True) for cpu in cpus]
    kernel = 0.0
    yardstick = 0.0
    for process in processes:
        line = process.communicate()[0].strip()
        print("  " + line)
        match = re.search(r"kernel ([0-9.]+) GB/s checked.*\(yardstick ([0-9.]+)\)", line)
        if match:
            kernel += float(match.group(1))
            yardstick += float(match.group(2))
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)
    if yardstick == 0:
        print("no figures")
        return 1
    print(f"\nAll CPUs: kernels {kernel:.2f} GB/s checked; plain loop {2 * yardstick:.2f} GB/s "
          f"moved, half of it {yardstick:.2f} GB/s")
    print(f"Share of the yardstick: {kernel / yardstick:.3f} (goal >= 0.80)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
