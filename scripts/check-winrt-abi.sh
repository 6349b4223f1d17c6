#!/usr/bin/env bash
# Holds the Windows Runtime interfaces a header of ours declares to Microsoft's
# headers (the winrt folder of the Windows SDK package): each interface follows
# a comment "// <header>: <the header's C name of it>", and must have the
# header's IID and base, and declare the header's methods in the header's
# order (the first ones of them: a caller relies on no slot past its last).
# Exits non-zero, naming each difference, when one does not match.
#
#   scripts/check-winrt-abi.sh src/platform/win32/winrt_lock_screen_abi.hpp <package>/c/Include/<ver>/winrt
set -euo pipefail
shopt -s inherit_errexit
(($# == 2)) || {
  echo "usage: check-winrt-abi.sh <our header> <winrt folder>" >&2
  exit 2
}
ours=$1
winrt=$2
failures=0
fail() {
  echo "check-winrt-abi: $*" >&2
  failures=$((failures + 1))
}

# Ours, one line per interface: header, C name, IID, base, methods...
records=$(awk '
  match($0, /^\/\/ [A-Za-z0-9_.]+\.h: [A-Za-z0-9_]+$/) { split(substr($0, 4), f, ": "); file = f[1]; cname = f[2]; iid = ""; base = ""; methods = ""; next }
  cname != "" && /^struct [A-Za-z0-9_]+ : [A-Za-z0-9_]+ \{/ { base = $4 }
  cname != "" && /static constexpr GUID iid/ {
    s = $0; sub(/^[^=]*= */, "", s); gsub(/[{} ;]/, "", s); n = split(s, g, ",")
    for (i = 1; i <= n; i++) { sub(/^0x/, "", g[i]); g[i] = tolower(g[i]) }
    iid = sprintf("%08s-%04s-%04s-%02s%02s-%02s%02s%02s%02s%02s%02s", g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11])
    gsub(/ /, "0", iid)
  }
  cname != "" && match($0, /STDMETHODCALLTYPE [A-Za-z0-9_]+\(/) { m = substr($0, RSTART + 18, RLENGTH - 19); methods = methods " " m }
  cname != "" && /^\};/ { print file, cname, iid, base methods; cname = "" }
' "$ours")
[[ -n $records ]] || fail "$ours declares no interface to check"

while read -r file cname iid base methods; do
  header=$(find "$winrt" -maxdepth 1 -iname "$file" | head -n 1)
  if [[ -z $header ]]; then
    fail "$cname: $winrt has no $file"
    continue
  fi
  # The header's table of the interface, as its C form declares it.
  mapfile -t table < <(awk -v start="typedef struct ${cname}Vtbl" -v end="} ${cname}Vtbl;" '
    $0 == start { inside = 1; next }
    inside && $0 == end { exit }
    inside && match($0, /STDMETHODCALLTYPE\* *[A-Za-z0-9_]+\)/) { s = substr($0, RSTART, RLENGTH); sub(/.*\* */, "", s); sub(/\)$/, "", s); print s }
  ' "$header")
  if ((${#table[@]} == 0)); then
    fail "$cname: $file declares no such interface"
    continue
  fi
  if [[ ${table[*]:0:6} == "QueryInterface AddRef Release GetIids GetRuntimeClassName GetTrustLevel" ]]; then
    theirs_base=IInspectable
    table=("${table[@]:6}")
  elif [[ ${table[*]:0:3} == "QueryInterface AddRef Release" ]]; then
    theirs_base=IUnknown
    table=("${table[@]:3}")
  else
    fail "$cname: $file's table starts with neither IUnknown's nor IInspectable's methods"
    continue
  fi
  [[ $base == "$theirs_base" ]] || fail "$cname: ours derives from $base, $file's from $theirs_base"
  read -r -a mine <<<"$methods"
  if ((${#mine[@]} > ${#table[@]})) || [[ ${mine[*]} != "${table[*]:0:${#mine[@]}}" ]]; then
    fail "$cname: ours declares (${mine[*]}), $file (${table[*]})"
  fi
  # The IID stands before the C++ declaration, which the C name is defined to.
  cxx=$(sed -n "s/^#define $cname \(.*\)$/\1/p" "$header" | head -n 1)
  if [[ $cxx == *_t ]]; then
    cxx=$(sed -n "s/^typedef \(.*\) ${cname}_t;$/\1/p" "$header" | head -n 1)
  else
    cxx=${cxx##*::}
  fi
  theirs_iid=$(awk -v name="$cxx" '
    match($0, /(MIDL_INTERFACE|uuid)\("[0-9a-fA-F-]+"\)/) { s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/".*/, "", s); last = tolower(s); next }
    { t = $0; sub(/^[ \t]+/, "", t) }
    last != "" && index(t, name " :") == 1 { print last; exit }
  ' "$header")
  if [[ -z $cxx || -z $theirs_iid ]]; then
    fail "$cname: no IID found in $file"
  elif [[ $iid != "$theirs_iid" ]]; then
    fail "$cname: ours has the IID $iid, $file $theirs_iid"
  fi
done <<<"$records"

((failures == 0)) || exit 1
echo "check-winrt-abi: $(wc -l <<<"$records") interfaces match $winrt"
