#!/usr/bin/env bash
# Makes the delivered folder of one Windows edition and its zip:
#   pack-windows-edition.sh <program.exe> <deps prefix> <dist folder>
# The folder <dist folder>/<program name>/ gets the program, the DLLs it needs
# (found by following the import tables; Windows' own DLLs stay out), Tcl's and
# Tk's script libraries in lib/, and the cacert.pem and icon.ico that the build
# put beside the program; the zip of that folder goes beside it. A DLL that is
# neither found nor Windows' own is an error. The program and the DLLs are
# delivered stripped; the build folder and the prefix keep them whole for
# debugging.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <program.exe> <deps prefix> <dist folder>" >&2
  exit 2
fi
exe="$1" prefix="$2" dist="$3"
HOST=x86_64-w64-mingw32
# Where the DLLs of the build come from: the dependency prefix and the mingw sysroot (zlib).
search_dirs=("$prefix/bin" "/usr/$HOST/lib" "/usr/$HOST/bin")

name="$(basename "$exe" .exe)"
folder="$dist/$name"
rm -rf "$folder" "$dist/$name.zip"
mkdir -p "$folder/lib"

# DLLs that every Windows has (the system folder); never delivered.
is_windows_dll() {
  case "${1,,}" in
    api-ms-win-*|ext-ms-win-*) return 0 ;;
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|oleaut32.dll) return 0 ;;
    comctl32.dll|comdlg32.dll|imm32.dll|msvcrt.dll|ucrtbase.dll|ws2_32.dll|crypt32.dll) return 0 ;;
    bcrypt.dll|userenv.dll|iphlpapi.dll|shlwapi.dll|uxtheme.dll|winmm.dll|version.dll) return 0 ;;
    netapi32.dll|secur32.dll|wldap32.dll|normaliz.dll|dnsapi.dll|rpcrt4.dll|ntdll.dll) return 0 ;;
    winspool.drv|mpr.dll|dwmapi.dll|psapi.dll|setupapi.dll|wsock32.dll|zipfldr.dll) return 0 ;;
  esac
  return 1
}

find_dll() {
  local dll="$1" dir found
  for dir in "${search_dirs[@]}"; do
    [ -d "$dir" ] || continue
    found="$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)"
    if [ -n "$found" ]; then echo "$found"; return 0; fi
  done
  return 1
}

imports() { "$HOST-objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'; }
deliver() { "$HOST-strip" --strip-all -o "$folder/$(basename "$1")" "$1"; }

deliver "$exe"
queue=("$exe")
declare -A seen
while [ ${#queue[@]} -gt 0 ]; do
  file="${queue[0]}"; queue=("${queue[@]:1}")
  for dll in $(imports "$file"); do
    key="${dll,,}"
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    if path="$(find_dll "$dll")"; then
      deliver "$path"
      queue+=("$path")
    elif ! is_windows_dll "$dll"; then
      echo "pack: $dll (needed by $(basename "$file")) is neither built nor Windows' own" >&2
      exit 1
    fi
  done
done

# The toolkit's script libraries; Tk's demos are not part of the program.
cp -r "$prefix/lib/tcl8.6" "$folder/lib/"
cp -r "$prefix/lib/tk8.6" "$folder/lib/"
rm -rf "$folder/lib/tk8.6/demos"

cp "$(dirname "$exe")/cacert.pem" "$(dirname "$exe")/icon.ico" "$folder/"

(cd "$dist" && zip -q -r -X "$name.zip" "$name")
echo "$folder"
