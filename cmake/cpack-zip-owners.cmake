# Run by cpack after it has made a ZIP (CPACK_POST_BUILD_SCRIPTS): CPack's
# ZIP records with each file the user and group id of whoever built it, in
# the Info-ZIP Unix extra field (0x7875), so two builders would give two
# ZIPs. Both ids become 0, root's, as in the Debian package. Only the ids
# are overwritten, in place; the sizes, offsets and checksums stay true.
# The ZIP is walked from its central directory, so that nothing in a file's
# compressed bytes is taken for a field.

# The little-endian number of SIZE bytes at OFFSET of FILE.
function(zip_number file offset size out)
  file(READ "${file}" hex OFFSET ${offset} LIMIT ${size} HEX)
  string(LENGTH "${hex}" length)
  math(EXPR wanted "${size} * 2")
  if(NOT length EQUAL wanted)
    message(FATAL_ERROR "${file}: ends inside a field at byte ${offset}")
  endif()
  set(value 0)
  math(EXPR last "${size} - 1")
  foreach(index RANGE ${last})
    math(EXPR position "${index} * 2")
    string(SUBSTRING "${hex}" ${position} 2 byte)
    math(EXPR value "${value} + (0x${byte} << (8 * ${index}))")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# The little-endian number of SIZE bytes at BASE + AT of FILE.
function(zip_field file base at size out)
  math(EXPR offset "${base} + ${at}")
  zip_number("${file}" ${offset} ${size} value)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(zip_expect file offset signature what)
  zip_number("${file}" ${offset} 4 found)
  if(NOT found EQUAL signature)
    message(FATAL_ERROR "${file}: no ${what} at byte ${offset}")
  endif()
endfunction()

# CMake writes no NUL byte, so dd copies them from /dev/zero.
function(zip_zero file offset count)
  if(count GREATER 0)
    execute_process(
      COMMAND dd if=/dev/zero "of=${file}" bs=1 seek=${offset} count=${count}
        conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()

# Zeroes the ids of every Unix extra field among the LENGTH bytes of extra
# fields at OFFSET: a version byte, then the user id's size and bytes, then
# the group id's size and bytes.
function(zip_zero_owners file offset length)
  math(EXPR end "${offset} + ${length}")
  math(EXPR header_end "${offset} + 4")
  while(header_end LESS_EQUAL end)
    zip_field("${file}" ${offset} 0 2 id)
    zip_field("${file}" ${offset} 2 2 size)
    math(EXPR data "${offset} + 4")
    if(id EQUAL 0x7875 AND size GREATER_EQUAL 2)
      zip_field("${file}" ${data} 1 1 uid_size)
      math(EXPR uid_at "${data} + 2")
      zip_field("${file}" ${uid_at} ${uid_size} 1 gid_size)
      math(EXPR gid_at "${uid_at} + ${uid_size} + 1")
      math(EXPR field_end "${gid_at} + ${gid_size}")
      math(EXPR data_end "${data} + ${size}")
      if(field_end GREATER data_end)
        message(FATAL_ERROR "${file}: a Unix extra field at byte ${offset} overruns its size")
      endif()
      zip_zero("${file}" ${uid_at} ${uid_size})
      zip_zero("${file}" ${gid_at} ${gid_size})
    endif()
    math(EXPR offset "${data} + ${size}")
    math(EXPR header_end "${offset} + 4")
  endwhile()
endfunction()

function(zip_zero_all_owners file)
  # The end of central directory record, without a comment, closes the file.
  file(SIZE "${file}" file_size)
  math(EXPR end_record "${file_size} - 22")
  zip_expect("${file}" ${end_record} 0x06054b50 "end of central directory (a ZIP without a comment)")
  zip_field("${file}" ${end_record} 10 2 entries)
  zip_field("${file}" ${end_record} 16 4 entry)
  set(index 0)
  while(index LESS entries)
    zip_expect("${file}" ${entry} 0x02014b50 "central directory entry")
    zip_field("${file}" ${entry} 28 2 name_length)
    zip_field("${file}" ${entry} 30 2 extra_length)
    zip_field("${file}" ${entry} 32 2 comment_length)
    zip_field("${file}" ${entry} 42 4 local)
    math(EXPR extra "${entry} + 46 + ${name_length}")
    zip_zero_owners("${file}" ${extra} ${extra_length})

    zip_expect("${file}" ${local} 0x04034b50 "local file header")
    zip_field("${file}" ${local} 26 2 local_name_length)
    zip_field("${file}" ${local} 28 2 local_extra_length)
    math(EXPR local_extra "${local} + 30 + ${local_name_length}")
    zip_zero_owners("${file}" ${local_extra} ${local_extra_length})

    math(EXPR entry "${extra} + ${extra_length} + ${comment_length}")
    math(EXPR index "${index} + 1")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    zip_zero_all_owners("${package}")
  endif()
endforeach()
