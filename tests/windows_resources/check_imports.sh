#!/bin/sh
# Checks a built Windows program: a 64-bit (PE32+) GUI-subsystem file that
# imports only DLLs every Windows 10 ships (XINPUT1_3.dll, for one, it does not),
# or the Windows Runtime's API sets, which its loader resolves to combase.dll.
# check_imports.sh <objdump> <program.exe>
set -u
headers=$("$1" -p "$2") || { echo "objdump could not read $2"; exit 1; }
failed=0
fail() { echo "$2: $1"; failed=1; }
echo "$headers" | grep -Eq '^Magic[[:space:]]+020b' || fail "not a PE32+ file" "$2"
echo "$headers" | grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' || fail "not a GUI-subsystem program" "$2"
allowed=" advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dwmapi.dll gdi32.dll gdiplus.dll
 imm32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll oleaut32.dll powrprof.dll propsys.dll secur32.dll
 setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winhttp.dll
 winmm.dll ws2_32.dll xinput1_4.dll
 api-ms-win-core-winrt-l1-1-0.dll api-ms-win-core-winrt-string-l1-1-0.dll "
imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
[ -n "$imports" ] || fail "no imports found" "$2"
for dll in $imports; do
  case " $(echo $allowed) " in
    *" $dll "*) ;;
    *) fail "imports $dll, which Windows 10 does not ship" "$2" ;;
  esac
done
[ "$failed" = 0 ] && echo "$2: PE32+, GUI subsystem, imports:" $imports
exit "$failed"
