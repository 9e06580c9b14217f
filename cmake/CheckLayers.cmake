cmake_minimum_required(VERSION 3.25)

# Fails the build when a source file includes across a boundary it must not
# cross. Run as: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
#
#  - engine/ includes only engine/ headers: it knows nothing of the program.
#  - Outside engine/, only the engine's public headers DiscEngine.h and
#    Discovery.h are included.
#  - The core (app, burn, collections, compilation, drives, platform)
#    includes nothing of ui/ and declares no widget, window or dialog class
#    of its own: those live in ui/.
#  - drives/ (the recorders) includes nothing of burn/ (what uses them).

set(engine_public "engine/DiscEngine.h" "engine/Discovery.h")
set(core_folders app burn collections compilation drives platform)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(problems "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^#include \"[^\"]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
        string(REGEX MATCH "^[^/]+" target "${included}")
        if(folder STREQUAL "engine")
            if(NOT target STREQUAL "engine" AND included MATCHES "/")
                string(APPEND problems "  ${source}: the engine includes ${included}\n")
            endif()
        elseif(target STREQUAL "engine" AND NOT included IN_LIST engine_public)
            string(APPEND problems "  ${source}: ${included} is the engine's own (use DiscEngine.h or Discovery.h)\n")
        endif()
        if(folder IN_LIST core_folders AND target STREQUAL "ui")
            string(APPEND problems "  ${source}: the core includes ${included} of the interface\n")
        endif()
        if(folder STREQUAL "drives" AND target STREQUAL "burn")
            string(APPEND problems "  ${source}: drives/ includes ${included} of burn/\n")
        endif()
    endforeach()
    if(folder IN_LIST core_folders)
        file(STRINGS "${SOURCE_DIR}/${source}" widgets
             REGEX "class [A-Za-z_]+ *(final *)?: *public Q(Widget|Dialog|MainWindow|TreeWidget|Frame)\\b")
        if(widgets)
            string(APPEND problems "  ${source}: the core declares a widget (${widgets}); it belongs in ui/\n")
        endif()
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "Layer boundaries crossed:\n${problems}")
endif()
