# Compiles the default patch, the factory bank and the editor page into virela_resources, byte for byte.
set(resources ${PROJECT_SOURCE_DIR}/resources)

if(VIRELA_PAGE_FILE)
    set(VIRELA_PAGE ${VIRELA_PAGE_FILE})
else()
    set(VIRELA_PAGE ${PROJECT_BINARY_DIR}/page/index.html)
endif()

# Appends to `definitions` the assembler lines that hold a file, and gives the C++ expression for its bytes.
function(virela_embed result symbol path)
    string(APPEND definitions "VIRELA_EMBED(${symbol}, R\"(${path})\")\n")
    set(definitions "${definitions}" PARENT_SCOPE)
    set(embedded ${embedded} ${path} PARENT_SCOPE)
    set(${result} "std::string_view(${symbol}_begin, ${symbol}_end)" PARENT_SCOPE)
endfunction()

virela_embed(editorPage virela_page ${VIRELA_PAGE})
virela_embed(defaultPatch virela_default_patch ${resources}/default-patch.json)

file(GLOB_RECURSE bank CONFIGURE_DEPENDS RELATIVE ${resources} ${resources}/Factory/*.tavro ${resources}/Tunings/*.scl)
file(GLOB init CONFIGURE_DEPENDS RELATIVE ${resources} ${resources}/init.tavro)
set(bankSize 0)
foreach(file IN LISTS bank init)
    virela_embed(bytes virela_bank_${bankSize} ${resources}/${file})
    string(REGEX REPLACE "^init" "Factory/init" row ${file})
    string(APPEND bankRows "        {R\"(${row})\", ${bytes}},\n")
    math(EXPR bankSize "${bankSize} + 1")
endforeach()

if(WIN32)
    set(readOnlySection [[.rdata,\"dr\"]])
else()
    set(readOnlySection .rodata)
endif()
configure_file(${resources}/Resources.cpp.in Resources.cpp @ONLY)
set_source_files_properties(${PROJECT_BINARY_DIR}/Resources.cpp PROPERTIES OBJECT_DEPENDS "${embedded}")
add_library(virela_resources STATIC ${PROJECT_BINARY_DIR}/Resources.cpp)
target_include_directories(virela_resources PUBLIC ${PROJECT_SOURCE_DIR})
# A compiler cache cannot see the files that the assembler reads.
set_target_properties(virela_resources PROPERTIES CXX_COMPILER_LAUNCHER "")
