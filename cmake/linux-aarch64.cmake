# Cross-building for Linux on aarch64 with the GNU cross compiler:
# cmake -DCMAKE_TOOLCHAIN_FILE=this file. The programs and the tests run
# under qemu's user-mode emulator, with dpkg's arm64 libraries (libc6:arm64,
# libstdc++6:arm64, which scripts/setup.sh --aarch64 installs) as a program
# of that architecture finds them. Not with the cross compiler's own copies
# (qemu -L /usr/aarch64-linux-gnu): their loader would take the libraries
# that the system's loader cache names, the arm64 ones, of another build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_OBJCOPY aarch64-linux-gnu-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP aarch64-linux-gnu-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64})
