// Figures for the PC controls: each audio command over the simulated endpoint
// (a worker thread and the full step sequence per call), and the lock-screen
// pipeline's decode, scale and encode for a 4000 by 3000 JPEG, a 36-megapixel
// one, a 3840 by 2160 PNG and a 6000 by 6000 one, with the peak of heap bytes
// in use during one whole pass; and how
// long the picture commands hold the main loop for a PNG bomb, a BMP claiming
// more than it holds, and the largest JPEG accepted.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

#include "platform/sim/simulated_desktop.hpp"
#include "platform/testing/manual_clock.hpp"
#include "platform/unicode_units.hpp"
#include "system/lock_screen_image.hpp"
#include "system/master_audio.hpp"
#include "system/picture.hpp"
#include "system/picture_fixture.hpp"
#include "system/wallpaper_image.hpp"
#include "windows/utf16_text.hpp"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_allocation(void* block) {
  if (block == nullptr) return;
  const std::size_t size = malloc_usable_size(block);
  const std::size_t live = g_live.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_release(void* block) {
  if (block != nullptr) g_live.fetch_sub(malloc_usable_size(block));
}

void reset_peak() { g_peak.store(g_live.load()); }
double peak_mib_above(std::size_t base) {
  return static_cast<double>(g_peak.load() - base) / (1024.0 * 1024.0);
}

}  // namespace

// The C allocator itself is counted, so the decoders' own buffers (libjpeg's
// and libpng's, which never pass through operator new) are in the peak.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  note_allocation(block);
  return block;
}
void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  note_allocation(block);
  return block;
}
void* realloc(void* block, std::size_t size) {
  note_release(block);
  void* moved = __libc_realloc(block, size);
  note_allocation(moved != nullptr ? moved : (size == 0 ? nullptr : block));
  return moved;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  note_allocation(block);
  return block;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void free(void* block) {
  note_release(block);
  __libc_free(block);
}
}

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace zorvane::system {
namespace {

void BM_GetSystemAudio(benchmark::State& state) {
  platform::sim::SimulatedDesktop desktop(platform::sim::Scenario{});
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_audio_read(desktop));
    desktop.clear_calls();
  }
}
BENCHMARK(BM_GetSystemAudio);

void BM_SetSystemVolume(benchmark::State& state) {
  platform::sim::SimulatedDesktop desktop(platform::sim::Scenario{});
  std::uint8_t level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set_system_volume(desktop, level));
    level = static_cast<std::uint8_t>((level + 7) % 101);
    desktop.clear_calls();
  }
}
BENCHMARK(BM_SetSystemVolume);

void BM_SetSystemMuted(benchmark::State& state) {
  platform::sim::SimulatedDesktop desktop(platform::sim::Scenario{});
  bool muted = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(set_system_muted(desktop, muted = !muted));
    desktop.clear_calls();
  }
}
BENCHMARK(BM_SetSystemMuted);

