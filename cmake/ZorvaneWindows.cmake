# The Windows branch of the build: everything links statically, so the
# executables need no DLL beside them that Windows does not ship.

# Static archives only: the import libraries beside them (zlib's) would make
# the executables need their DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE)
# The libraries are static archives: their headers must not declare DLL imports.
add_compile_definitions(SODIUM_STATIC U_STATIC_IMPLEMENTATION)
add_link_options(-static)

# Test executables run under Wine, through the wrapper that joins the stage's
# Wine session (scripts/wine-session.sh starts it in this folder).
set(ZORVANE_WINE_SESSION ${CMAKE_BINARY_DIR}/wine CACHE PATH "The Wine session the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${ZORVANE_WINE_SESSION})

# ICU's static libraries: the common library needs the (stub) data library
# after it. The program calls nothing of ICU's i18n library, which the Windows
# libraries leave out, so the name stands for the common library here.
macro(zorvane_static_icu)
  find_package(ICU REQUIRED COMPONENTS uc data)
  set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data)
  if(NOT TARGET ICU::i18n)
    add_library(ICU::i18n INTERFACE IMPORTED)
    set_property(TARGET ICU::i18n PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)
  endif()
endmacro()
