/*
 * Keeps one registered thumbnail per source window in step with the rectangles of each request. A
 * sync finds the Tessal's window, holds the map's write guard for the rest of its work, drops
 * entries that are no longer requested, then reuses or registers a thumbnail for each rectangle
 * and updates its placement. Every rectangle gets one answer, in request order, and these become
 * the JSON reply. The destructor and unregister_all_previews empty the same map under the same
 * guard.
 */
#include "preview/preview_manager.hpp"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "windows/window_handle.hpp"

namespace zorvane::preview {

namespace {

// The callers take the entry out of the map first, so a failed unregistration is ignored: nothing
// refers to the handle any more.
void unregister_quietly(const std::shared_ptr<platform::Thumbnails>& thumbnails,
                        platform::ThumbnailHandle thumbnail) {
  if (thumbnails != nullptr) (void)thumbnails->unregister_thumbnail(thumbnail);
}

PreviewSyncResult not_live(const std::string& hwnd, std::string_view reason) {
  return PreviewSyncResult{hwnd, false, std::string(reason)};
}

// The flag stays true exactly while the call works, whichever way it leaves.
class ActiveFlag {
 public:
  explicit ActiveFlag(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
  ~ActiveFlag() { flag_.store(false); }
  ActiveFlag(const ActiveFlag&) = delete;
  ActiveFlag& operator=(const ActiveFlag&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

PreviewManager::~PreviewManager() { unregister_all_previews(*this); }

std::optional<WindowHandle> preview_source_handle(std::string_view text) {
  auto parsed = windows::parse_window_handle(text);
  // The text of no_window parses well but names nothing to preview, so it ends like malformed
  // text.
  if (!parsed || parsed.value() == platform::no_window) return std::nullopt;
  return parsed.value();
}

Result<std::vector<PreviewSyncResult>> sync_previews(PreviewManager& manager, const SyncContext& context,
                                                     const std::vector<PreviewRect>& rects) {
  ActiveFlag active(context.active);
  // Looked up before the map is touched, so a failure here leaves the registered thumbnails as
  // they were.
  auto tessal = context.tessal_window();
  if (!tessal) return std::move(tessal).take_error();

  std::vector<PreviewSyncResult> answers;
  answers.reserve(rects.size());
  auto guard = manager.entries().write();
  if (guard.poisoned()) {
    for (const auto& rect : rects) answers.push_back(not_live(rect.hwnd, reason_text::kBusy));
    return answers;
  }
  const auto thumbnails = manager.thumbnail_service();
  auto& map = *guard;
  const double scale = preview_scale(context.window_dpi(tessal.value()));

  // Zero counts as requested here, so that it never removes an entry.
  std::unordered_set<WindowHandle> requested;
  for (const auto& rect : rects) {
    // Texts that do not parse are left out and so keep no entry alive; they get their own answer
    // in the loop below.
    if (auto parsed = windows::parse_window_handle(rect.hwnd)) requested.insert(parsed.value());
  }
  // Collected first, because erasing an entry inside the loop over the map would invalidate the
  // iterator the loop stands on.
  std::vector<WindowHandle> stale;
  for (const auto& [source, thumbnail] : map) {
    if (!requested.contains(source)) stale.push_back(source);
  }
  for (const auto source : stale) {
    const auto thumbnail = map.at(source);
    map.erase(source);
    unregister_quietly(thumbnails, thumbnail);
  }

  for (const auto& rect : rects) {
    const auto source = preview_source_handle(rect.hwnd);
    if (!source) {
      answers.push_back(not_live(rect.hwnd, reason_text::kInvalidHandle));
      continue;
    }
    platform::ThumbnailHandle thumbnail = 0;
    // A window named twice in one request finds the entry its first rectangle made, so no second
    // thumbnail is registered and the later placement replaces the earlier one.
    if (const auto found = map.find(*source); found != map.end()) {
      thumbnail = found->second;
    } else {
      if (thumbnails == nullptr) {
        answers.push_back(not_live(rect.hwnd, reason_text::kNoPreview));
        continue;
      }
      auto registered = thumbnails->register_thumbnail(tessal.value(), *source);
      if (!registered) {
        answers.push_back(not_live(rect.hwnd, reason_text::kNoPreview));
        continue;
      }
      thumbnail = registered.value();
      map[*source] = thumbnail;
    }
    const DestinationRect place = destination_rect(rect, scale);
    platform::ThumbnailProperties properties;
    properties.destination = platform::Rect{place.left, place.top, place.right, place.bottom};
    properties.opacity = rect.opacity;
    properties.visible = true;
    properties.source_client_area_only = false;
    // A failed update also drops the entry, so that the next request for this window registers a
    // new thumbnail instead of reusing a lost one.
    if (!thumbnails->update_thumbnail(thumbnail, properties)) {
      map.erase(*source);
      unregister_quietly(thumbnails, thumbnail);
      answers.push_back(not_live(rect.hwnd, reason_text::kPreviewLost));
      continue;
    }
    answers.push_back(PreviewSyncResult{rect.hwnd, true, std::nullopt});
  }
  return answers;
}

void unregister_all_previews(PreviewManager& manager) {
  auto guard = manager.entries().write();
  if (guard.poisoned()) return;
  PreviewManager::Map taken;
  // Swapping empties the shared map in one step, before the first handle is given back.
  taken.swap(*guard);
  const auto thumbnails = manager.thumbnail_service();
  for (const auto& [source, thumbnail] : taken) unregister_quietly(thumbnails, thumbnail);
}

std::string preview_results_to_json(const std::vector<PreviewSyncResult>& results) {
  // Created as an array explicitly: a default value would be null, and no results must give [].
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& r : results) {
    nlohmann::ordered_json o;
    o["hwnd"] = r.hwnd;
    o["live"] = r.live;
    // The key is written even without a reason, as null, so each element has the same three keys.
    o["reason"] = r.reason ? nlohmann::ordered_json(*r.reason) : nlohmann::ordered_json(nullptr);
    array.push_back(std::move(o));
  }
  return array.dump();
}

}  // namespace zorvane::preview
