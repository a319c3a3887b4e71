# The defaults are where scripts/setup leaves them on Debian 12.
set(CLAP_HEADER_DIR /usr/share/dpf/distrho/src/clap CACHE PATH "The folder of the CLAP headers (it holds entry.h)")
set(XSIMD_HEADER_DIR /usr/include/xsimd CACHE PATH "The folder of the xsimd headers (it holds xsimd.hpp)")
set(VST3_SDK_DIR /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    CACHE PATH "The folder of the VST3 SDK (it holds pluginterfaces)")
set(CJSON_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/deps/cjson CACHE PATH "The folder that holds cJSON.c")
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "The source folder of GoogleTest")

function(virela_require file)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing. Run scripts/setup.")
    endif()
endfunction()

# Offers one folder of headers as <name/...> without its neighbours, which the cross compiler must not see. The link
# lies in a folder named after the headers' folder, so that choosing other headers changes the compiler's command and
# everything that uses them is built again.
function(virela_headers name folder sample)
    virela_require(${folder}/${sample})
    string(SHA1 folderHash ${folder})
    string(SUBSTRING ${folderHash} 0 12 folderHash)
    set(root ${PROJECT_BINARY_DIR}/include/${name}-${folderHash})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
    add_library(${name} INTERFACE)
    target_include_directories(${name} SYSTEM INTERFACE ${root})
endfunction()

virela_headers(clap ${CLAP_HEADER_DIR} entry.h)
virela_headers(xsimd ${XSIMD_HEADER_DIR} xsimd.hpp)
virela_headers(pluginterfaces ${VST3_SDK_DIR}/pluginterfaces base/funknown.h)

virela_require(${CJSON_SOURCE_DIR}/cJSON.c)
add_library(cjson INTERFACE)
target_include_directories(cjson SYSTEM INTERFACE ${CJSON_SOURCE_DIR})
target_compile_definitions(cjson INTERFACE CJSON_HIDE_SYMBOLS)
