# The Windows Runtime interfaces the Windows build declares itself are held to
# Microsoft's headers in the Windows SDK package that scripts/windows-libs.sh
# restores beside the libraries (scripts/nuget-restore.sh), at the version
# deps/windows-sdk/windows-sdk.csproj pins: a difference fails the build.

file(STRINGS ${PROJECT_SOURCE_DIR}/deps/windows-sdk/windows-sdk.csproj zorvane_sdk_line REGEX "<PackageDownload ")
string(REGEX MATCH "Include=\"([^\"]+)\" Version=\"\\[([^]]+)\\]\"" zorvane_sdk_match "${zorvane_sdk_line}")
if(NOT zorvane_sdk_match)
  message(FATAL_ERROR "deps/windows-sdk/windows-sdk.csproj pins no package version")
endif()
string(TOLOWER "${CMAKE_MATCH_1}" zorvane_sdk_id)
set(ZORVANE_WINDOWS_SDK_CPP "${ZORVANE_WINDOWS_LIBS}/../nuget/${zorvane_sdk_id}/${CMAKE_MATCH_2}"
    CACHE PATH "The restored Windows SDK for C++ package (its winrt headers)")
file(GLOB ZORVANE_WINRT_HEADERS LIST_DIRECTORIES true "${ZORVANE_WINDOWS_SDK_CPP}/c/Include/*/winrt")
if(NOT ZORVANE_WINRT_HEADERS OR NOT EXISTS "${ZORVANE_WINDOWS_SDK_CPP}/.complete")
  message(FATAL_ERROR "No Windows SDK headers in ${ZORVANE_WINDOWS_SDK_CPP}: scripts/windows-libs.sh restores them")
endif()
list(GET ZORVANE_WINRT_HEADERS 0 ZORVANE_WINRT_HEADERS)

# zorvane_check_winrt_abi(<target> <header>): the check runs before <target>
# builds, and again when the header or the check changes.
function(zorvane_check_winrt_abi target header)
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
