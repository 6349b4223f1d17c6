#!/usr/bin/env bash
# Restores the NuGet package a project file under deps/ downloads (one
# PackageDownload at a pinned version) into the Windows library cache, once per
# package and version, under a lock. Only the paths given after the project
# stay (globs inside the package, e.g. 'c/Include/*/winrt'); with none, all of
# it. Prints the package's folder on its last line.
#
#   scripts/nuget-restore.sh deps/windows-sdk/windows-sdk.csproj 'c/Include/*/winrt'
#
#   ZORVANE_WINDOWS_LIBS_CACHE  the cache folder (default ~/.cache/zorvane/windows-libs)
set -euo pipefail
shopt -s inherit_errexit nullglob
say() { echo "nuget-restore: $*" >&2; }
die() {
  say "$*"
  exit 1
}
(($# >= 1)) || die "usage: nuget-restore.sh <project file> [kept path...]"
project=$(readlink -f "$1")
shift
[[ -f $project ]] || die "no project file $project"
command -v dotnet >/dev/null || die "dotnet is missing"
read -r id version < <(sed -n 's/.*<PackageDownload Include="\([^"]*\)" Version="\[\([^]]*\)\]".*/\1 \2/p' "$project") ||
  die "$project names no PackageDownload at one pinned version ([x.y.z])"
cache=${ZORVANE_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvane/windows-libs}/nuget
# The key is the package and version, and what is kept of it.
name=${id,,}
folder=$cache/$name/$version
mkdir -p "$cache/$name"
exec 7>"$folder.lock"
if ! flock -n 7; then
  say "another run is restoring $id $version; waiting for it"
  flock 7
fi
if [[ -f $folder/.complete && $(cat "$folder/.complete") == "$*" ]]; then
  echo "$folder"
  exit 0
fi
start=$SECONDS
work=$folder.work
rm -rf "$work" "$folder"
mkdir -p "$work"
# The project is restored from a copy, so nothing lands beside it in the clone,
# and the download is not kept twice (once in NuGet's own http cache).
cp "$project" "$work/"
if ! DOTNET_NOLOGO=1 DOTNET_CLI_TELEMETRY_OPTOUT=1 dotnet restore "$work/$(basename "$project")" \
  --packages "$work/packages" --no-http-cache >"$work/restore.log" 2>&1; then
  cat "$work/restore.log" >&2
  die "restoring $id $version failed"
fi
restored=$work/packages/$name/$version
[[ -d $restored ]] || die "the restore left no $restored"
if (($#)); then
  mkdir -p "$folder"
  for pattern in "$@"; do
    matches=("$restored"/$pattern)
    ((${#matches[@]})) || die "$id $version holds no $pattern"
    for path in "${matches[@]}"; do
      relative=${path#"$restored"/}
      mkdir -p "$folder/$(dirname "$relative")"
      mv "$path" "$folder/$relative"
    done
  done
else
  mv "$restored" "$folder"
fi
rm -rf "$work"
printf '%s' "$*" >"$folder/.complete"
say "$id $version: restored in $((SECONDS - start)) s, $(du -sh "$folder" | cut -f1) kept"
echo "$folder"
