# Writes the version header; run at every build so a new commit or an edited tree shows at once.
# configure_file leaves the header untouched while its text stays the same, so nothing recompiles.
# In: NIMBO_PROJECT_VERSION, NIMBO_SOURCE_DIR, NIMBO_TEMPLATE, NIMBO_OUTPUT.
set(NIMBO_REVISION "")
# Only the checkout's own .git: a source tarball unpacked inside another repository must not take
# that repository's description.
if(EXISTS "${NIMBO_SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty
      WORKING_DIRECTORY "${NIMBO_SOURCE_DIR}"
      OUTPUT_VARIABLE NIMBO_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE described ERROR_QUIET)
    if(NOT described EQUAL 0)
      set(NIMBO_REVISION "")
    endif()
  endif()
endif()
# Without a tag git gives the bare hash; the "g" marks it as a git revision, as in its long form.
if(NIMBO_REVISION MATCHES "^[0-9a-f]+(-dirty)?$")
  set(NIMBO_REVISION "g${NIMBO_REVISION}")
endif()
configure_file("${NIMBO_TEMPLATE}" "${NIMBO_OUTPUT}" @ONLY)
