#pragma once

// How WebKit paints the page. With no GPU device, WebKit's GPU painting runs
// on Mesa's software rasteriser, which compiles a shader pipeline on the CPU
// for every new effect (blurs, shadows, gradients): the first frame of the
// launcher took seconds there. Skia's CPU painting draws the same frames many
// times cheaper, so without a render node the shell asks for it.

#include <filesystem>

namespace zorvane::shell::gtk {

inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether `dri` (normally /dev/dri) holds a GPU render node.
bool has_render_node(const std::filesystem::path& dri);

// Sets the CPU painting variable when there is no render node, unless the
// user already chose either way. Call before the first web context exists
// and before other threads start. Returns whether CPU painting is asked for.
bool apply_painting_environment(const std::filesystem::path& dri = "/dev/dri");

}  // namespace zorvane::shell::gtk
