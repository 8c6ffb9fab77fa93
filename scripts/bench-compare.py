#!/usr/bin/env python3
"""bench-compare.py [--rounds N] [--cpus LIST] FILTER BENCHMARK...: runs Google Benchmark
programs side by side (the same program from two trees, say), interleaved round by
round and pinned to the same CPUs (default 0,1: two cores), and prints for each
benchmark the median over the rounds of each run's median, with the range, and the
`median_us` counter where there is one. Not part of the test run.

On a shared virtual machine one run of a program can be half as fast as the next;
interleaving and taking medians over rounds keeps such swings from deciding a comparison.
"""
import argparse
import collections
import json
import os
import statistics
import subprocess


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--cpus", default="0,1")
    parser.add_argument("filter")
    parser.add_argument("benchmarks", nargs="+")
    options = parser.parse_args()

    results = collections.defaultdict(lambda: collections.defaultdict(list))
    environment = dict(os.environ, TMPDIR=os.environ.get("TMPDIR", "/tmp"))
    for _ in range(options.rounds):
        for program in options.benchmarks:
            run = subprocess.run(
                ["taskset", "-c", options.cpus, program, "--benchmark_filter=" + options.filter,
                 "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                capture_output=True, text=True, env=environment, check=True)
            for benchmark in json.loads(run.stdout)["benchmarks"]:
                if benchmark.get("aggregate_name") == "median":
                    results[benchmark["run_name"]][program].append(
                        (benchmark["real_time"], benchmark["time_unit"], benchmark.get("median_us")))

    for name, by_program in results.items():
        print(name)
        for program in options.benchmarks:
            runs = by_program[program]
            times = sorted(time for time, _, _ in runs)
            line = f"  {program}: {statistics.median(times):.3f} {runs[0][1]} [{times[0]:.3f}-{times[-1]:.3f}]"
            counters = sorted(counter for _, _, counter in runs if counter is not None)
            if counters:
                line += f", median_us {statistics.median(counters):.2f} [{counters[0]:.2f}-{counters[-1]:.2f}]"
            print(line)


if __name__ == "__main__":
    main()
