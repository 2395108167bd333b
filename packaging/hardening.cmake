# The hardening flags Debian builds its packages with, as dpkg-buildflags gives them (stack
# protector, format checks, fortified library calls, read-only relocations bound at start). The
# optimisation and debug flags of dpkg-buildflags are left to the build type. Without
# dpkg-buildflags, the same set as Debian 12 gives it.
option(TX_HARDENING "Build with the hardening flags Debian uses (dpkg-buildflags)" ON)
if(NOT TX_HARDENING OR TX_SANITIZE)
  return()
endif()

set(tx_hardening_compile -fstack-protector-strong -Wformat -Werror=format-security)
set(tx_hardening_preprocess -D_FORTIFY_SOURCE=2)
set(tx_hardening_link -Wl,-z,relro -Wl,-z,now)
find_program(TX_DPKG_BUILDFLAGS dpkg-buildflags)
if(TX_DPKG_BUILDFLAGS)
  foreach(kind CXXFLAGS CPPFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${TX_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-Wdate-time)$")
    set(tx_buildflags_${kind} ${flags})
  endforeach()
  set(tx_hardening_compile ${tx_buildflags_CXXFLAGS})
  set(tx_hardening_link ${tx_buildflags_LDFLAGS})
  set(tx_hardening_preprocess ${tx_buildflags_CPPFLAGS})
endif()
add_compile_options(${tx_hardening_compile})
# Fortified calls need the optimiser; a debug build would only warn (an error with TX_WERROR).
foreach(flag IN LISTS tx_hardening_preprocess)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_link_options(${tx_hardening_link})
message(STATUS "Hardening: ${tx_hardening_compile} ${tx_hardening_preprocess} ${tx_hardening_link}")
