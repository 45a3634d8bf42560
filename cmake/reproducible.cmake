# Two builds of one commit give the same program and the same packages,
# whatever folder they are built in and whenever.
#
# No path of the machine in what is built: the sources and the build folder
# are named "." in debug information and in __FILE__ (C++ only: the
# resource compiler takes no such option). The link takes them too, since
# link-time optimisation compiles there. The build folder comes last, as
# the more specific prefix when it lies inside the sources.
set(path_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${path_maps}>")
add_link_options(${path_maps})
# No link time in a Windows program: the PE header's time stamp stays 0, so
# that its checksum, which the linker computes over the whole file, holds no
# time either.
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()

# The time that the packages give their files: SOURCE_DATE_EPOCH, as the
# reproducible-builds convention has it, when the environment sets it;
# otherwise the time of the last commit, when the sources are a git
# checkout of their own. Taken when configuring, so a build folder keeps the
# time of the commit it was last configured at. cpack is handed it
# (cmake/cpack-project-config.cmake.in), unless its own environment sets one.
set(CONFERENCE_LETTERS_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(CONFERENCE_LETTERS_SOURCE_DATE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_top OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_status ERROR_QUIET)
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_top)
    if(git_status EQUAL 0)
      file(REAL_PATH "${git_top}" git_top)
    endif()
    if(git_status EQUAL 0 AND git_top STREQUAL source_top)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE CONFERENCE_LETTERS_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
    endif()
  endif()
endif()
if(NOT CONFERENCE_LETTERS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(STATUS "No SOURCE_DATE_EPOCH and no git history: packages carry the time they are made")
  set(CONFERENCE_LETTERS_SOURCE_DATE_EPOCH "")
endif()
configure_file(cmake/cpack-project-config.cmake.in cpack-project-config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-project-config.cmake)
# Folders in the packages as Debian has them (0755), whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
