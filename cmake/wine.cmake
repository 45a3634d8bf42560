# The Windows build's programs run under Wine in a prefix of the build's own
# (wine-prefix in the build folder), never the user's ~/.wine. Two scripts
# in wine/ of the build folder carry its settings: `run`, the emulator that
# the tests and run-example start a Windows program with, and `session`,
# which the tests' fixture starts and stops a Wine session with
# (tests/CMakeLists.txt). WINEDEBUG=-all keeps Wine's own notes out of what
# the program writes; the DLL overrides stop Wine from offering to install
# Mono and Gecko when it makes the prefix.
set(wine_program ${CMAKE_CROSSCOMPILING_EMULATOR})
set(wine_dir ${PROJECT_BINARY_DIR}/wine)
set(wine_prefix ${PROJECT_BINARY_DIR}/wine-prefix)
set(wine_environment
  "export WINEPREFIX='${wine_prefix}' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='")
foreach(script IN ITEMS run session)
  configure_file(cmake/wine-${script}.sh.in ${wine_dir}/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_dir}/run)
set(CONFERENCE_LETTERS_WINE_SESSION ${wine_dir}/session)
