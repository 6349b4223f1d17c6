# Builds the manifest with another release host and key, as a publisher's
# build would, and reads them back; a host that is not https is refused.
#   cmake -DSOURCE_DIR=<the clone> -DWORK=<scratch folder> -P release_settings_test.cmake

set(script ${SOURCE_DIR}/src/manifest/embed_manifest.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB permissions ${SOURCE_DIR}/manifest/permissions/*.json)
# A minisign public key file of another key, in base64.
set(other_key "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTIzNDU2Nzg5MEFCQ0RFRgpSV1R2emF1UWVGWTBFZ0FCQWdNRUJRWUhDQWtLQ3d3TkRnOFFFUklURkJVV0Z4Z1pHaHNjSFI0Zgo=")

function(embed repository key result_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK}/manifest_data.cpp -DAPP_CONFIG=${SOURCE_DIR}/manifest/zorvane.json
            -DBUILT_CONFIG=${WORK}/zorvane.built.json -DCAPABILITY=${SOURCE_DIR}/capabilities/main.json
            "-DPERMISSIONS=${permissions}" -DRELEASE_REPOSITORY=${repository} -DRELEASE_PUBKEY=${key} -P ${script}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(embed_errors "${errors}" PARENT_SCOPE)
endfunction()

string(LENGTH "${other_key}" length)
if(NOT length EQUAL 152)
  message(FATAL_ERROR "the other key of the test has ${length} characters")
endif()
embed("https://releases.example.org/someone/zorvane/" "${other_key}" result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the manifest did not build with another host: ${embed_errors}")
endif()
file(READ ${WORK}/zorvane.built.json built)
string(JSON repository GET "${built}" releaseRepository)
string(JSON endpoint GET "${built}" plugins updater endpoints 0)
string(JSON endpoints LENGTH "${built}" plugins updater endpoints)
string(JSON key GET "${built}" plugins updater pubkey)
string(JSON mode GET "${built}" plugins updater windows installMode)
foreach(check
        "repository;https://releases.example.org/someone/zorvane/"
        "endpoint;https://releases.example.org/someone/zorvane/releases/latest/download/latest.json"
        "endpoints;1" "key;${other_key}" "mode;passive")
  list(GET check 0 name)
  list(GET check 1 expected)
  if(NOT "${${name}}" STREQUAL "${expected}")
    message(FATAL_ERROR "${name}: \"${${name}}\", expected \"${expected}\"")
  endif()
endforeach()
# The embedded bytes are the manifest as built.
file(READ ${WORK}/zorvane.built.json built_hex HEX)
string(SUBSTRING "${built_hex}" 0 64 built_start)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," built_start "${built_start}")
file(READ ${WORK}/manifest_data.cpp generated)
string(FIND "${generated}" "${built_start}" at)
if(at LESS 0)
  message(FATAL_ERROR "the generated source does not embed the manifest as built")
endif()

foreach(refused "http://releases.example.org/someone/zorvane/" "https://releases.example.org/no-slash")
  embed("${refused}" "${other_key}" result)
  if(result EQUAL 0)
    message(FATAL_ERROR "the release host ${refused} was accepted")
  endif()
endforeach()
embed("https://releases.example.org/someone/zorvane/" "c2hvcnQ=" result)
if(result EQUAL 0)
  message(FATAL_ERROR "a key that is no minisign key file was accepted")
endif()
message(STATUS "the manifest takes the build's release host and key")
