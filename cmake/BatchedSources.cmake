# Compiles a library a few files at a time as one unit: Qt's headers are parsed once per batch
# instead of once per file. CMake's own unity build names the joined files by their absolute
# paths, which puts the clone's folder into every batch and makes the compiler cache miss in
# any other clone; these batches name them relative to src/ (an include folder of every
# library), so a batch's text is the same wherever the clone lies.
#
#   echolotse_batch_sources(<target> <src-folder> [ALONE <file names...>])
#
# Files named after ALONE are compiled on their own (they define something under a name that
# another file of the library uses too, or include a header whose contents differ by build).
set(ECHOLOTSE_BATCH_SIZE 10 CACHE STRING "Files of a library compiled together as one unit")

function(echolotse_batch_sources target src_folder)
    cmake_parse_arguments(B "" "" "ALONE" ${ARGN})
    if(NOT ECHOLOTSE_BATCHED_BUILD)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(batch_files)
    set(batch_text "")
    set(count 0)
    set(index 0)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(name ${source} NAME)
        if(name IN_LIST B_ALONE)
            continue()
        endif()
        file(RELATIVE_PATH relative ${src_folder} ${source})
        string(APPEND batch_text "#include \"${relative}\"\n")
        set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR count "${count} + 1")
        if(count EQUAL ECHOLOTSE_BATCH_SIZE)
            set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${index}.cpp)
            file(CONFIGURE OUTPUT ${batch} CONTENT "${batch_text}")
            list(APPEND batch_files ${batch})
            math(EXPR index "${index} + 1")
            set(count 0)
            set(batch_text "")
        endif()
    endforeach()
    if(count GREATER 0)
        set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${batch_text}")
        list(APPEND batch_files ${batch})
    endif()
    target_sources(${target} PRIVATE ${batch_files})
    set_source_files_properties(${batch_files} PROPERTIES SKIP_AUTOGEN ON)
endfunction()