// A smooth picture with some detail, as a photo would have.
Picture photo_like(std::uint32_t width, std::uint32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 3;
  picture.narrow.resize(picture.sample_count());
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* p = &picture.narrow[(std::size_t{y} * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
    }
  return picture;
}

// The same with sensor noise, which a camera's file keeps: its JPEG is as
// large as a real photo's (about 12 MiB at 36 megapixels), not a few MiB.
Picture noisy_photo(std::uint32_t width, std::uint32_t height) {
  Picture picture = photo_like(width, height);
  std::uint32_t seed = 12345;
  for (auto& sample : picture.narrow) {
    seed = seed * 1664525u + 1013904223u;
    const int noisy = sample + static_cast<int>((seed >> 24) % 25) - 12;
    sample = static_cast<std::uint8_t>(std::clamp(noisy, 0, 255));
  }
  return picture;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The pipeline as the lock-screen command runs it: the crop decoded row by row
// (a JPEG at a reduced size), then the staged JPEG encoded; the peak counts
// every heap byte above what was in use before, the file's bytes aside.
void run_pipeline(benchmark::State& state, const std::string& file, ImageFormat format) {
  double crop_ms = 0, encode_ms = 0, peak = 0;
  for (auto _ : state) {
    const std::size_t base = g_live.load();
    reset_peak();
    auto start = std::chrono::steady_clock::now();
    auto cropped = decode_lock_screen_crop(file, format);
    if (!cropped) {
      state.SkipWithError(cropped.error().c_str());
      return;
    }
    const auto rgb = to_rgb8(cropped.value());
    crop_ms += ms_since(start);
    start = std::chrono::steady_clock::now();
    auto jpeg = encode_jpeg(rgb, cropped->width, cropped->height, kLockScreenJpegQuality);
    encode_ms += ms_since(start);
    benchmark::DoNotOptimize(jpeg);
    peak = std::max(peak, peak_mib_above(base));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["decode_and_scale_ms"] = crop_ms / n;
  state.counters["encode_ms"] = encode_ms / n;
  state.counters["peak_MiB"] = peak;
  state.counters["file_MiB"] = static_cast<double>(file.size()) / (1024.0 * 1024.0);
}

// A 36-megapixel camera photo (7360 by 4912).
const std::string& jpeg_36mp() {
  static const std::string jpeg = [] {
    const Picture source = noisy_photo(7360, 4912);
    return encode_jpeg(source.narrow, 7360, 4912, 92).value();
  }();
  return jpeg;
}

void BM_LockScreenPipelineJpeg36MP(benchmark::State& state) {
  run_pipeline(state, jpeg_36mp(), ImageFormat::jpeg);
}
BENCHMARK(BM_LockScreenPipelineJpeg36MP)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LockScreenPipelinePng6000x6000(benchmark::State& state) {
  static const std::string png = testing::encode_png(noisy_photo(6000, 6000));
  run_pipeline(state, png, ImageFormat::png);
}
BENCHMARK(BM_LockScreenPipelinePng6000x6000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LockScreenPipelineJpeg4000x3000(benchmark::State& state) {
  const Picture source = photo_like(4000, 3000);
  const std::string jpeg = encode_jpeg(source.narrow, 4000, 3000, 90).value();
  run_pipeline(state, jpeg, ImageFormat::jpeg);
}
BENCHMARK(BM_LockScreenPipelineJpeg4000x3000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LockScreenPipelinePng3840x2160(benchmark::State& state) {
  const std::string png = testing::encode_png(photo_like(3840, 2160));
  run_pipeline(state, png, ImageFormat::png);
}
BENCHMARK(BM_LockScreenPipelinePng3840x2160)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LockScreenPipelinePng1x10000(benchmark::State& state) {
  const std::string png = testing::encode_png(photo_like(1, 10000));
  run_pipeline(state, png, ImageFormat::png);
}
BENCHMARK(BM_LockScreenPipelinePng1x10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LockScreenPipelinePng10000x1(benchmark::State& state) {
  const std::string png = testing::encode_png(photo_like(10000, 1));
  run_pipeline(state, png, ImageFormat::png);
}
BENCHMARK(BM_LockScreenPipelinePng10000x1)->Unit(benchmark::kMillisecond)->Iterations(5);

// A desktop with the picture at C:\Users\Ada\Pictures\<name> and what the
// lock-screen command needs around it.
platform::sim::Scenario picture_scenario(const std::u16string& name, std::string content) {
  platform::sim::Scenario scenario;
  scenario.known_folders = {{platform::KnownFolder::local_app_data, u"C:\\Users\\Ada\\AppData\\Local"},
                            {platform::KnownFolder::windows, u"C:\\Windows"},
                            {platform::KnownFolder::system, u"C:\\Windows\\System32"}};
  platform::sim::SimFile picture;
  picture.path = u"C:\\Users\\Ada\\Pictures\\" + name;
  picture.content = std::move(content);
  scenario.files.push_back(picture);
  platform::sim::SimFile reg;
  reg.path = u"C:\\Windows\\System32\\reg.exe";
  scenario.files.push_back(reg);
  return scenario;
}

// The whole command as it holds the main loop: check, stage, probe, worker.
void BM_SetLockScreenWallpaperCommand(benchmark::State& state) {
  const Picture source = photo_like(4000, 3000);
  platform::sim::SimulatedDesktop desktop(
      picture_scenario(u"Big.jpg", encode_jpeg(source.narrow, 4000, 3000, 90).value()));
  platform::testing::ManualClock clock;
  std::uint64_t tick = 134'000'000'000'000'000ull;
  for (auto _ : state) {
    clock.set_file_time(tick += 100);
    LockScreenServices services{desktop, desktop, desktop, desktop, clock};
    auto reply = apply_lock_screen_image(services, "C:\\Users\\Ada\\Pictures\\Big.jpg");
    if (!reply) state.SkipWithError(reply.error().c_str());
    desktop.clear_calls();
  }
}
BENCHMARK(BM_SetLockScreenWallpaperCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole command for the 36-megapixel photo: the time it holds the calling
// (main) thread, and the peak of heap bytes above rest, the file's copies included.
void BM_SetLockScreenWallpaperCommandJpeg36MP(benchmark::State& state) {
  platform::sim::SimulatedDesktop desktop(picture_scenario(u"Photo.jpg", jpeg_36mp()));
  platform::testing::ManualClock clock;
  std::uint64_t tick = 134'000'000'000'000'000ull;
  double peak = 0;
  for (auto _ : state) {
    clock.set_file_time(tick += 100);
    LockScreenServices services{desktop, desktop, desktop, desktop, clock};
    const std::size_t base = g_live.load();
    reset_peak();
    auto reply = apply_lock_screen_image(services, "C:\\Users\\Ada\\Pictures\\Photo.jpg");
    peak = std::max(peak, peak_mib_above(base));
    if (!reply) state.SkipWithError(reply.error().c_str());
    desktop.clear_calls();
  }
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_SetLockScreenWallpaperCommandJpeg36MP)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 16000 by 11000 RGB PNG of one colour: about half a megabyte that decodes
// to 504 MiB.
std::string png_bomb() {
  Picture row;
  row.width = 16000;
  row.height = 1;
  row.channels = 3;
  row.narrow.assign(row.sample_count(), 0);
  return testing::encode_png(row, 11000);
}

// A 1078-byte BMP (headers and a 256-colour palette, no pixels) claiming 8000
// by 8000 pixels.
std::string bmp_claim() {
  std::string bytes(1078, '\0');
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, 1078);
  put(10, 1078);
  put(14, 40);
  put(18, 8000);
  put(22, 8000);
  put(26, 1 | (8u << 16));  // one plane, 8 bits a pixel
  return bytes;
}

// How long each picture command holds the main loop for pictures that claim
// more than they hold, and for a 10000 by 10000 JPEG, the largest accepted.
void run_hostile_picture(benchmark::State& state, const std::u16string& name, const std::string& content) {
  state.counters["file_KiB"] = static_cast<double>(content.size()) / 1024.0;
  platform::sim::SimulatedDesktop desktop(picture_scenario(name, content));
  platform::testing::ManualClock clock;
  std::uint64_t tick = 134'000'000'000'000'000ull;
  const std::string path = "C:\\Users\\Ada\\Pictures\\" + platform::utf8_from_units(name);
  double lock_ms = 0, desktop_ms = 0, peak = 0;
  std::string answer;
  for (auto _ : state) {
    clock.set_file_time(tick += 100);
    LockScreenServices services{desktop, desktop, desktop, desktop, clock};
    const std::size_t base = g_live.load();
    reset_peak();
    auto start = std::chrono::steady_clock::now();
    auto reply = apply_lock_screen_image(services, path);
    lock_ms = std::max(lock_ms, ms_since(start));
    peak = std::max(peak, peak_mib_above(base));
    answer = reply ? "accepted" : reply.error();
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(set_desktop_wallpaper(desktop, desktop, path));
    desktop_ms = std::max(desktop_ms, ms_since(start));
    desktop.clear_calls();
  }
  state.counters["lock_screen_ms"] = lock_ms;
  state.counters["desktop_ms"] = desktop_ms;
  state.counters["lock_screen_peak_MiB"] = peak;
  state.SetLabel(answer);
}

void BM_HostilePicturePngBomb(benchmark::State& state) {
  static const std::string png = png_bomb();
  run_hostile_picture(state, u"bomb.png", png);
}
BENCHMARK(BM_HostilePicturePngBomb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HostilePictureBmpClaim(benchmark::State& state) {
  run_hostile_picture(state, u"claim.bmp", bmp_claim());
}
BENCHMARK(BM_HostilePictureBmpClaim)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LargestPictureJpeg10000x10000(benchmark::State& state) {
  static const std::string jpeg = [] {
    const Picture source = photo_like(10000, 10000);
    return encode_jpeg(source.narrow, 10000, 10000, 90).value();
  }();
  run_hostile_picture(state, u"large.jpg", jpeg);
}
BENCHMARK(BM_LargestPictureJpeg10000x10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace zorvane::system
