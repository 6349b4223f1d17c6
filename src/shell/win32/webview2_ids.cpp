// The ids of the SDK's interfaces, defined once from its own header (the
// package's WebView2Guid.lib is a library of MSVC's).
#include <initguid.h>
// After initguid.h, which makes its declarations definitions.
#include <WebView2.h>
