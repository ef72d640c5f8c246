#!/usr/bin/env bash
# Issue 80's side-by-side measurement: this tree beside an older commit of
# the repo (b846329 unless told), in one run.
#
#   bench/cmp/run.sh [--old COMMIT] [--old-tree DIR] [--runs N] [--jobs J] [--out DIR]
#
# Builds (or reuses a build of) the benchmarks in bench/cmp against each
# tree's program and simulator libraries, Release (-O2, no sanitizer): the
# older commit checked out in a worktree of its own (--old-tree, default
# /work/wt/old, made with `git worktree add --detach` when missing), each
# tree's build in its own folder build-cmp; ccache with CCACHE_BASEDIR
# (default /work), -j3.  Then runs, on the simulated port with the bus's
# manual clock (figures that do not depend on the machine's speed):
#   - cmp_designs: every status-loop design's clean pass at 9600 and 115200
#     baud on each port, beside the line's own time;
#   - cmp_foreign: another device's frame right before the 6466's state and
#     another module's reading right before a 6417 channel's, N runs each
#     (--runs, default 3) per hand-over and checksum; the same again in real
#     time on a pseudo-terminal opened as a network serial bridge's (the
#     line still paced and handing over as told, behind it);
# J at once (--jobs, default 6: each waits on the line's time far more than
# it computes), and prints the two tables side by side.  The raw figures
# stay in --out (default <this tree>/build-cmp/results).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=$(git -C "$here" rev-parse --show-toplevel)
old=b846329
oldTree=/work/wt/old
runs=3
jobs=6
out="$tree/build-cmp/results"
while [ $# -gt 0 ]; do
    case "$1" in
        --old) old=$2; shift 2 ;;
        --old-tree) oldTree=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        *) sed -n '5p' "$0" >&2; exit 2 ;;
    esac
done
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work}
start=$(date +%s)

# The older commit's worktree: made once, then reused as long as it holds
# that commit.
oldCommit=$(git -C "$tree" rev-parse --verify "$old^{commit}")
if [ ! -e "$oldTree/.git" ]; then
    git -C "$tree" worktree add --detach "$oldTree" "$oldCommit" >&2
fi
if [ "$(git -C "$oldTree" rev-parse HEAD)" != "$oldCommit" ]; then
    echo "$oldTree holds $(git -C "$oldTree" rev-parse --short HEAD), not $old: name another --old-tree" >&2
    exit 1
fi

build() {  # <checkout> <extra definitions>
    local b="$1/build-cmp"
    mkdir -p "$b"
    if [ ! -f "$b/CMakeCache.txt" ]; then
        cmake -S "$here" -B "$b" -DZR_TREE="$1" -DCMAKE_BUILD_TYPE=Release "-DZR_CMP_DEFS=$2" >"$b/configure.log" 2>&1 ||
            { cat "$b/configure.log" >&2; exit 1; }
    fi
    echo "building in $b" >&2
    cmake --build "$b" -j3 --target cmp_designs cmp_foreign >"$b/build.log" 2>&1 ||
        { tail -40 "$b/build.log" >&2; exit 1; }
}
build "$oldTree" "ZR_CMP_OLD=1"
build "$tree" ""
built=$(date +%s)

rm -rf "$out"
mkdir -p "$out"
# The current tree's port clock margin, measured once for all its runs.
margin=$("$tree/build-cmp/cmp_designs" --margin-only 2>/dev/null | tail -1)
designs="6417 6417M 6419 6415 6415H 6436M 6433 6466 6480 6412 6414 6411 6416P 6416 6444 6450H 6465H 6455 6422 6424"
{
    for d in $designs; do
        echo "$oldTree/build-cmp/cmp_designs --only $d > $out/old-designs-$d.tsv"
        echo "$tree/build-cmp/cmp_designs --only $d --margin-us $margin > $out/new-designs-$d.tsv"
    done
    for f in state reading; do
        for line in sim bridge; do
            echo "$oldTree/build-cmp/cmp_foreign --runs $runs --flow $f --$line > $out/old-foreign-$f-$line.tsv"
            echo "$tree/build-cmp/cmp_foreign --runs $runs --flow $f --$line > $out/new-foreign-$f-$line.tsv"
        done
    done
} | xargs -P "$jobs" -I{} sh -c '{} 2>/dev/null'

for t in old new; do
    for d in $designs; do cat "$out/$t-designs-$d.tsv"; done >"$out/$t-designs.tsv"
    for f in state reading; do cat "$out/$t-foreign-$f-sim.tsv" "$out/$t-foreign-$f-bridge.tsv"; done >"$out/$t-foreign.tsv"
done
python3 "$here/table.py" "$out" "$(git -C "$oldTree" rev-parse --short HEAD)" \
    "$(git -C "$tree" rev-parse --short HEAD)$(git -C "$tree" diff --quiet HEAD -- src sim || echo +changes)"
end=$(date +%s)
echo
echo "built in $((built - start)) s, measured in $((end - built)) s; raw figures in $out"
