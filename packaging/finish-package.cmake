# SPDX-License-Identifier: MIT
# Run by cpack on the staged package, before the package is made, to give it
# what Debian's own tools (dh_compress, dh_strip) would: the manual pages and
# the changelog compressed with gzip -9n (no name or time stamp inside, so two
# builds give the same bytes), and the programs without the compiler's
# .comment section.
file(GLOB_RECURSE lookout_docs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/casa-lookout/changelog")
if(NOT lookout_docs)
  message(FATAL_ERROR "no manual page or changelog staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(lookout_doc ${lookout_docs})
  execute_process(COMMAND gzip -9nf "${lookout_doc}" RESULT_VARIABLE lookout_done)
  if(NOT lookout_done EQUAL 0)
    message(FATAL_ERROR "gzip ${lookout_doc} failed")
  endif()
endforeach()

file(GLOB lookout_programs LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/clookout"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libexec/casa-lookout/*")
foreach(lookout_program ${lookout_programs})
  execute_process(COMMAND objcopy --remove-section=.comment "${lookout_program}" RESULT_VARIABLE lookout_done)
  if(NOT lookout_done EQUAL 0)
    message(FATAL_ERROR "objcopy ${lookout_program} failed")
  endif()
endforeach()
