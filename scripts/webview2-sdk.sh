#!/usr/bin/env bash
# Restores the WebView2 SDK (the NuGet package "Microsoft.Web.WebView2" at the
# version deps/webview2/webview2-sdk.csproj pins) with dotnet into the Windows
# library cache, in a folder keyed by that version, under a lock of its own.
# Prints the package's folder on its last line; ends with 2 when dotnet is
# missing, so the caller can build without the web view host and say why.
#
#   ZORVANE_WINDOWS_LIBS_CACHE  the cache folder (default ~/.cache/zorvane/windows-libs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
project=$root/deps/webview2/webview2-sdk.csproj
cache=${ZORVANE_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvane/windows-libs}
say() { echo "webview2-sdk: $*" >&2; }

version=$(sed -n 's:.*<WebView2Version>\(.*\)</WebView2Version>.*:\1:p' "$project")
[[ -n $version ]] || { say "no WebView2Version in $project"; exit 1; }
packages=$cache/webview2-$version
sdk=$packages/microsoft.web.webview2/$version
if [[ -f $packages/.complete ]]; then
  echo "$sdk"
  exit 0
fi
command -v dotnet >/dev/null || { say "dotnet is missing"; exit 2; }

mkdir -p "$cache"
exec 9>"$cache/webview2-$version.lock"
flock 9
if [[ ! -f $packages/.complete ]]; then
  rm -rf "$packages"
  # The restore's own files (obj/) go to a scratch folder, not into the clone.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$project" "$work/"
  start=$SECONDS
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$work/$(basename "$project")" --packages "$packages" >"$work/restore.log" 2>&1 ||
    { cat "$work/restore.log" >&2; say "restoring Microsoft.Web.WebView2 $version failed"; exit 1; }
  [[ -f $sdk/build/native/include/WebView2.h && -f $sdk/build/native/x64/WebView2Loader.dll ]] ||
    { say "the restored package lacks its header or x64 loader: $sdk"; exit 1; }
  touch "$packages/.complete"
  say "Microsoft.Web.WebView2 $version restored in $((SECONDS - start)) s"
fi
echo "$sdk"
