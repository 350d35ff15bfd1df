# kq_add_subfolders(): adds every subfolder of the current folder, each one
# group owned by the part it exercises. A subfolder without a CMakeLists.txt
# is an error: its code would silently go unbuilt.
function(kq_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    if(NOT EXISTS ${child}/CMakeLists.txt)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${child})
      message(FATAL_ERROR "${name} has no CMakeLists.txt")
    endif()
    add_subdirectory(${child})
  endforeach()
endfunction()
