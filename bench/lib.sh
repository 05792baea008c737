# Shared by the benchmarks: run two or more commands in alternation, several
# rounds in one go, and report the median time, peak memory and median CPU
# time (user and system) of each and the ratio of the first median to the
# others. The machine is shared and noisy, so rounds alternate and medians
# are compared, never single runs.
set -euo pipefail

ROUNDS=${ROUNDS:-5}

# median of the numbers on standard input
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# compare TITLE SETUP NAME1 CMD1 NAME2 CMD2 [NAME3 CMD3 ...]
# SETUP runs before every command (to clear an output folder, say); the
# commands are shell text. Prints one line per command and the ratios.
compare() {
  local title=$1 setup=$2
  shift 2
  local names=() cmds=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    cmds+=("$2")
    shift 2
  done
  local log
  log=$(mktemp)
  for ((round = 0; round < ROUNDS; round++)); do
    for i in "${!cmds[@]}"; do
      bash -c "$setup"
      /usr/bin/time -f "$i %e %M %U %S" -a -o "$log" bash -c "${cmds[$i]}" >/dev/null 2>&1 ||
        { echo "bench: '${cmds[$i]}' failed" >&2; rm -f "$log"; return 1; }
    done
  done
  echo "== $title ($ROUNDS alternating rounds)"
  local first=""
  for i in "${!cmds[@]}"; do
    local t m c
    t=$(awk -v k="$i" '$1 == k {print $2}' "$log" | median)
    m=$(awk -v k="$i" '$1 == k {print $3}' "$log" | sort -n | tail -1)
    c=$(awk -v k="$i" '$1 == k {print $4 + $5}' "$log" | median)
    if [ -z "$first" ]; then
      first=$t
      printf '  %-28s median %7.3f s  peak %8d KiB  cpu %7.1f s\n' "${names[$i]}" "$t" "$m" "$c"
    else
      printf '  %-28s median %7.3f s  peak %8d KiB  cpu %7.1f s  ratio %s/this %.2f\n' "${names[$i]}" "$t" "$m" "$c" \
        "${names[0]}" "$(awk -v a="$first" -v b="$t" 'BEGIN {print (b > 0) ? a / b : 0}')"
    fi
  done
  rm -f "$log"
}

# median_of NAME OUTPUT: the median that compare printed for NAME
median_of() { awk -v name="$1" '$1 == name {print $3}' <<<"$2"; }

# goal OUTPUT NAME LIMIT: whether Kadro's median is at most LIMIT times
# NAME's, in compare's OUTPUT.
goal() {
  awk -v k="$(median_of kadro "$1")" -v o="$(median_of "$2" "$1")" -v limit="$3" -v name="$2" \
    'BEGIN {r = (o > 0) ? k / o : 0; printf "  goal kadro/%s <= %s: %.2f, %s\n", name, limit, r, (r <= limit) ? "met" : "NOT met"}'
}
