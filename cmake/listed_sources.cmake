# The build lists its sources; a file on disk that no list names would simply
# not be built, and nothing would say so. Each folder's CMakeLists.txt calls
# this with everything it lists, after the lists.
#   sumvane_require_listed(FOLDER PATTERN FILE...)
# FOLDER is searched recursively for PATTERN (relative to it, e.g. "*.cpp");
# FILE... are paths relative to the calling folder, or absolute.
function(sumvane_require_listed folder pattern)
  set(listed)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND listed ${abs})
  endforeach()
  file(GLOB_RECURSE on_disk CONFIGURE_DEPENDS ${folder}/${pattern})
  foreach(f IN LISTS on_disk)
    if(NOT f IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${f})
      message(FATAL_ERROR "${shown} is in no source list: add it to a list in ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt")
    endif()
  endforeach()
endfunction()
