# The protections Debian builds every program with (dpkg-buildflags with
# hardening=+all): stack protector, fortified C library calls, stack clash
# protection, control-flow protection (indirect-branch tracking and the
# shadow stack; on aarch64 branch targets and signed return addresses), format-string checks; read-only relocations bound at start
# (RELRO, BIND_NOW). PIE is CMake's default here. On Windows the MinGW-w64
# equivalents: the stack protector, fortified calls, and the PE flags for
# ASLR at any address and a non-executable stack and heap, which the linker
# sets by default and are named here so that they hold.
#
# A Debian package build passes -DHARDENING=OFF: dpkg-buildflags gives the
# same flags to every package, and they are not given twice. Each flag is
# given only when the compiler takes it; a flag that needs another (GCC takes
# -Werror=format-security only with -Wformat) is tried and given with it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

option(HARDENING "Build with the stack protector, fortified calls and the other protections" ON)
if(NOT HARDENING)
    return()
endif()

# The flags given, one or more that go together, when the compiler takes them.
function(add_hardening_compile_flag)
    string(MAKE_C_IDENTIFIER "HAS${ARGN}" result)
    check_cxx_compiler_flag("${ARGN}" ${result})
    if(${result})
        add_compile_options(${ARGN})
    endif()
endfunction()

function(add_hardening_link_flag flag)
    string(MAKE_C_IDENTIFIER "HAS${flag}" result)
    check_linker_flag(CXX ${flag} ${result})
    if(${result})
        add_link_options(${flag})
    endif()
endfunction()

add_hardening_compile_flag(-fstack-protector-strong)
add_hardening_compile_flag(-Wformat -Werror=format-security)
# _FORTIFY_SOURCE needs the optimiser; a compiler that defines it by default
# (at another level) has it replaced, not redefined. The sanitizers check the
# same calls themselves.
if(NOT SANITIZE)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

if(WIN32)
    # MinGW-w64's stack protector and fortified calls live in libssp.
    add_link_options(-fstack-protector-strong)
    add_hardening_link_flag(LINKER:--dynamicbase)
    add_hardening_link_flag(LINKER:--high-entropy-va)
    add_hardening_link_flag(LINKER:--nxcompat)
else()
    add_hardening_compile_flag(-fstack-clash-protection)
    # With it the compiler defines __CET__ for the assembly files too, which
    # then carry the same marks.
    add_hardening_compile_flag(-fcf-protection)
    # Its aarch64 counterpart: branch target identification and signed
    # return addresses; the compiler then defines __ARM_FEATURE_BTI_DEFAULT
    # and __ARM_FEATURE_PAC_DEFAULT for the assembly files too. Only there:
    # clang for x86-64 takes the option with a warning and ignores it.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|AARCH64|ARM64)$")
        add_hardening_compile_flag(-mbranch-protection=standard)
    endif()
    add_hardening_link_flag(LINKER:-z,relro)
    add_hardening_link_flag(LINKER:-z,now)
endif()
