# The product's C++ and how it is compiled, for both the ARM build and the host tests.

get_filename_component(ROOT "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
include_directories("${ROOT}")

set(WARNINGS -Wall -Wextra -Werror)
set(PRODUCT_CXX_OPTIONS ${WARNINGS} -Wconversion -Wshadow -fno-exceptions -fno-rtti)

find_path(LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED
          DOC "The folder with the LZMA SDK's LzmaDec.c")
include_directories(SYSTEM "${LZMA_SDK_DIR}")

file(GLOB XZ_SOURCES CONFIGURE_DEPENDS "${ROOT}/boot/xz/*.cpp")
set(DECOMPRESSOR_SOURCES "${ROOT}/boot/heap.cpp" "${ROOT}/boot/payload.cpp" ${XZ_SOURCES})

file(GLOB_RECURSE UEFI_SOURCES CONFIGURE_DEPENDS "${ROOT}/uefi/*.cpp")
