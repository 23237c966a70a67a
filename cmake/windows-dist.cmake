# The delivered folder of each Windows edition and its zip, in dist/ of the
# build folder:  cmake --build build-win --target dist
add_custom_target(dist)
foreach(lang en fr de gr)
  set(edition QuillonDownloader_v3_${lang})
  add_custom_target(dist_${lang}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/pack-windows-edition.sh
      $<TARGET_FILE:${edition}> ${QUILLON_MINGW_PREFIX} ${CMAKE_BINARY_DIR}/dist
    DEPENDS ${edition}
    COMMENT "Packing ${edition}"
    VERBATIM)
  add_dependencies(dist dist_${lang})
endforeach()
