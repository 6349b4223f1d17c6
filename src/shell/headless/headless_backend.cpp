/*
 * Plays a desktop shell in memory. The program's calls change window and tray records and are
 * logged, while the test side raises page calls, closes, moves and tray choices that go to the
 * host given to start. Posted tasks wait in a queue that run, run_pending or run_until works off
 * on the calling thread. One mutex guards the queue, end flag and exit code, the other the
 * windows, replies and logs; neither is held while a task or the host runs, since both may call
 * back in. start comes first, because page calls, closes and reloads go straight to the host.
 */
#include "shell/headless/headless_backend.hpp"

#include <utility>

#include "json/json_value.hpp"

namespace zorvane::shell::headless {
namespace {

std::string size_text(PhysicalSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}
std::string position_text(PhysicalPosition p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
// Builds the key that fail_operation stores and check_failure looks up, such as "main/show" or
// "tray/create_icon".
std::string failure_key(std::string_view label, std::string_view operation) {
  return std::string(label) + "/" + std::string(operation);
}

}  // namespace

// A window that exists only as its state. Setters go through change and getters through query, so
// both are logged and both can be made to fail. It keeps a reference to the backend that owns it.
class HeadlessBackend::Window final : public NativeWindow {
 public:
  Window(HeadlessBackend& owner, HeadlessWindowState state) : owner_(owner), state_(std::move(state)) {}

  HeadlessWindowState& state() { return state_; }

  Status show() override {
    return change("show", {}, [&] { state_.visible = true; });
  }
  Status unminimize() override {
    return change("unminimize", {}, [&] { state_.minimized = false; });
  }
  Status minimize() override {
    // Minimizing also takes the focus away; unminimize does not give it back, so that needs a
    // set_focus of its own.
    return change("minimize", {}, [&] {
      state_.minimized = true;
      state_.focused = false;
    });
  }
  Status set_size(PhysicalSize size) override {
    return change("set_size", size_text(size), [&] { state_.size = size; });
  }
  Status set_position(PhysicalPosition position) override {
    // Compared before the change overwrites the old position. Setting the position a window
    // already has is logged but not reported as a move, and neither is a move that was made to
    // fail.
    const bool moved = position != state_.position;
    Status status = change("set_position", position_text(position), [&] { state_.position = position; });
    // Like a real window system, the program's own moves are reported too.
    if (status && moved) owner_.moved(state_.config.label, position);
    return status;
  }
  Status set_focus() override {
    return change("set_focus", {}, [&] { state_.focused = true; });
  }
  Status start_dragging() override {
    return change("start_dragging", {}, [] {});
  }
  Status internal_toggle_maximize() override {
    return change("internal_toggle_maximize", {}, [&] { state_.maximized = !state_.maximized; });
  }

  Result<bool> is_visible() override { return query("is_visible", state_.visible); }
  Result<bool> is_minimized() override { return query("is_minimized", state_.minimized); }
  Result<bool> is_focused() override { return query("is_focused", state_.focused); }
  Result<double> scale_factor() override { return query("scale_factor", state_.scale_factor); }
  Result<NativeHandle> native_handle() override { return query("native_handle", state_.native_handle); }

 private:
  // Logs the attempt first and applies the change only if no failure is set for it, so a failed
  // operation leaves the state as it was.
  template <typename F>
  Status change(std::string_view operation, std::string argument, F&& apply) {
    Status status = owner_.check_failure(state_.config.label, operation, std::move(argument));
    if (status) apply();
    return status;
  }
  // The value is read when the caller passes it in; a scripted failure discards it and returns the
  // error instead.
  template <typename T>
  Result<T> query(std::string_view operation, T value) {
    Status status = owner_.check_failure(state_.config.label, operation, {});
    if (!status) return std::move(status).take_error();
    return value;
  }

