# The toolchain for everything that runs on the ARM side.
#
# ARMv5TE costs little speed, makes no unaligned access (a fault while the MMU is off), and lets the
# older processors of the cache table boot the whole image.

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_AR arm-none-eabi-gcc-ar)
set(CMAKE_RANLIB arm-none-eabi-gcc-ranlib)

# Forced, so that CFLAGS and the like, which are meant for the host, stay out.
foreach(language C CXX ASM)
  set(CMAKE_${language}_FLAGS "-marm -march=armv5te -mfloat-abi=soft" CACHE STRING "" FORCE)
endforeach()
set(CMAKE_EXE_LINKER_FLAGS "" CACHE STRING "" FORCE)
