#!/usr/bin/env bash
# Compares the benchmarks of two commits on this machine, in the same run.
#
#   bench/compare.sh BASE_COMMIT [HEAD_COMMIT]      (HEAD_COMMIT defaults to HEAD)
#
# Both commits are checked out in git worktrees under a temporary folder and
# their benchmark programs built there (Release, ccache if there is one, only the bench_*
# targets). Then every benchmark program both commits have is run in
# alternation, base then head, PAIRS times, so that whatever else the machine
# is doing weighs on both sides alike. For each benchmark it prints the median
# time of each side over the runs, and the ratio head/base, flagging with "!"
# those beyond ±THRESHOLD %; beside it the lowest and highest ratio of the
# pairs (each head run over the base run just before it): a wide range says
# the machine was too busy for the ratio to mean much.
#
# Settings (environment):
#   PAIRS=5        base/head pairs of runs per program (at least 3)
#   SIZES=small    small: benchmarks that take a table size run only at their
#                  smallest (those at 10^5 and 10^6 rows are filtered out, and
#                  so is bench_counters' grid repaint, always at 10^6);
#                  all: every size, as the programs define them (much longer)
#   MIN_TIME=0.2   --benchmark_min_time, seconds, for benchmarks that do not
#                  fix their own iterations
#   BENCHES=...    programs to run: a list, e.g. "bench_store bench_search";
#                  "all" for every bench_*.cpp found in both commits
#                  (bench_server only when ZENDRA_BENCH_PG names a server, see
#                  bench_server.cpp); by default the programs whose benchmarks
#                  take a table size (an Arg of 1000 rows), which SIZES scales
#   FILTER=regex   a --benchmark_filter of your own for every program
#                  (replaces the one SIZES gives)
#   THRESHOLD=5    percent
#   JOBS=8         build jobs
#   KEEP=1         keep the temporary folder (worktrees, builds, JSON runs)
#
# At the default sizes it takes a few minutes here with a warm ccache (a cold
# one adds some ten minutes of building). The other programs always build a
# shop of 10^6 rows, which no argument makes smaller: one run of one of them
# takes minutes (bench_backup about ten on a busy machine), so BENCHES=all is
# a run of hours; name the few that matter instead.
set -euo pipefail