  HeadlessBackend& owner_;
  HeadlessWindowState state_;
};

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}
HeadlessBackend::HeadlessBackend(Options options) : options_(std::move(options)) {}
HeadlessBackend::~HeadlessBackend() = default;

Status HeadlessBackend::start(BackendHost& host) {
  host_ = &host;
  // The thread that calls start counts as the main thread from here on, whichever thread built the
  // backend.
  main_thread_ = std::this_thread::get_id();
  return {};
}

Result<NativeWindow*> HeadlessBackend::create_window(const WindowConfig& config, const AppContext&) {
  // A skipped window is a success that holds a null pointer, not an error, so callers have to tell
  // the two apart.
  for (const std::string& label : options_.windows_not_created)
    if (label == config.label) return static_cast<NativeWindow*>(nullptr);
  HeadlessWindowState state;
  state.config = config;
  state.visible = config.visible;
  state.size =
      PhysicalSize{static_cast<std::uint32_t>(config.width), static_cast<std::uint32_t>(config.height)};
  // Handles begin at 0x10010 and grow by 0x10, so the second window gets 0x10020. They differ
  // between windows and from the default of 0.
  state.native_handle = next_handle_;
  next_handle_ += 0x10;
  auto window = std::make_unique<Window>(*this, std::move(state));
  // Taken before the window moves into the map. The object stays at its address on the heap, so
  // the pointer holds until destroy_window or a new window with the same label removes it.
  NativeWindow* pointer = window.get();
  std::lock_guard lock(record_mutex_);
  windows_[config.label] = std::move(window);
  return pointer;
}

NativeWindow* HeadlessBackend::find_window(std::string_view label) {
  std::lock_guard lock(record_mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Runs the start-up work on the calling thread, then either works off what is queued and returns,
// or blocks in the loop until quit.
int HeadlessBackend::run(std::function<void()> on_started) {
  if (on_started) on_started();
  if (options_.return_after_start) {
    run_pending();
    std::lock_guard lock(queue_mutex_);
    // Without a quit during start-up this is -1, which tells the test that the loop has not ended;
    // otherwise it is the code given to quit.
    return exit_code_.value_or(kSteppedExitCode);
  }
  std::function<void()> task;
  while (take_task(task)) task();
  std::lock_guard lock(queue_mutex_);
  return exit_code_.value_or(0);
}

bool HeadlessBackend::take_task(std::function<void()>& task) {
  std::unique_lock lock(queue_mutex_);
  // Sleeps until there is a task or the loop has ended. The end is checked first, so no further
  // task is handed out after quit.
  queue_changed_.wait(lock, [&] { return loop_ended_ || !queue_.empty(); });
  if (loop_ended_) return false;
  task = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void HeadlessBackend::quit(int exit_code) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_mutex_);
    // The first exit code stands: quit(3) followed by quit(0) leaves 3.
    if (!exit_code_) exit_code_ = exit_code;
    loop_ended_ = true;
    dropped.swap(queue_);
  }
  queue_changed_.notify_all();
  // Dropped outside the lock: a task's captures may post again.
}

// May be called from other threads. After quit the task is refused and false returned, so a caller
// cannot count on it running.
bool HeadlessBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(queue_mutex_);
    if (loop_ended_) return false;
    queue_.push_back(std::move(task));
  }
  // Wakes a loop blocked in take_task as well as a run_until in its short wait.
  queue_changed_.notify_all();
  return true;
}

bool HeadlessBackend::post_after(std::chrono::milliseconds, std::function<void()> task) {
  return post(std::move(task));
}

void HeadlessBackend::release_memory() {
  std::lock_guard lock(record_mutex_);
  ++memory_releases_;
}

int HeadlessBackend::memory_releases() const {
  std::lock_guard lock(record_mutex_);
  return memory_releases_;
}

bool HeadlessBackend::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

void HeadlessBackend::call_page_callback(std::string_view label, std::uint64_t callback_id,
                                         const nlohmann::json& argument) {
  std::lock_guard lock(record_mutex_);
  page_callbacks_.push_back(PageCallbackCall{std::string(label), callback_id, argument});
}

// Answers before it returns: the request is logged, the next scripted answer taken, and done
// called on the same thread. The lock is released by then, so done may use the backend again, for
// instance to open a second dialog.
void HeadlessBackend::show_file_dialog(std::string_view label, FileDialogKind kind, FileDialogOptions options,
                                       FileDialogDone done) {
  Result<nlohmann::json> answer = nlohmann::json(nullptr);
  {
    std::lock_guard lock(record_mutex_);
    dialog_requests_.push_back(FileDialogRequest{std::string(label), kind, std::move(options)});
    if (!dialog_answers_.empty()) {
      answer = std::move(dialog_answers_.front());
      dialog_answers_.pop_front();
    }
  }
  done(std::move(answer));
}

std::uint64_t HeadlessBackend::invoke(std::string_view label, std::string_view command, Payload payload,
                                      std::string_view page_url) {
  return submit(label, command, std::move(payload), {}, page_url);
}

std::uint64_t HeadlessBackend::invoke_text(std::string_view label, std::string_view command,
                                           std::string_view args_json, std::string_view page_url) {
  std::vector<std::string> repeated;
  auto args = json::parse_json_value(args_json, repeated);
  // Unreadable text never reaches the host. The call still gets a number from the common sequence
  // and one failed reply at once, so reply and reply_count work on it as usual.
  if (!args) {
    std::lock_guard lock(record_mutex_);
    const std::uint64_t call = next_call_++;
    replies_[call].push_back(Reply{false, std::string(kUnreadableCallText)});
    return call;
  }
  return submit(label, command, std::move(args).value(), std::move(repeated), page_url);
}

