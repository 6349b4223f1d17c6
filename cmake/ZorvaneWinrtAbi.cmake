# The Windows Runtime interfaces the Windows build declares itself are held to
# Microsoft's headers in the Windows SDK package (deps/windows-sdk/, restored by
# scripts/nuget-restore.sh): a difference fails the build. A build given no
# package (a machine without dotnet) compiles the declarations unchecked.

set(ZORVANE_WINDOWS_SDK_CPP "" CACHE PATH "The restored Windows SDK for C++ package (its winrt headers); empty skips the check")
set(ZORVANE_WINRT_HEADERS "")
if(ZORVANE_WINDOWS_SDK_CPP)
  file(GLOB ZORVANE_WINRT_HEADERS LIST_DIRECTORIES true "${ZORVANE_WINDOWS_SDK_CPP}/c/Include/*/winrt")
  if(NOT ZORVANE_WINRT_HEADERS)
    message(FATAL_ERROR "ZORVANE_WINDOWS_SDK_CPP holds no c/Include/*/winrt: ${ZORVANE_WINDOWS_SDK_CPP}")
  endif()
  list(GET ZORVANE_WINRT_HEADERS 0 ZORVANE_WINRT_HEADERS)
else()
  message(STATUS "No Windows SDK package given: the Windows Runtime declarations are not checked")
endif()

# zorvane_check_winrt_abi(<target> <header>): the check runs before <target>
# builds, and again when the header or the check changes.
function(zorvane_check_winrt_abi target header)
  if(NOT ZORVANE_WINRT_HEADERS)
    return()
  endif()
  get_filename_component(stamp ${header} NAME_WE)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${stamp}.checked)
  set(check ${PROJECT_SOURCE_DIR}/scripts/check-winrt-abi.sh)
  add_custom_command(OUTPUT ${stamp}
                     COMMAND bash ${check} ${header} ${ZORVANE_WINRT_HEADERS}
                     COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                     DEPENDS ${header} ${check} ${PROJECT_SOURCE_DIR}/deps/windows-sdk/windows-sdk.csproj
                     COMMENT "Checking ${header} against the Windows SDK's headers" VERBATIM)
  add_custom_target(${target}_winrt_abi DEPENDS ${stamp})
  add_dependencies(${target} ${target}_winrt_abi)
endfunction()
