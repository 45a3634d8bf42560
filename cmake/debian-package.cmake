# What a Linux install holds beside the program, and the Debian package that
# `cpack -G DEB` makes of it: the man page and the changelog compressed as
# Debian ships them (gzip -9n, so that the bytes do not depend on the build
# time), the copyright file and the example registration file.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(compressed_docs)
foreach(doc IN ITEMS doc/conference-letters.1 packaging/debian/changelog)
  get_filename_component(name ${doc} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${doc} ${copy}
    COMMAND ${GZIP_PROGRAM} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND compressed_docs ${copy}.gz)
endforeach()
add_custom_target(compressed-docs ALL DEPENDS ${compressed_docs})
# Whatever builds the program builds what an install takes beside it, so that
# `cmake --install` works after any build, `--target run-example` included.
add_dependencies(conference-letters compressed-docs)

# Every install is stripped, as the package's program is, and drops the
# compiler's .comment section, as Debian's dh_strip does: `cmake --install`
# gives the package's very bytes. The build folder keeps the debug
# information. The strip is the one that --strip runs, so a second is a no-op.
install(CODE "
  set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:conference-letters>\")
  if(NOT CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment \"\${program}\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/conference-letters.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${debian_dir}/copyright ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example the manual page's EXAMPLES runs; a file this small stays
# uncompressed, as Debian ships examples.
install(FILES ${PROJECT_SOURCE_DIR}/example/participants.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_DEBIAN_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
  "conference-letters developers <maintainers@users.noreply.c-seed-cc8fb1ac.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The organising committee of a conference lists its participants in\n"
  "participants.txt: academics with their title, students with their\n"
  "student number, and the participants who are to get no letter.\n"
  "Run in that folder, conference-letters writes one text file per\n"
  "participant: a letter confirming attendance that reminds an academic\n"
  "of the outstanding fee or acknowledges a student's payment. Records it\n"
  "does not recognise are reported with their line numbers.")
