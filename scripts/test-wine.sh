#!/usr/bin/env bash
# Runs the Windows build's core and service test suites under Wine, with a Wine
# prefix inside the build folder. The local vendor server runs inside the test
# programs (cross-built with cpp-httplib from the mingw prefix) on 127.0.0.1.
#   bash scripts/test-wine.sh [build folder, default build-win]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-win}"
prefix="${QUILLON_MINGW_PREFIX:-/var/cache/quillon-mingw/current}"

export WINEPREFIX="$PWD/$build_dir/wineprefix" WINEDEBUG=-all
# The DLLs of the dependencies, found through Wine's PATH.
export WINEPATH="Z:$prefix/bin"

# Tests that cannot run here, and why:
excluded=(
  # Wine 8 has no symbolic links (CreateSymbolicLinkW is not implemented).
  '*PlantedLink.*' 'ZipExtract.ReplacesALinkAtAMembersName' 'FileInUse.NewFileNeverWritesThroughALink'
  'StagedInstall.DefersIntoARealFolderWhereALinkWasPlanted' 'StagingFolder.StartsEmptyAndIsRemovedAfterwards'
  'RemoveTree.*'
  # Nor junctions (FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED).
  'PackageFolderLink.*' '*PendingFilesUnchanged.*/package_folder_became_a_link'
  # A full disk is made with RLIMIT_FSIZE, which Windows lacks.
  '*DamagedMember*disk_full*'
  # Windows keeps the environment in UTF-16: a home folder name that is not UTF-8
  # cannot be made there.
  'ConfigFileTest.HomeFolderNameThatIsNotUtf8IsRefusedBeforeAnythingIsWritten'
  # Permission bits of files and folders: POSIX only.
  'CredentialsTest.FileIsOwnerOnlyAfterEveryWrite'
  # The C runtime cannot hold a variable set to the empty text (setting one removes
  # it), so an APPDATA that is set but empty cannot be made in the test process.
  'Systems/AppDataDirTest.FollowsTheSystemsConvention/windows_empty_appdata_is_relative'
  # The C runtime of Windows reads no POSIX daylight-saving rule or zone name from TZ.
  'Forms/HttpDateParses.ToUnixSeconds/*summer' 'Forms/HttpDateParses.ToUnixSeconds/*is_local'
  'NextRun.MovesTheLocalClockSoThatSummerTimeChangesShowInTheResult'
  'LoopTest.AfterARoundTheStatusFileHoldsTheNextRunAndKeepsTheLastMessage'
)
filter="-$(IFS=:; echo "${excluded[*]}")"

status=0
for suite in core_tests service_tests; do
  program="$build_dir/tests/$suite.exe"
  [ -f "$program" ] || { echo "missing $program" >&2; status=1; continue; }
  start=$(date +%s)
  if ! (cd "$build_dir" && wine "tests/$suite.exe" --gtest_brief=1 --gtest_filter="$filter"); then
    status=1
  fi
  echo "$suite under Wine: $(( $(date +%s) - start )) s"
done

# The Startup batch file under the OEM code pages of a Greek, a French and an
# English system. Wine follows the Unix locale only when it exists
# (scripts/setup-debian.sh makes these); the tests check the code page they got.
for pair in el_GR.UTF-8:737 fr_FR.UTF-8:850 en_US.UTF-8:437; do
  name="${pair%:*}" code_page="${pair#*:}"
  if ! locale -a | grep -qix "${name%.UTF-8}.utf-\?8"; then
    echo "missing locale $name: run scripts/setup-debian.sh" >&2; status=1; continue
  fi
  echo "service_tests AutostartBatch.* under $name (OEM code page $code_page)"
  if ! (cd "$build_dir" && LANG="$name" LC_ALL="$name" QUILLON_TEST_OEM_CODE_PAGE="$code_page" \
        wine tests/service_tests.exe --gtest_brief=1 --gtest_filter='AutostartBatch.*'); then
    status=1
  fi
done
exit $status
