#!/usr/bin/env bash
# fuzz-soak.sh -- runs every fuzz target of the sanitize build for a given time and prints
# what each run reached: covered edges (and how many of them lie in the target's own
# library, the code it is there to fuzz), features, executions and findings.
#
#   scripts/fuzz-soak.sh [--seconds N] [--jobs N] [--out DIR] [--keep] [--build DIR] [NAME...]
#
#   --seconds N  how long each target runs (default 300)
#   --jobs N     how many targets run at once, one process each (default 4)
#   --out DIR    where new corpus entries, findings and logs go (default
#                build/sanitize/fuzz-soak); the committed corpus is only read
#   --keep       afterwards merge the new entries that add coverage into fuzz/corpus/
#   --build DIR  the sanitize build folder (default build/sanitize)
#   NAME...      only these targets (default: every one in the build's soak list)
#
# Build first: cmake --preset sanitize && cmake --build --preset sanitize
# A finding is a file under <out>/<target>/findings/; replay it with the target program
# (`build/sanitize/bin/<target> <file>`), fix the fault and add the file to tests/regress/.
# A target that covers no edge of its own library runs blind (the library was built
# without coverage hooks): the script names it. Exits 1 on a finding or a blind target.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
jobs=4
out=""
keep=0
build=build/sanitize
only=()
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "fuzz-soak: unknown option $1" >&2; exit 2 ;;
    *) only+=("$1"); shift ;;
    esac
done
case "$seconds$jobs" in
*[!0-9]*) echo "fuzz-soak: --seconds and --jobs take whole numbers" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] || { echo "fuzz-soak: --jobs must be at least 1" >&2; exit 2; }
list="$build/fuzz/soak.list"
if [ ! -f "$list" ]; then
    echo "fuzz-soak: no $list: build the sanitize preset (with fuzzers) first" >&2
    exit 2
fi
out="${out:-$build/fuzz-soak}"
mkdir -p "$out"
# Absolute: the loaders' fuzz targets work in folders of their own.
out=$(cd "$out" && pwd)

# One target: its own corpus folder first (new entries land there), the committed
# folders after it, read only.
soak_one() {
    local name="$1" program="$2" dict="$3"
    shift 3
    local dir="$out/$name"
    mkdir -p "$dir/corpus" "$dir/findings"
    # -print_coverage lists at the end every function the run reached, with its edges and
    # its source file, which gives the library's share.
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                -print_coverage=1 -artifact_prefix="$dir/findings/")
    [ "$dict" != "-" ] && args+=(-dict="$dict")
    "$program" "${args[@]}" "$dir/corpus" "$@" >"$dir/log.txt" 2>&1 || true
}

targets=()
running=0
# A line of the soak list: name, program, dictionary or "-", the library as
# NAME:FOLDER,FOLDER..., then the committed corpus folders.
while read -r name program dict _library dirs; do
    [ -n "$name" ] || continue
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then
        continue
    fi
    targets+=("$name")
    # At most `jobs` targets at once: wait for one to end before starting another.
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    running=$((running + 1))
    echo "fuzz-soak: $name for ${seconds}s"
    # shellcheck disable=SC2086  # the committed folders are one word each
    soak_one "$name" "$program" "$dict" $dirs &
done <"$list"
wait

if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz-soak: no target matched" >&2
    exit 2
fi

# The edges a run covered in the library's folders: the sum over the functions the
# coverage list names whose source file lies in one of them.
library_edges() {
    local log="$1" folders="$2"
    awk -v folders="$folders" '
        BEGIN { n = split(folders, f, ","); for (i = 1; i <= n; i++) own[f[i]] = 1 }
        $1 == "COVERED_FUNC:" {
            file = $NF; sub(/:[0-9]+$/, "", file); folder = file; sub(/\/[^\/]*$/, "", folder)
            split($5, e, "/"); listed = 1; if (folder in own) sum += e[1]
        }
        END { print listed ? sum + 0 : "?" }' "$log"
}

# The figures of each run: the last status line (cov = covered edges, ft = features), the
# library's share and the final statistics.
summary="$out/summary.txt"
printf '%-20s %8s %-14s %8s %6s %9s %13s %9s %9s\n' target edges library "its edges" share features executions \
    exec/s findings >"$summary"
found=0
blind=()
declare -A library_of
while read -r name _program _dict library _dirs; do
    [ -n "$name" ] && library_of[$name]="$library"
done <"$list"
for name in "${targets[@]}"; do
    log="$out/$name/log.txt"
    library=${library_of[$name]}
    own=$(library_edges "$log" "${library#*:}")
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    edges=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    features=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    findings=$(find "$out/$name/findings" -type f | wc -l)
    found=$((found + findings))
    # No coverage list (a run that stopped on a finding prints none): no share either.
    share="?"
    if [ "$own" != "?" ] && [ -n "$edges" ] && [ "$edges" -gt 0 ]; then
        share="$((100 * own / edges))%"
        [ "$own" -gt 0 ] || blind+=("$name")
    fi
    printf '%-20s %8s %-14s %8s %6s %9s %13s %9s %9s\n' "$name" "${edges:-?}" "${library%%:*}" "$own" "$share" \
        "${features:-?}" "${execs:-?}" "${rate:-?}" "$findings" >>"$summary"
done
cat "$summary"
for name in "${blind[@]}"; do
    echo "fuzz-soak: $name covered no edge of ${library_of[$name]%%:*}: it runs blind (is the library built" \
        "with qv_fuzz_instrument?)" >&2
done

if [ "$keep" -eq 1 ]; then
    while read -r name program _dict _library dirs; do
        [[ " ${targets[*]} " == *" $name "* ]] || continue
        committed=${dirs%% *}
        echo "fuzz-soak: merging new entries of $name into $committed"
        "$program" -merge=1 "$committed" "$out/$name/corpus" >"$out/$name/merge.txt" 2>&1
    done <"$list"
fi

[ "$found" -eq 0 ] && [ ${#blind[@]} -eq 0 ]
