# The Windows program's version resource and application manifest, both
# configured from project()'s version and compiled by the resource compiler
# (windres in the cross build).
enable_language(RC)

set(version_parts ${PROJECT_VERSION_MAJOR})
foreach(part IN ITEMS MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND version_parts 0)
  else()
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_parts "," version_commas)
list(JOIN version_parts "." version_dots)

set(resource_dir ${PROJECT_BINARY_DIR}/windows-resources)
set(manifest ${resource_dir}/conference-letters.exe.manifest)
configure_file(packaging/windows/conference-letters.exe.manifest.in ${manifest} @ONLY)
configure_file(packaging/windows/conference-letters.rc.in ${resource_dir}/conference-letters.rc
  @ONLY)
target_sources(conference-letters PRIVATE ${resource_dir}/conference-letters.rc)
# The resource compiler reads the manifest, which CMake does not see.
set_source_files_properties(${resource_dir}/conference-letters.rc
  TARGET_DIRECTORY conference-letters PROPERTIES OBJECT_DEPENDS ${manifest})
