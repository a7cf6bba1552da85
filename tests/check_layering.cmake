# Checks the includes of the program against its layers: a file may include headers of its own
# folder and of the folders below it, never of one beside or above it; nothing below frontend/
# includes Qt. Run by CTest with -DSOURCE_DIR=<the project folder>.
#
#   apps                              the programs' mains
#   frontend                          the desktop program
#   engine                            the run sequence, the options, the data source, the report
#   render                            view geometry, the sweep, the fill, colours, lines
#   terrain  sky  picture             the stages below the renderer
#   formats                           readers and writers of the file formats
#   core                              the shared records, numbers, angles
#   platform                          console, CP932, files and the block file, clock, memory
set(levels platform=0 core=1 formats=2 terrain=3 sky=3 picture=3 render=4 engine=5 frontend=6 apps=7)
foreach(entry IN LISTS levels)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 level)
    set(level_${folder} ${level})
    list(APPEND folders ${folder})
endforeach()

set(failures "")
foreach(folder IN LISTS folders)
    file(GLOB sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^#include [<\"]")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        foreach(line IN LISTS includes)
            if(line MATCHES "^#include <Q" AND level_${folder} LESS 6)
                string(APPEND failures "  ${name}: ${line} (Qt below frontend/)\n")
            endif()
            if(NOT line MATCHES "^#include \"([^/\"]+)/")
                continue()
            endif()
            set(target ${CMAKE_MATCH_1})
            if(target STREQUAL folder)
                continue()
            endif()
            if(NOT DEFINED level_${target})
                if(level_${folder} LESS 6)
                    string(APPEND failures "  ${name}: ${line} (${target}/ is not part of the program)\n")
                endif()
            elseif(NOT level_${target} LESS level_${folder})
                string(APPEND failures "  ${name}: ${line} (${target}/ is not below ${folder}/)\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "includes against the layers:\n${failures}")
endif()
