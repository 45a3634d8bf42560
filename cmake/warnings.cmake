# The warnings of the project's own targets, not of third-party code built
# alongside. C++ options only: the resource compiler of the Windows build
# takes none. Whether they are errors is the presets' choice
# (CMAKE_COMPILE_WARNING_AS_ERROR), so that a newer compiler's new warnings
# never stop a user's build.
if(NOT TARGET conference_letters_warnings)
  add_library(conference_letters_warnings INTERFACE)
  target_compile_options(conference_letters_warnings INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:-Wall;-Wextra;-Wpedantic>")
endif()
