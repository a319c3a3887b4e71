# The files of a folder that belong to this platform. A sub-folder that is a program or a page of its own stays out.
function(virela_sources result folder pattern)
    file(GLOB files CONFIGURE_DEPENDS ${folder}/${pattern} ${folder}/*/${pattern})
    list(FILTER files EXCLUDE REGEX "/(windows|linux|page)/[^/]*$")
    file(GLOB platformFiles CONFIGURE_DEPENDS ${folder}/${VIRELA_PLATFORM}/${pattern})
    set(${result} ${files} ${platformFiles} PARENT_SCOPE)
endfunction()

# Makes the library virela_<folder>.
function(virela_folder folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" USES)
    virela_sources(sources ${PROJECT_SOURCE_DIR}/${folder} *.cpp)
    virela_sources(headers ${PROJECT_SOURCE_DIR}/${folder} *.h)
    add_library(virela_${folder} STATIC ${sources})
    target_include_directories(virela_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
    list(TRANSFORM arg_USES PREPEND virela_ OUTPUT_VARIABLE libraries)
    target_link_libraries(virela_${folder} PUBLIC ${libraries})

    string(JOIN "|" allowed ${folder} ${arg_USES})
    set_property(GLOBAL APPEND PROPERTY VIRELA_INCLUDE_RULES "set(allowed_${folder} \"${allowed}\")")
    set_property(GLOBAL APPEND PROPERTY VIRELA_CHECKED_FILES ${sources} ${headers})
endfunction()

# Fails the build when a folder includes one that it may not use.
function(virela_check_includes)
    get_property(rules GLOBAL PROPERTY VIRELA_INCLUDE_RULES)
    get_property(files GLOBAL PROPERTY VIRELA_CHECKED_FILES)
    string(JOIN "\n" rules ${rules} "set(files \"${files}\")")
    file(CONFIGURE OUTPUT include-rules.cmake CONTENT "set(root \"${PROJECT_SOURCE_DIR}\")\n${rules}")
    set(script ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
    add_custom_command(OUTPUT includes.checked
        COMMAND ${CMAKE_COMMAND} -P ${script}
        COMMAND ${CMAKE_COMMAND} -E touch includes.checked
        DEPENDS ${files} ${script} ${PROJECT_BINARY_DIR}/include-rules.cmake
        COMMENT "Checking the order of the folders")
    add_custom_target(check_includes ALL DEPENDS includes.checked)
endfunction()

# Makes a module that holds the whole plug-in and exports the given symbols only.
function(virela_module target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" FILE "EXPORTS;SOURCES")
    set(exportList ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/plugin/Entry.cpp ${arg_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${arg_FILE} LINK_DEPENDS ${exportList})
    target_link_libraries(${target} PRIVATE virela_plugin)
    target_compile_definitions(${target} PRIVATE VIRELA_VENDOR_URL="${VIRELA_VENDOR_URL}")
    if(WIN32)
        string(JOIN "\n" lines EXPORTS ${arg_EXPORTS})
        string(REPLACE "clap_entry" "clap_entry DATA" lines "${lines}")
        file(CONFIGURE OUTPUT ${exportList} CONTENT "${lines}\n")
        target_sources(${target} PRIVATE ${exportList})
    else()
        file(CONFIGURE OUTPUT ${exportList} CONTENT "{ global: ${arg_EXPORTS}; local: *; };\n")
        target_link_options(${target} PRIVATE -Wl,--version-script=${exportList})
        if(NOT VIRELA_SANITIZERS)
            target_link_options(${target} PRIVATE -Wl,--no-undefined)
        endif()
    endif()
endfunction()
