# cmake -DSOURCE=... -DTARGET=... -P CopyIfMissing.cmake
# The shipped settings go beside the executable once; a code changed there
# later with zendra-operator-code must survive the next build.
if(NOT EXISTS "${TARGET}")
  configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