// Hands the page call to the host and returns its number. The number is drawn before the host is
// called, because the host may answer within handle_invocation.
std::uint64_t HeadlessBackend::submit(std::string_view label, std::string_view command, Payload payload,
                                      std::vector<std::string> repeated_keys, std::string_view page_url) {
  std::uint64_t call = 0;
  {
    std::lock_guard lock(record_mutex_);
    call = next_call_++;
    replies_[call];
  }
  InvocationRequest request;
  request.command = std::string(command);
  request.payload = std::move(payload);
  request.repeated_keys = std::move(repeated_keys);
  request.window_label = std::string(label);
  request.page_url = std::string(page_url);
  // Replies are appended rather than replaced, so a second answer to the same call shows up in
  // reply_count. The closure takes the lock itself and may run on another thread; it holds a plain
  // pointer to this backend, which must still exist then.
  request.reply = [this, call](Reply reply) {
    std::lock_guard lock(record_mutex_);
    replies_[call].push_back(std::move(reply));
  };
  host_->handle_invocation(std::move(request));
  return call;
}

std::optional<Reply> HeadlessBackend::reply(std::uint64_t call) const {
  std::lock_guard lock(record_mutex_);
  const auto it = replies_.find(call);
  // An unknown number and a call still waiting for its answer both give nullopt. Of several
  // replies the first one counts.
  if (it == replies_.end() || it->second.empty()) return std::nullopt;
  return it->second.front();
}

int HeadlessBackend::reply_count(std::uint64_t call) const {
  std::lock_guard lock(record_mutex_);
  const auto it = replies_.find(call);
  return it == replies_.end() ? 0 : static_cast<int>(it->second.size());
}

// Takes one task at a time and runs it without the lock, so a task may post more. Those run in the
// same call and are counted too: one task that posts two others gives 3.
std::size_t HeadlessBackend::run_pending() {
  std::size_t ran = 0;
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
    ++ran;
  }
}

bool HeadlessBackend::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Tasks run before done() is asked, and done() is asked before the clock is read, so even a
    // timeout of zero gets one full pass. A running task is not interrupted at the deadline.
    run_pending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // done() may turn true without a new task (a worker finishing), so
    // look again every millisecond.
    std::unique_lock lock(queue_mutex_);
    queue_changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !queue_.empty(); });
  }
}

// Returns a copy, as the other log readers do, so the test can go through it while new entries are
// recorded.
std::vector<PageCallbackCall> HeadlessBackend::page_callbacks() const {
  std::lock_guard lock(record_mutex_);
  return page_callbacks_;
}

void HeadlessBackend::clear_page_callbacks() {
  std::lock_guard lock(record_mutex_);
  page_callbacks_.clear();
}

std::vector<WindowOperation> HeadlessBackend::window_operations() const {
  std::lock_guard lock(record_mutex_);
  return operations_;
}

void HeadlessBackend::clear_window_operations() {
  std::lock_guard lock(record_mutex_);
  operations_.clear();
}

void HeadlessBackend::fail_operation(std::string_view label, std::string_view operation,
                                     std::string message) {
  std::lock_guard lock(record_mutex_);
  // A second failure for the same window and operation replaces the first message.
  failures_[failure_key(label, operation)] = std::move(message);
}

void HeadlessBackend::clear_failures() {
  std::lock_guard lock(record_mutex_);
  failures_.clear();
}

// Logs the operation whether or not it fails, and using a failure does not remove it. It takes
// record_mutex_, which is not recursive, so callers must not hold that lock.
Status HeadlessBackend::check_failure(std::string_view label, std::string_view operation,
                                      std::string argument) {
  std::lock_guard lock(record_mutex_);
  const auto it = failures_.find(failure_key(label, operation));
  const bool ok = it == failures_.end();
  operations_.push_back(WindowOperation{std::string(label), std::string(operation), std::move(argument), ok});
  if (ok) return {};
  return make_error(it->second);
}

Result<TrayMenuItem> HeadlessBackend::create_tray_item(TrayMenuItem item) {
  // The check locks and unlocks by itself; the lock for the record is taken only afterwards. A
  // failed creation is logged but adds nothing to the tray.
  if (auto failed = check_failure(kTrayLabel, "create_item", item.id); !failed)
    return std::move(failed).take_error();
  std::lock_guard lock(record_mutex_);
  tray_.items.push_back(item);
  return item;
}

