# Writes the manifest data files into a C++ source as byte arrays, so the
# program never reads them at run time.
#   -DOUTPUT=<file.cpp> -DAPP_CONFIG=<json> -DCAPABILITY=<json> -DPERMISSIONS=<json;json;...>
#   -DBUILT_CONFIG=<json> -DRELEASE_REPOSITORY=<https://host/account/repository/> -DRELEASE_PUBKEY=<base64>
# The release host and key of the build replace the manifest's own; the
# manifest as built is written to BUILT_CONFIG and embedded from there.

function(embed_bytes path var_name out_var)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "const unsigned char ${var_name}[] = {${bytes}0x00};\nconstexpr std::size_t ${var_name}_size = ${byte_count};\n" PARENT_SCOPE)
endfunction()

if(NOT RELEASE_REPOSITORY MATCHES "^https://[^/?#]+/([^?#]*/)?$")
  message(FATAL_ERROR "The release repository \"${RELEASE_REPOSITORY}\" is not an https address ending in /.")
endif()
# A minisign public key file (a comment line and the key line) in base64.
if(NOT RELEASE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "The release public key is not base64 text.")
endif()
string(LENGTH "${RELEASE_PUBKEY}" pubkey_length)
if(NOT pubkey_length EQUAL 152)
  message(FATAL_ERROR "The release public key has ${pubkey_length} characters, not the 152 of a minisign key file.")
endif()
# Each of the manifest's own values is replaced where it stands, so the text
# keeps its layout.
file(READ ${APP_CONFIG} manifest)
string(JSON own_repository GET "${manifest}" releaseRepository)
string(JSON own_endpoint GET "${manifest}" plugins updater endpoints 0)
string(JSON own_pubkey GET "${manifest}" plugins updater pubkey)
string(REPLACE "\"${own_endpoint}\"" "\"${RELEASE_REPOSITORY}releases/latest/download/latest.json\""
       manifest "${manifest}")
string(REPLACE "\"${own_repository}\"" "\"${RELEASE_REPOSITORY}\"" manifest "${manifest}")
string(REPLACE "\"${own_pubkey}\"" "\"${RELEASE_PUBKEY}\"" manifest "${manifest}")
file(WRITE ${BUILT_CONFIG}.tmp "${manifest}")
file(COPY_FILE ${BUILT_CONFIG}.tmp ${BUILT_CONFIG} ONLY_IF_DIFFERENT)
file(REMOVE ${BUILT_CONFIG}.tmp)

set(body "")
embed_bytes(${BUILT_CONFIG} kAppConfig code)
string(APPEND body "${code}")
embed_bytes(${CAPABILITY} kMainCapability code)
string(APPEND body "${code}")
set(index 0)
set(list_items "")
foreach(file ${PERMISSIONS})
  embed_bytes(${file} kPermissions${index} code)
  string(APPEND body "${code}")
  string(APPEND list_items "    text(kPermissions${index}, kPermissions${index}_size),\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE ${OUTPUT}.tmp "// Generated from manifest/ and capabilities/ at build time; do not edit.
#include <cstddef>
#include <string_view>

#include \"manifest/generate_context.hpp\"

namespace zorvane::manifest {
namespace {
${body}
std::string_view text(const unsigned char* bytes, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(bytes), size);
}
}  // namespace

const ManifestData& builtin_manifest_data() {
  static const ManifestData data{
    text(kAppConfig, kAppConfig_size),
    {
${list_items}    },
    text(kMainCapability, kMainCapability_size),
  };
  return data;
}

}  // namespace zorvane::manifest
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
