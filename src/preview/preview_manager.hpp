#pragma once

// The registry of live thumbnails, one per source window, drawn into the
// Tessal. It is brought in line with each request of the page and emptied
// whenever the Tessal leaves the view in which thumbnails belong.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "platform/guarded.hpp"
#include "platform/thumbnails.hpp"
#include "preview/preview_rect.hpp"

namespace zorvane::preview {

using platform::WindowHandle;

namespace reason_text {
inline constexpr std::string_view kInvalidHandle = "Invalid window handle.";
inline constexpr std::string_view kNoPreview =
    "This protected or incompatible window does not expose a DWM preview.";
inline constexpr std::string_view kPreviewLost = "The live preview became unavailable.";
inline constexpr std::string_view kBusy = "Preview service is busy.";
}  // namespace reason_text

class PreviewManager {
 public:
  using Map = std::unordered_map<WindowHandle, platform::ThumbnailHandle>;

  // Without a thumbnail service no window exposes a preview. The service
  // must outlive the manager.
  explicit PreviewManager(platform::Thumbnails* service = nullptr)
      : service_(std::shared_ptr<void>(), service) {}
  PreviewManager(const PreviewManager&) = delete;
  PreviewManager& operator=(const PreviewManager&) = delete;
  // Unregisters whatever is still registered.
  ~PreviewManager();

  // The managed state is created before the desktop is known; the first
  // preview command attaches the desktop's service, which the manager then
  // keeps alive, so that its last unregistration never outlives the desktop.
  void attach(std::shared_ptr<platform::Thumbnails> service) {
    std::lock_guard lock(service_mutex_);
    service_ = std::move(service);
  }
  std::shared_ptr<platform::Thumbnails> thumbnail_service() const {
    std::lock_guard lock(service_mutex_);
    return service_;
  }
  platform::Guarded<Map>& entries() { return thumbnails; }
  std::size_t size() const { return thumbnails.read()->size(); }

  // Source window to thumbnail.
  platform::Guarded<Map> thumbnails;

 private:
  mutable std::mutex service_mutex_;
  std::shared_ptr<platform::Thumbnails> service_;
};

struct PreviewSyncResult {
  std::string hwnd;  // exactly as it came in the request
  bool live = false;
  std::optional<std::string> reason;
  bool operator==(const PreviewSyncResult&) const = default;
};

// Zero and every text the strict handle rule refuses give none.
std::optional<WindowHandle> preview_source_handle(std::string_view text);

// What "sync_previews" needs of the program around it.
struct SyncContext {
  // The Tessal's own native window; its failure fails the whole command.
  std::function<Result<WindowHandle>()> tessal_window;
  // Its DPI as the desktop reports it (0 on failure).
  std::function<std::uint32_t(WindowHandle)> window_dpi;
  // True while a sync is working; read by the visibility trace.
  std::atomic<bool>& active;
};

// Stale thumbnails first, then each element in order. Per-window problems are
// answered in the array; only the Tessal's window lookup fails the call.
Result<std::vector<PreviewSyncResult>> sync_previews(PreviewManager& manager, const SyncContext& context,
                                                     const std::vector<PreviewRect>& rects);

// Never fails; a poisoned lock leaves everything registered.
void unregister_all_previews(PreviewManager& manager);

// The reply of "sync_previews", keys in field order.
std::string preview_results_to_json(const std::vector<PreviewSyncResult>& results);

}  // namespace zorvane::preview
