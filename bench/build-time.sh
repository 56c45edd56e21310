#!/usr/bin/env bash
# Times a clean build of one or more revisions of this repository, the way a
# fresh clone builds (scripts/build.sh), with the compiler cache off, and prints
# each round's figures, each revision's median and its ratio to the first one.
#
#   bash bench/build-time.sh [-j PROCESSORS] [-r ROUNDS] REV [REV ...]
#
# Each revision is cloned into its own temporary folder. The build is held to
# PROCESSORS processors (8 by default) so that figures taken on machines of
# different sizes compare, and the revisions take turns, in the opposite order
# every other round, so that a machine growing busier or quieter weighs on all
# of them alike. Run it on an idle machine: a clean build takes several minutes
# per revision and round.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
processors=8
rounds=2
usage() {
  echo "usage: $0 [-j PROCESSORS] [-r ROUNDS] REV [REV ...]" >&2
  exit 2
}
while getopts "j:r:" opt; do
  case "$opt" in
    j) processors="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
(($# > 0)) || usage
if ((processors > $(nproc --all))); then
  echo "build-time: this machine has only $(nproc --all) processors" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kadrel-build-time.XXXXXX")"
trap 'rm -rf "$work"' EXIT
revs=()
for rev in "$@"; do
  if ! commit="$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}")"; then
    echo "build-time: $rev names no commit" >&2
    exit 2
  fi
  # Each revision's times are kept under its commit: two names of one commit would mix them.
  for seen in "${revs[@]}"; do
    if [[ "$seen" == "$commit" ]]; then
      echo "build-time: $rev names a commit already given" >&2
      exit 2
    fi
  done
  revs+=("$commit")
done

declare -A times
cpus="0-$((processors - 1))"
for ((round = 1; round <= rounds; round++)); do
  order=("${revs[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#revs[@]} - 1; i >= 0; i--)); do order+=("${revs[i]}"); done
  fi
  for commit in "${order[@]}"; do
    tree="$work/${commit:0:12}"
    rm -rf "$tree"
    git clone -q --no-checkout "$root" "$tree"
    git -C "$tree" checkout -q "$commit"
    log="$work/${commit:0:12}-$round.log"
    start=$(date +%s.%N)
    if ! CCACHE_DISABLE=1 taskset -c "$cpus" bash "$tree/scripts/build.sh" >"$log" 2>&1; then
      tail -n 30 "$log" >&2
      echo "build-time: ${commit:0:12} did not build" >&2
      exit 1
    fi
    end=$(date +%s.%N)
    seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
    steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 | tr -d '[]' | cut -d/ -f2 || true)
    times[$commit]+="$seconds "
    printf 'round %d  %s  %7.1f s  %5s steps  load %s\n' "$round" "${commit:0:12}" "$seconds" \
      "$steps" "$(cut -d' ' -f1 /proc/loadavg)"
    rm -rf "$tree"
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
first=""
for commit in "${revs[@]}"; do
  m=$(echo "${times[$commit]}" | median)
  [[ -z "$first" ]] && first="$m"
  printf 'median  %s  %7.1f s  ratio %.3f\n' "${commit:0:12}" "$m" "$(awk -v a="$m" -v b="$first" 'BEGIN { print a / b }')"
done
