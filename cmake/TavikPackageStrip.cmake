# CPack runs this after it has installed the package's files into its staging folder and
# before it packs them (CPACK_PRE_BUILD_SCRIPTS): every program there is stripped.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no program to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_TAVIK_STRIP} --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${program}
    RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
