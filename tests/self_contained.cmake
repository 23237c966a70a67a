# Fails when a build or test file reaches outside the repository: a path that
# climbs out of the source or build folder, or into a sibling "shared" folder.
# A clone of the repository alone must build and pass its tests.
# Usage: cmake -DSOURCE_DIR=<repository> -P self_contained.cmake
# Links are not followed: a Wine prefix in a build folder links to "/".
cmake_policy(SET CMP0009 NEW)
file(GLOB_RECURSE candidates LIST_DIRECTORIES false
  "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/.ci/*"
  "${SOURCE_DIR}/core/*" "${SOURCE_DIR}/service/*" "${SOURCE_DIR}/window/*" "${SOURCE_DIR}/texts/*"
  "${SOURCE_DIR}/tests/*" "${SOURCE_DIR}/bench/*" "${SOURCE_DIR}/tools/*" "${SOURCE_DIR}/scripts/*")
set(outside "(SOURCE_DIR|BINARY_DIR)[}\"]* *\"?/\\.\\.[/\"]|\\.\\./shared")
set(found "")
foreach(candidate IN LISTS candidates)
  if(NOT candidate MATCHES "\\.(txt|cmake|cpp|h|sh|in)$" AND NOT candidate MATCHES "/\\.ci/")
    continue()
  endif()
  file(STRINGS "${candidate}" hits REGEX "${outside}")
  foreach(hit IN LISTS hits)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${candidate}")
    string(APPEND found "\n  ${name}: ${hit}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "These lines reach outside the repository:${found}")
endif()