Result<TrayMenu> HeadlessBackend::create_tray_menu(std::vector<TrayMenuItem> items) {
  if (auto failed = check_failure(kTrayLabel, "create_menu", {}); !failed)
    return std::move(failed).take_error();
  TrayMenu menu{std::move(items)};
  std::lock_guard lock(record_mutex_);
  // The tray keeps its own copy and the caller gets the other. A later menu replaces this one,
  // while the list of created items keeps growing.
  tray_.menu = menu;
  return menu;
}

Status HeadlessBackend::create_tray_icon(const TrayIconSpec& spec, const AppContext& /*context*/) {
  if (auto failed = check_failure(kTrayLabel, "create_icon", {}); !failed) return failed;
  std::lock_guard lock(record_mutex_);
  tray_.icon = spec;
  return {};
}

HeadlessTray HeadlessBackend::tray() const {
  std::lock_guard lock(record_mutex_);
  return tray_;
}

// Returns false without an icon and also after quit, when post refuses the task. Otherwise the
// event waits in the queue, and neither menu_shown nor the host sees it until the loop is stepped.
bool HeadlessBackend::deliver_tray_icon_event(TrayIconEvent event) {
  {
    std::lock_guard lock(record_mutex_);
    if (!tray_.icon) return false;
  }
  return post([this, event] {
    {
      // A tray host opens the menu on a release of the right button (and of
      // the left one when the icon asks for that).
      std::lock_guard lock(record_mutex_);
      // Releasing the left button with menu_on_left_click off leaves the count alone, yet the host
      // still gets the event. The icon can be read here because it was present at delivery and is
      // never reset.
      const bool release = event.kind == TrayIconEventKind::click && event.state == TrayButtonState::released;
      if (release && (event.button == TrayMouseButton::right ||
                      (event.button == TrayMouseButton::left && tray_.icon->menu_on_left_click)))
        ++tray_.menu_shown;
    }
    if (host_ != nullptr) host_->tray_icon_event(event);
  });
}

// The id is passed on as given, without a look at the created items or whether they are enabled.
bool HeadlessBackend::choose_tray_item(std::string id) {
  {
    std::lock_guard lock(record_mutex_);
    if (!tray_.icon) return false;
  }
  return post([this, id = std::move(id)] {
    if (host_ != nullptr) host_->tray_menu_chosen(id);
  });
}

// The lock covers only the lookup. The pointer leads into the live window, so changes through it
// take effect directly, and it ends with the window.
HeadlessWindowState* HeadlessBackend::window_state(std::string_view label) {
  std::lock_guard lock(record_mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : &it->second->state();
}

void HeadlessBackend::moved(std::string_view label, PhysicalPosition position) {
  if (host_ != nullptr) host_->window_moved(label, position);
}

// Asks the host first and destroys the window only if the host does not object, so the host hears
// of the close request before the destruction.
bool HeadlessBackend::request_close(std::string_view label) {
  const bool prevented = host_->window_close_requested(label);
  if (!prevented) destroy_window(label);
  return prevented;
}

// Unlike set_position, this logs no operation, cannot be made to fail, and tells the host even if
// the position is unchanged or no window has the label.
void HeadlessBackend::user_moved(std::string_view label, PhysicalPosition position) {
  if (HeadlessWindowState* state = window_state(label)) state->position = position;
  moved(label, position);
}

void HeadlessBackend::reload_page(std::string_view label) { host_->page_load_started(label); }

void HeadlessBackend::destroy_window(std::string_view label) {
  // Keeps the window alive until the function returns. It has already left the map when the host
  // is told, so find_window gives null by then, but a pointer the host kept is still valid during
  // the call. An unknown label is ignored and not reported.
  std::unique_ptr<Window> gone;
  {
    std::lock_guard lock(record_mutex_);
    const auto it = windows_.find(label);
    if (it == windows_.end()) return;
    gone = std::move(it->second);
    windows_.erase(it);
  }
  host_->window_destroyed(label);
}

void HeadlessBackend::queue_file_dialog_answer(Result<nlohmann::json> answer) {
  std::lock_guard lock(record_mutex_);
  dialog_answers_.push_back(std::move(answer));
}

std::vector<FileDialogRequest> HeadlessBackend::file_dialog_requests() const {
  std::lock_guard lock(record_mutex_);
  return dialog_requests_;
}

std::optional<int> HeadlessBackend::exit_code() const {
  // The exit code belongs to the queue's state, hence this mutex. It stays empty until quit is
  // called.
  std::lock_guard lock(queue_mutex_);
  return exit_code_;
}

}  // namespace zorvane::shell::headless
