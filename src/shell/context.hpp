#pragma once

// The shell is built from the application context that the manifest module
// assembles; these names let shell code and backends speak of it directly.

#include <string>
#include <string_view>

#include "manifest/app_context.hpp"

namespace zorvane::shell {

using AppContext = manifest::AppContext;
using Asset = manifest::Asset;
using FindAsset = manifest::FindAsset;
using Icon = manifest::Icon;
using Origin = manifest::Origin;
using OriginKind = manifest::OriginKind;
using WindowConfig = manifest::WindowConfig;

// The scheme and host under which the shell serves the embedded front end.
// A page counts as local only when its address is on exactly this origin.
inline constexpr std::string_view kAppScheme = "zorvane";
inline constexpr std::string_view kAppHost = "localhost";

// "zorvane://localhost/index.html" is local; every other address (another
// scheme, another host, a user-info part, a port) is remote with that address.
Origin origin_of_page(std::string_view page_url);

// The address a window's first page is loaded from ("index.html" ->
// "zorvane://localhost/index.html").
std::string app_url(std::string_view relative_path);

}  // namespace zorvane::shell
