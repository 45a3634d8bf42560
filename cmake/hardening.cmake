# Hardening of the program as Debian builds its packages (dpkg-buildflags'
# hardening=+all): fortified libc calls, a strong stack protector, a
# position-independent executable and a read-only relocation table bound at
# start. Chosen by the presets that make what is shipped; off elsewhere, so
# that the benchmarks and the sanitizer builds keep their own flags.
option(CONFERENCE_LETTERS_HARDENING "Build the program with Debian's hardening flags" OFF)
if(NOT CONFERENCE_LETTERS_HARDENING)
  return()
endif()
if(WIN32)
  message(FATAL_ERROR "CONFERENCE_LETTERS_HARDENING is for ELF builds")
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# _FORTIFY_SOURCE needs optimisation, and the compiler may define it already.
# The library is compiled as position-independent as the executable it goes
# into.
set(hardening_options
  "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
  -fstack-protector-strong -fPIE)
target_compile_options(conference_letters_core PRIVATE ${hardening_options})
target_compile_options(conference-letters PRIVATE ${hardening_options})
set_target_properties(conference-letters PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_options(conference-letters PRIVATE LINKER:-z,relro LINKER:-z,now)
