# Run by cpack on the staged files before it packs them: every file and
# folder, the top folder included, gets the time SOURCE_DATE_EPOCH, not the
# time it was built, checked out or staged.
execute_process(
  COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  COMMAND_ERROR_IS_FATAL ANY)
