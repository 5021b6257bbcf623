# Fails when a folder of src/ includes a folder that it may not, so that the
# arrows between the folders run one way, as the table below allows; a host
# of the engine includes engine/engine.h alone.
#   cmake -DSOURCE_DIR=path/to/src -P include_directions.cmake
cmake_minimum_required(VERSION 3.25)

# The folders each folder may include besides itself.
set(may_include_engine ffmpeg_owners)
set(may_include_ffmpeg_owners "")
set(may_include_profiles "")
set(may_include_jobs profiles engine ffmpeg_owners)
set(may_include_skin "")
set(may_include_platform skin)
set(may_include_ui platform jobs profiles engine)
set(may_include_app ui platform jobs profiles engine)
set(may_include_cli jobs profiles engine ffmpeg_owners)
set(folders engine ffmpeg_owners profiles jobs skin platform ui app cli)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/engine")
  message(FATAL_ERROR "SOURCE_DIR=${SOURCE_DIR} holds no engine folder")
endif()

set(wrong "")
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.in)
  foreach(source ${sources})
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX MATCH "^#include \"([a-z_]+)/([^\"]+)\"" matched "${line}")
      set(included_folder ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      if(included_folder STREQUAL folder)
        continue()
      endif()
      if(NOT included_folder IN_LIST may_include_${folder})
        string(APPEND wrong "  ${source}: ${line} (${folder} may not include ${included_folder})\n")
      elseif(included_folder STREQUAL "engine" AND NOT header STREQUAL "engine.h")
        string(APPEND wrong "  ${source}: ${line} (hosts include engine/engine.h only)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "includes against the direction of the folders:\n${wrong}")
endif()
