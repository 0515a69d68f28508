# Run by CPack after it made the Debian package (CPACK_POST_BUILD_SCRIPTS). CPack lists every parent
# folder of the installed files in the package, /opt included, so dpkg took /opt for the package's
# own and tried to remove it at purge ("directory '/opt' not empty so not removed"), or removed it
# where it was empty. Every Debian system has /opt (base-files makes it without owning it), so the
# package is rebuilt without that one entry: it owns /opt/nimbo and what lies below only.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(work "${deb}.parts" ABSOLUTE)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ar x "${deb}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot unpack ${deb}")
  endif()
  # The members in the order dpkg requires: debian-binary, control, data.
  file(GLOB control RELATIVE "${work}" "${work}/control.tar*")
  file(GLOB data RELATIVE "${work}" "${work}/data.tar*")
  if(NOT data STREQUAL "data.tar.gz" OR NOT control)
    message(FATAL_ERROR "unexpected members in ${deb}: ${control} ${data} (gzip compression expected)")
  endif()
  # GNU tar stumbles over the archive CPack writes (its --delete cut it short); Python's tarfile
  # copies it member by member.
  execute_process(COMMAND python3 -c [[
import tarfile
with tarfile.open("data.tar.gz") as source, \
     tarfile.open("data.new.tar.gz", "w:gz", format=source.format, compresslevel=9) as target:
    for member in source:
        if member.name.rstrip("/") == "./opt":
            continue
        target.addfile(member, source.extractfile(member) if member.isfile() else None)
]] WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  if(NOT failed)
    file(RENAME "${work}/data.new.tar.gz" "${work}/data.tar.gz")
  endif()
  if(NOT failed)
    file(REMOVE "${deb}")
    execute_process(COMMAND ar rcD "${deb}" debian-binary ${control} data.tar.gz WORKING_DIRECTORY "${work}"
      RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "cannot drop the /opt entry from ${deb}")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
