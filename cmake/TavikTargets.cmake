# The project's own compile rules and its kinds of targets.

# Warnings for the project's own targets only (GoogleTest and other outside code keep theirs).
add_library(tavik_warnings INTERFACE)
if(MSVC)
  target_compile_options(tavik_warnings INTERFACE /W4 $<$<BOOL:${TAVIK_WERROR}>:/WX>)
else()
  target_compile_options(tavik_warnings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${TAVIK_WERROR}>:-Werror>)
endif()

# A library of the project's own, of the given kind, that includes from the source root.
function(tavik_add_library kind name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE tavik_warnings)
endfunction()

# tavik_library(NAME SOURCES... [LIBS...]): a portable part of the core, a static library.
function(tavik_library name)
  tavik_add_library(STATIC ${name} ${ARGN})
endfunction()

# tavik_backend(NAME SOURCES... [LIBS...]): one implementation of one seam. An object library,
# so a program gets all of the backends it names and nothing else: the linker never chooses
# between two definitions, and naming two backends of one seam fails to link.
function(tavik_backend name)
  tavik_add_library(OBJECT ${name} ${ARGN})
endfunction()

# tavik_executable(NAME [WIN32] SOURCES... LIBS...): a program of the project.
function(tavik_executable name)
  cmake_parse_arguments(E "WIN32" "" "SOURCES;LIBS" ${ARGN})
  if(E_WIN32)
    add_executable(${name} WIN32 ${E_SOURCES})
  else()
    add_executable(${name} ${E_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${E_LIBS} tavik_warnings)
endfunction()

# tavik_man_page(SOURCE): a manual page from its template (the version filled in), compressed
# as Debian keeps them, built with everything and installed to the manual's section folder.
function(tavik_man_page source)
  get_filename_component(page ${source} NAME_WLE) # "tavik-catalog.1"
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  set(folder ${PROJECT_BINARY_DIR}/share/man/man${section})
  configure_file(${source} ${folder}/${page} @ONLY)
  find_program(TAVIK_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${folder}/${page}.gz
    COMMAND ${TAVIK_GZIP} -9 -n -c ${folder}/${page} > ${folder}/${page}.gz
    DEPENDS ${folder}/${page}
    COMMENT "Compressing the manual page ${page}")
  add_custom_target(man_${page} ALL DEPENDS ${folder}/${page}.gz)
  install(FILES ${folder}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
