# The hardening a distribution builds its binaries with (Debian's dpkg-buildflags with
# hardening=+all on amd64), applied to every target of every build: the stack protector, stack
# clash protection, control-flow protection where the target has it, fortified libc calls,
# position-independent executables, and a read-only relocation table bound at start.
#
# It composes with what the caller passes: CFLAGS, CXXFLAGS and LDFLAGS (read by CMake into
# CMAKE_<LANG>_FLAGS and CMAKE_EXE_LINKER_FLAGS on the first configure) and CPPFLAGS (which
# CMake does not read; added here). A family of options the caller already chose (say
# -fstack-protector-all, or _FORTIFY_SOURCE=3) is left as the caller set it; only what is
# absent is added. The optimisation level is never chosen here.
#
# _FORTIFY_SOURCE needs an optimised build (glibc warns and ignores it at -O0), so it is defined
# only when the effective flags optimise (-O1, -O2, -O3, -Os, -Oz, -Ofast, -Og), and never under
# the sanitizers, which check those calls themselves. The effective flags are those of the one
# build type configured (every preset uses a single-configuration generator).

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# debhelper passes CPPFLAGS inside CFLAGS and CXXFLAGS as well: not twice, then.
set(DV_CPPFLAGS "$ENV{CPPFLAGS}")
string(STRIP "${DV_CPPFLAGS}" DV_CPPFLAGS)
string(FIND "${CMAKE_CXX_FLAGS}" "${DV_CPPFLAGS}" dv_found)
if(DV_CPPFLAGS AND dv_found EQUAL -1)
  separate_arguments(DV_CPPFLAGS UNIX_COMMAND "${DV_CPPFLAGS}")
  add_compile_options(${DV_CPPFLAGS})
endif()

string(TOUPPER "${CMAKE_BUILD_TYPE}" dv_build_type)
set(dv_compile_flags
    "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${dv_build_type}} ${CMAKE_C_FLAGS} $ENV{CPPFLAGS}")
set(dv_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${dv_build_type}}")

# The last -O option wins, as it does for the compiler.
set(dv_optimising OFF)
string(REGEX MATCHALL "(^| )-O[^ ]*" dv_levels "${dv_compile_flags}")
if(dv_levels)
  list(GET dv_levels -1 dv_level)
  string(STRIP "${dv_level}" dv_level)
  if(NOT dv_level STREQUAL "-O0")
    set(dv_optimising ON)
  endif()
endif()

# Adds the options after `family` to every compile unless `family` (a regular expression)
# already appears in the caller's flags, and the compiler takes them together.
function(dv_harden_compile family)
  if(dv_compile_flags MATCHES "${family}")
    return()
  endif()
  list(JOIN ARGN " " options)
  string(MAKE_C_IDENTIFIER "DV_HAS ${options}" known)
  check_cxx_compiler_flag("${options}" ${known})
  if(${known})
    add_compile_options(${ARGN})
  endif()
endfunction()

dv_harden_compile("-f(no-)?stack-protector" -fstack-protector-strong)
dv_harden_compile("-f(no-)?stack-clash-protection" -fstack-clash-protection)
dv_harden_compile("-f(no-)?cf-protection" -fcf-protection)
# -Wformat-security means nothing without -Wformat (which -Wall holds).
dv_harden_compile("format-security" -Wformat -Werror=format-security)
# DV_FORTIFIED: whether the calls are fortified, by this or by the caller's flags (the check of
# the installed programs expects everything only then).
set(DV_FORTIFIED OFF)
if(dv_optimising AND NOT DV_SANITIZE AND NOT DV_FUZZ)
  set(DV_FORTIFIED ON)
  if(NOT dv_compile_flags MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()
endif()

# Position-independent code and executables, linked as such (-pie).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES C CXX)

# Full RELRO: the relocation table read-only, every symbol bound at start.
if(NOT dv_link_flags MATCHES "-z,relro")
  add_link_options(-Wl,-z,relro)
endif()
if(NOT dv_link_flags MATCHES "-z,(now|lazy)")
  add_link_options(-Wl,-z,now)
endif()
