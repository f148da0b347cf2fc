# Build-time include check of one layer (see cmake/NorvaleLayers.cmake).
#   cmake -DLAYER=<layer> -DMAP=<layer map> -DROOT=<source root> -P CheckLayers.cmake
# Fails when a file of the layer includes, with a quoted #include, a file owned by a layer that the
# layer neither is nor links.
cmake_minimum_required(VERSION 3.16)
include(${MAP})

set(allowed ${allowed_${LAYER}})
set(errors "")
foreach(file ${files_${LAYER}})
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(include ${CMAKE_MATCH_1})
    set(owner "")
    foreach(candidate "src/${include}" "${dir}/${include}" "tests/${include}" "tools/${include}")
      if(DEFINED "owner_${candidate}")
        set(owner "${owner_${candidate}}")
        break()
      endif()
    endforeach()
    if(owner STREQUAL "" OR owner STREQUAL LAYER)
      continue()
    endif()
    list(FIND allowed ${owner} found)
    if(found EQUAL -1)
      # The line number, for an error the editor can jump to.
      file(READ ${ROOT}/${file} text)
      string(FIND "${text}" "${line}" position)
      string(SUBSTRING "${text}" 0 ${position} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks number)
      math(EXPR number "${number} + 1")
      set(may ${LAYER} ${allowed})
      string(REPLACE ";" ", " may "${may}")
      string(APPEND errors "${ROOT}/${file}:${number}: error: \"${include}\" belongs to ${owner}, "
        "a layer that ${LAYER} does not link (files of ${LAYER} may include: ${may})\n")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "upward include in layer ${LAYER}:\n${errors}"
    "Move the code to the layer it needs, or hand the lower layer a callable or an interface.")
endif()
