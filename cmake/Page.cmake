# The page's parameter table comes from a program that runs here, so only a native build can make the page. The other
# builds embed its result through VIRELA_PAGE_FILE.
if(CMAKE_CROSSCOMPILING)
    if(NOT VIRELA_PAGE_FILE)
        message(FATAL_ERROR "Build the linux preset first and point VIRELA_PAGE_FILE at its page/index.html.")
    endif()
    return()
endif()

set(page ${PROJECT_SOURCE_DIR}/editor/page)
set(pageTable ${page}/src/generated/parameters.json)

if(NOT VIRELA_SANITIZERS)
    add_custom_command(OUTPUT ${pageTable}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${page}/src/generated
        COMMAND virela-param-table ${pageTable}
        DEPENDS virela-param-table
        COMMENT "Writing the page's parameter table")
    add_custom_target(page_table DEPENDS ${pageTable})
endif()

if(NOT VIRELA_PAGE_FILE)
    file(GLOB_RECURSE pageSources CONFIGURE_DEPENDS ${page}/src/*.ts ${page}/src/*.tsx ${page}/src/*.css ${page}/src/*.txt)
    add_custom_command(OUTPUT ${VIRELA_PAGE}
        COMMAND npm run --silent build -- --outDir ${PROJECT_BINARY_DIR}/page --emptyOutDir --logLevel warn
        WORKING_DIRECTORY ${page}
        DEPENDS page_table ${pageTable} ${pageSources} ${page}/index.html ${page}/vite.config.ts
                ${page}/package-lock.json ${PROJECT_SOURCE_DIR}/resources/init.tavro
        COMMENT "Building the editor page")
endif()