usage() { sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[[ $# -ge 1 && $# -le 2 ]] || usage

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
base=$(git -C "$repo" rev-parse --verify "$1^{commit}")
head=$(git -C "$repo" rev-parse --verify "${2:-HEAD}^{commit}")
PAIRS=${PAIRS:-5}
SIZES=${SIZES:-small}
MIN_TIME=${MIN_TIME:-0.2}
THRESHOLD=${THRESHOLD:-5}
JOBS=${JOBS:-8}
[[ $PAIRS -ge 3 ]] || { echo "PAIRS must be at least 3" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zendra-compare.XXXXXX")
cleanup() {
    for side in base head; do
        [[ -d $tmp/$side ]] && git -C "$repo" worktree remove --force "$tmp/$side" 2>/dev/null || true
    done
    if [[ -n ${KEEP:-} ]]; then echo "kept $tmp" >&2; else rm -rf "$tmp"; fi
}
trap cleanup EXIT

# The programs both commits have; by default those that take a table size.
list() { git -C "$repo" ls-tree --name-only "$1" bench/ | sed -n 's|^bench/\(bench_[a-z_0-9]*\)\.cpp$|\1|p'; }
sized() { git -C "$repo" show "$head:bench/$1.cpp" | grep -qE 'Arg\(1000\)|ArgsProduct\(\{\{1000,'; }
if [[ -n ${BENCHES:-} && $BENCHES != all ]]; then
    read -r -a programs <<<"$BENCHES"
else
    mapfile -t programs < <(comm -12 <(list "$base" | sort) <(list "$head" | sort))
    if [[ -z ${ZENDRA_BENCH_PG:-} ]]; then
        programs=("${programs[@]/bench_server/}")
    fi
    if [[ -z ${BENCHES:-} ]]; then
        for i in "${!programs[@]}"; do
            [[ -n ${programs[i]} ]] && ! sized "${programs[i]}" && programs[i]=
        done
    fi
fi
programs=($(printf '%s\n' "${programs[@]}" | sed '/^$/d'))
[[ ${#programs[@]} -gt 0 ]] || { echo "no benchmark program to run" >&2; exit 1; }

# Builds one side's benchmark programs (and zendra-print, which bench_print runs).
build() {
    local side=$1 commit=$2 targets=("${programs[@]}")
    [[ " ${programs[*]} " == *" bench_print "* ]] && targets+=(zendra-print)
    git -C "$repo" worktree add --quiet --detach "$tmp/$side" "$commit"
    # Same relative paths in both trees: ccache hits across them and runs.
    # Without ccache both sides build from scratch.
    local launcher=()
    command -v ccache >/dev/null &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    CCACHE_BASEDIR=$tmp/$side CCACHE_NOHASHDIR=1 \
        cmake -S "$tmp/$side" -B "$tmp/$side/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
              "${launcher[@]}" -DZENDRA_BENCH=ON >"$tmp/$side.configure.log" 2>&1 \
        || { cat "$tmp/$side.configure.log" >&2; return 1; }
    CCACHE_BASEDIR=$tmp/$side CCACHE_NOHASHDIR=1 \
        cmake --build "$tmp/$side/build" -j"$JOBS" --target "${targets[@]}" \
        >"$tmp/$side.build.log" 2>&1 || { tail -40 "$tmp/$side.build.log" >&2; return 1; }
}

started=$(date +%s)
echo "base $base"
echo "head $head"
echo "programs: ${programs[*]}"
echo "building both sides (Release) in $tmp ..."
build base "$base"
build head "$head"
echo "built in $(( $(date +%s) - started )) s"

case $SIZES in
# Leaves out the sizes of 10^5 and 10^6 rows, and the member grid's repaint,
# which is always over 10^6 members.
small) filter=${FILTER:--(/(100000|1000000)(/|$)|BM_RepaintMemberGrid)} ;;
all) filter=${FILTER:-.} ;;
*) echo "SIZES is small or all" >&2; exit 2 ;;
esac

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$tmp/runs"
runs=$(date +%s)
for ((pair = 1; pair <= PAIRS; pair++)); do
    for program in "${programs[@]}"; do
        for side in base head; do
            out=$tmp/runs/$program.$side.$pair.json
            if ! (cd "$tmp/$side/build/bench" &&
                  "./$program" --benchmark_filter="$filter" --benchmark_min_time="$MIN_TIME" \
                      --benchmark_out="$out" --benchmark_out_format=json \
                      >"$tmp/runs/$program.$side.$pair.log" 2>&1); then
                echo "  $program ($side, pair $pair) failed; see its log" >&2
                rm -f "$out"
            fi
        done
    done
    echo "pair $pair of $PAIRS done ($(( $(date +%s) - runs )) s)"
done

python3 - "$tmp/runs" "$THRESHOLD" "${programs[@]}" <<'EOF'
import json, statistics, sys, pathlib
runs, threshold, programs = pathlib.Path(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]

def times(path):
    """name -> (time, unit) of one run; a name run several times gives its median."""
    data = json.loads(path.read_text())
    seen = {}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
            name = b["run_name"]
        else:
            name = b.get("run_name", b["name"])
        seen.setdefault(name, []).append((b["real_time"], b["time_unit"]))
    return {n: (statistics.median(t for t, _ in v), v[0][1]) for n, v in seen.items()}

rows = []
for program in programs:
    sides = {"base": {}, "head": {}}
    paired = {}  # name -> pair -> side -> time
    for side in sides:
        for path in sorted(runs.glob(f"{program}.{side}.*.json")):
            pair = path.name.split(".")[-2]
            for name, (t, unit) in times(path).items():
                sides[side].setdefault(name, ([], unit))[0].append(t)
                paired.setdefault(name, {}).setdefault(pair, {})[side] = t
    for name in sorted(set(sides["base"]) | set(sides["head"])):
        b, h = sides["base"].get(name), sides["head"].get(name)
        if not b or not h:
            rows.append((program, name, "-", "-", "missing", "", ""))
            continue
        mb, mh = statistics.median(b[0]), statistics.median(h[0])
        ratio = mh / mb if mb else float("inf")
        flag = "!" if abs(ratio - 1) * 100 > threshold else ""
        pairs = [p["head"] / p["base"] for p in paired[name].values() if p.get("base") and "head" in p]
        spread = f"{min(pairs):.2f}..{max(pairs):.2f}" if pairs else ""
        rows.append((program, name, f"{mb:.4g} {b[1]}", f"{mh:.4g} {h[1]}", f"{ratio:.3f}", flag, spread))

head = ("program", "benchmark", "base median", "head median", "head/base", "", "pairs")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
line = lambda r: "  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip()
print()
print(line(head))
print(line(["-" * w for w in widths]))
for r in rows:
    print(line(r))
flagged = sum(1 for r in rows if r[5])
print(f"\n{len(rows)} benchmarks, {flagged} beyond ±{threshold:g} % (marked !)")
EOF
echo "total $(( $(date +%s) - started )) s"
