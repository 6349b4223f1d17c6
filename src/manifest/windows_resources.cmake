# Writes the executable's Windows resources from the bundle settings of the
# application configuration: a resource script with the icon group and the
# version record, and the application manifest it names.
#   -DAPP_CONFIG=<zorvane.json> -DSOURCE_DIR=<the clone> -DRC=<out.rc> -DMANIFEST=<out.manifest>

file(READ ${APP_CONFIG} config)
string(JSON version GET "${config}" version)
string(JSON resources GET "${config}" bundle windowsResources)
foreach(field fileVersion companyName fileDescription productName productVersion iconGroup)
  string(JSON ${field} GET "${resources}" ${field})
endforeach()

# The icon resource is the bundle's one .ico file.
string(JSON icon_count LENGTH "${config}" bundle icon)
math(EXPR last "${icon_count} - 1")
set(icon_file "")
foreach(index RANGE ${last})
  string(JSON icon GET "${config}" bundle icon ${index})
  if(icon MATCHES "\\.ico$")
    set(icon_file ${SOURCE_DIR}/${icon})
  endif()
endforeach()
if(NOT icon_file)
  message(FATAL_ERROR "the bundle settings list no .ico file")
endif()

# "0.4.2" and "0.4.2.0" as the four numbers of a fixed version.
function(fixed_version text out)
  string(REPLACE "." ";" parts "${text}")
  list(LENGTH parts count)
  if(count LESS 1 OR count GREATER 4 OR NOT text MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "\"${text}\" is not a version of up to four numbers")
  endif()
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  string(REPLACE ";" "," fixed "${parts}")
  set(${out} ${fixed} PARENT_SCOPE)
endfunction()
fixed_version(${fileVersion} file_fixed)
fixed_version(${productVersion} product_fixed)

# A resource script's strings double their quotes.
foreach(field version companyName fileDescription productName productVersion)
  string(REPLACE "\"" "\"\"" ${field} "${${field}}")
endforeach()

file(WRITE ${MANIFEST}.tmp [=[
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency>
    <dependentAssembly>
      <assemblyIdentity
        type="win32"
        name="Microsoft.Windows.Common-Controls"
        version="6.0.0.0"
        processorArchitecture="*"
        publicKeyToken="6595b64144ccf1df"
        language="*"
      />
    </dependentAssembly>
  </dependency>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
</assembly>
]=])

file(WRITE ${RC}.tmp "// Generated from manifest/zorvane.json at build time; do not edit.
#include <winresrc.h>

${iconGroup} ICON \"${icon_file}\"

1 RT_MANIFEST \"${MANIFEST}\"

VS_VERSION_INFO VERSIONINFO
  FILEVERSION ${file_fixed}
  PRODUCTVERSION ${product_fixed}
  FILEFLAGSMASK 0x3fL
  FILEFLAGS 0x0L
  FILEOS VOS_NT_WINDOWS32
  FILETYPE VFT_APP
  FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904b0\"
    BEGIN
      VALUE \"CompanyName\", \"${companyName}\"
      VALUE \"FileDescription\", \"${fileDescription}\"
      VALUE \"FileVersion\", \"${version}\"
      VALUE \"ProductName\", \"${productName}\"
      VALUE \"ProductVersion\", \"${productVersion}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
# Unchanged outputs keep their times, so nothing that uses them builds again.
file(COPY_FILE ${MANIFEST}.tmp ${MANIFEST} ONLY_IF_DIFFERENT)
file(COPY_FILE ${RC}.tmp ${RC} ONLY_IF_DIFFERENT)
file(REMOVE ${MANIFEST}.tmp ${RC}.tmp)
