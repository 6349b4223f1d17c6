# Writes the manifest data files into a C++ source as byte arrays, so the
# program never reads them at run time.
#   -DOUTPUT=<file.cpp> -DAPP_CONFIG=<json> -DCAPABILITY=<json> -DPERMISSIONS=<json;json;...>

function(embed_bytes path var_name out_var)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "const unsigned char ${var_name}[] = {${bytes}0x00};\nconstexpr std::size_t ${var_name}_size = ${byte_count};\n" PARENT_SCOPE)
endfunction()

set(body "")
embed_bytes(${APP_CONFIG} kAppConfig code)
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
