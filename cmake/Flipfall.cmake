# Helpers shared by the project's CMake files.

# flipfall_library(NAME DIRS dir... [EXCLUDE file...] [DEPS target...])
# A library of every .cpp below the given folders (relative to the repository root). Libraries are
# object libraries: component types register themselves at start-up, so no object file may be
# dropped by the linker, and every program links each library's objects once (flipfall_link_all).
function(flipfall_library NAME)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${NAME} OBJECT ${sources})
  target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPS})
  target_compile_definitions(${NAME} PUBLIC
    FLIPFALL_ASSETS_DIR="${FLIPFALL_ASSETS_DIR}"
    FLIPFALL_GENERATED_ASSETS_DIR="${FLIPFALL_GENERATED_ASSETS_DIR}")
  set_property(GLOBAL APPEND PROPERTY FLIPFALL_LIBRARIES ${NAME})
endfunction()

# Links the objects of every project library into a program.
function(flipfall_link_all TARGET)
  get_property(libs GLOBAL PROPERTY FLIPFALL_LIBRARIES)
  target_link_libraries(${TARGET} PRIVATE ${libs})
endfunction()
