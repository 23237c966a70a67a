#!/usr/bin/env bash
# Checks what the program's processes opened, from a Wine file trace
# (WINEDEBUG=+pid,trace+file: every path given to CreateFileW, NtCreateFile,
# GetFileAttributes*, FindFirstFile* and the DOS-to-NT path conversion):
#   - no OpenSSL configuration file (openssl.cnf), wherever it is;
#   - nothing of this machine's own file system: a "\??\unix\..." path, or a
#     path rooted on the current drive ("/var/cache/..."), which is how a Unix
#     path compiled into a DLL reaches Windows' file calls;
#   - no Tcl script, module or index outside the program's folder.
# Wine's own installation (its fonts, in /usr/share/wine) stands for Windows'
# folder and is allowed; NT device names ("\Device\Afd" of sockets) are not
# paths. Run the program with its current folder on a Wine drive: a Unix one is
# where Wine starts it otherwise.
# The program's processes are those whose trace names the program's folder;
# Wine's own processes (services, explorer, winemenubuilder) are left aside.
#   check-wine-trace.sh <trace file> <program folder as a Windows path>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <trace file> <program folder>" >&2
  exit 2
fi
trace="$1"
# Wine writes a path's backslashes doubled and letters outside ASCII as \NNNN
# (hexadecimal); the folder is written the same way, then both are compared in
# one form.
folder="$(printf '%s' "$2" | perl -CS -pe 's/(\\)|([^\x00-\x7f])/defined $1 ? "\\\\" : sprintf("\\%04x", ord $2)/ge')"

FOLDER="$folder" awk '
  # One form of a path as Wine prints it: "/" for "\\", lower case, and
  # without the "\??\" or "\\?\" of NT and long paths.
  function norm(p) {
    gsub(/\\\\/, "/", p)
    p = tolower(p)
    sub(/^\/(\?\?|\/\?)\//, "", p)
    return p
  }
  BEGIN { own = norm(ENVIRON["FOLDER"]) }
  # Lines that show the Unix side of a path conversion, not what was asked for.
  function skipped(line) {
    return line ~ /:trace:file:(nt_to_unix_file_name|find_drive_root|find_dos_device|RtlGetFullPathName)/
  }
  NR == FNR {
    if ($0 ~ /^[0-9a-f]+:[0-9a-f]+:trace:file:/ && index(norm($0), own)) ours[substr($0, 1, index($0, ":") - 1)] = 1
    next
  }
  FNR == 1 { for (p in ours) processes++ }
  {
    pid = substr($0, 1, index($0, ":") - 1)
    if (!(pid in ours) || skipped($0)) next
    rest = $0
    while (match(rest, /L"([^"\\]|\\.)*"/)) {
      path = norm(substr(rest, RSTART + 2, RLENGTH - 3))
      rest = substr(rest, RSTART + RLENGTH)
      checked++
      why = ""
      if (path ~ /openssl\.cnf/) why = "an OpenSSL configuration"
      else if (path ~ /^unix\// && path !~ /^unix\/usr\/(share|lib|lib64|lib\/[^\/]+)\/wine\//) why = "a path of this machine"
      else if (path ~ /^\/[^\/]/ && path !~ /^\/device\//) why = "a path rooted on the current drive"
      else if (path ~ /^[a-z]:\// && index(path "/", own "/") != 1 && path ~ /(\.tcl|\.tm|\/tclindex)$/)
        why = "a script outside the program folder"
      if (why != "" && !((why, path) in seen)) {
        seen[why, path] = 1
        printf "check-wine-trace: %s: %s\n", why, path > "/dev/stderr"
        bad++
      }
    }
  }
  END {
    if (!processes) { print "check-wine-trace: no process of the program in the trace" > "/dev/stderr"; exit 1 }
    printf "check-wine-trace: %d paths of %d processes checked, %d forbidden\n", checked, processes, bad
    exit bad ? 1 : 0
  }
' "$trace" "$trace"
