set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)  # it sees overlapping copies in every "text" + std::string
endif()

# Loops may be vectorised around errno and traps, which nothing reads, but every result stays what the source says.
add_compile_options(-fno-math-errno -fno-trapping-math -ffp-contract=off)

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
    add_link_options(-static)
endif()

if(CMAKE_BUILD_TYPE STREQUAL "Release" AND WIN32)
    add_link_options(-s)
endif()

if(VIRELA_SANITIZERS)
    add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=${VIRELA_SANITIZERS} -fno-sanitize-recover=all)
    # Instrumented code gives the optimiser's warnings false grounds; the plain builds keep them as errors.
    add_compile_options(-Wno-error)
    add_compile_definitions(_GLIBCXX_ASSERTIONS VIRELA_SANITIZED)
    add_link_options(-fsanitize=${VIRELA_SANITIZERS})
endif()
