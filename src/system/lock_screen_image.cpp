/*
 * Turns a user's picture into the Windows lock-screen image. The picture is validated, cropped,
 * encoded as JPEG into a staging folder under the user's local application data, and handed to the
 * Windows Runtime on a worker thread. If a machine policy already names a lock-screen image, an
 * elevated PowerShell then installs the staged copy, and the runtime call is made a second time.
 * Failures come back as messages whose prefix tells the stage, and success returns the path of the
 * user's picture.
 */
#include "system/lock_screen_image.hpp"

#include "platform/unicode_units.hpp"
#include "platform/win_error.hpp"
#include "system/lock_screen_helper.hpp"
#include "system/picture.hpp"
#include "system/wallpaper_image.hpp"
#include "system/worker_thread.hpp"
#include "windows/utf16_text.hpp"

namespace zorvane::system {

namespace {

// The 100-nanosecond steps between 1601, where Windows file times start, and 1970: 11,644,473,600
// seconds times ten million.
constexpr std::uint64_t kIntervalsTo1970 = 116'444'736'000'000'000ull;

// Correct for ASCII only, since each byte becomes one unit.
std::u16string ascii_u16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A real Linux folder joins with "/", a Windows one with "\".
std::u16string join(std::u16string base, std::u16string_view name) {
  // The base alone decides the separator, and one already at its end is not doubled: "C:\" and "a"
  // give "C:\a". An empty base gives the bare name.
  const char16_t separator = base.starts_with(u"/") ? u'/' : u'\\';
  if (!base.empty() && base.back() != separator) base.push_back(separator);
  base += name;
  return base;
}

std::string runtime_error_text(std::string_view prefix, const platform::RuntimeAnswer& answer) {
  return std::string(prefix) + platform::describe_hresult(answer.hresult, answer.description);
}

// The worker run: its message, none on success, or the abnormal end's text.
std::optional<std::string> run_personalisation(platform::DesktopSession& session,
                                               const std::u16string& path) {
  // Two levels: the outer is empty until the worker has stored an answer, the inner is empty when
  // that answer is success.
  std::optional<std::optional<std::string>> outcome;
  auto ended = run_worker([&] { outcome.emplace(set_winrt_lock_screen_image(session, path)); });
  if (!ended) return std::string(kLockThreadNotStartedPrefix) + ended.error();
  // A worker that ended without storing an answer counts as stopped, which also keeps the
  // dereference below valid.
  if (ended.value() == WorkerEnd::stopped_unexpectedly || !outcome)
    return std::string(kLockThreadStoppedText);
  return *outcome;
}

// The machine policy is present when "reg.exe query" ran and answered 0;
// anything else, a failure to start or a run past the limit included, is none.
bool policy_present(const LockScreenServices& services, const std::u16string& system_folder) {
  platform::RunRequest request;
  request.executable = join(system_folder, u"reg.exe");
  // reg.exe answers with a non-zero code when the key or value is absent, so the exit code is
  // enough and the output is never parsed.
  request.arguments = {u"query", ascii_u16(kPolicyKey), u"/v", u"LockScreenImage"};
  request.output_limit = 64 * 1024;
  request.time_limit = services.probe_time_limit;
  auto ran = services.children.run_and_wait(request);
  return ran && ran->exit_code == 0;
}

}  // namespace

// The name depends on the time alone, so two calls with the same reading give the same name.
Result<std::string> staged_image_name(std::uint64_t file_time) {
  if (file_time < kIntervalsTo1970)
    return make_error(std::string(kUniqueNamePrefix) + std::string(kClockBefore1970Text));
  // Nanoseconds are the 100-ns count times 100, which may pass 64 bits: the
  // decimal text gains two zeros instead.
  const std::uint64_t intervals = file_time - kIntervalsTo1970;
  // Five intervals after 1970 give "500"; zero is handled apart because it would otherwise read
  // "000".
  const std::string nanoseconds = intervals == 0 ? "0" : std::to_string(intervals) + "00";
  return "zorvane-lock-screen-" + nanoseconds + ".jpg";
}

// Runs the stages in a fixed order, each needing the object of the one before: join the runtime,
// open the file, await it, request the change, await that. An empty result means success. The
// runtime is joined on the calling thread, which is why run_personalisation calls this from a
// worker.
std::optional<std::string> set_winrt_lock_screen_image(platform::DesktopSession& session,
                                                       std::u16string path) {
  using platform::hresult_failed;
  const auto joined = session.runtime_initialize();
  // Returns before the guard below exists, so a failed join is not followed by an uninitialize.
  if (hresult_failed(joined.hresult))
    return runtime_error_text("Windows personalization could not initialize: ", joined);
  // Leaves the runtime after the later stages on every path.
  struct Leave {
    platform::DesktopSession& session;
    std::vector<platform::ComObject> objects;
    ~Leave() {
      // Newest first, and all before the runtime is left, since its objects must not be used
      // afterwards.
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) session.release_runtime_object(*it);
      session.runtime_uninitialize();
    }
  } leave{session, {}};
  const auto operation = session.storage_file_from_path(path);
  // Recorded before the result is checked, so an object that comes with a failure is released too.
  // The later stages do the same.
  if (operation.object != 0) leave.objects.push_back(operation.object);
  if (hresult_failed(operation.hresult) || operation.object == 0)
    return runtime_error_text("Windows could not open that lock-screen image: ", operation);
  const auto file = session.await_storage_file(operation.object);
  if (file.object != 0) leave.objects.push_back(file.object);
  if (hresult_failed(file.hresult) || file.object == 0)
    return runtime_error_text("Windows could not load that lock-screen image: ", file);
  const auto action = session.set_lock_screen_image_file(file.object);
  if (action.object != 0) leave.objects.push_back(action.object);
  if (hresult_failed(action.hresult) || action.object == 0)
    return runtime_error_text("Windows refused that lock-screen image: ", action);
  // The request only starts the change; whether Windows applied it is known after this wait.
  const auto applied = session.await_lock_screen_action(action.object);
  if (hresult_failed(applied.hresult))
    return runtime_error_text("Windows could not apply that lock-screen image: ", applied);
  return std::nullopt;
}

// Everything up to the JPEG is done before any policy is looked at, so both ways share one staged
// file. The elevated way is taken only when the policy value exists.
Result<std::string> apply_lock_screen_image(const LockScreenServices& services, std::string_view path_text) {
  auto canonical = validate_wallpaper_image(services.files, path_text);
  if (!canonical) return std::move(canonical).take_error();
  // The reply names the picture the user chose, not the staged JPEG.
  const std::string reply = platform::utf8_from_units(canonical.value());

  auto local = services.shell.known_folder(platform::KnownFolder::local_app_data);
  if (!local || local->empty()) return make_error(std::string(kNoLocalFolderText));
  std::u16string folder = local.value();
  for (std::u16string_view part : {u"Halvorn", u"Zorvane", u"data", u"lock-screen-images"})
    folder = join(folder, part);
  if (auto made = services.files.create_folders(folder); !made)
    return make_error(std::string(kPrepareFolderPrefix) + made.error().message);

  auto name = staged_image_name(services.clock.precise_file_time());
  if (!name) return std::move(name).take_error();
  const std::u16string staged = join(folder, ascii_u16(name.value()));

  const auto format = image_format_of(canonical.value());
  // The limit passed is one byte above kLargestImageBytes, which leaves room to tell a longer file
  // from one that just fits.
  auto file = services.files.read_file(canonical.value(), static_cast<std::size_t>(kLargestImageBytes) + 1);
  if (!file) return make_error(std::string(kOpenImagePrefix) + file.error().message);
  // Checked after the read, so a file that cannot be opened is reported as that first.
  if (!format) return make_error(std::string(kDecodeImagePrefix) + "The file's name names no image format.");
  auto decoded = decode_lock_screen_crop(file.value(), *format);
  // Drops the encoded bytes before the pixels are converted, so that they are not held alongside
  // them.
  file = std::string();
  if (!decoded) return make_error(std::string(kDecodeImagePrefix) + decoded.error());
  const Picture cropped = std::move(decoded).value();
  const std::vector<std::uint8_t> rgb = to_rgb8(cropped);

  // Creating the file empty first gives a folder that refuses new files its own message, apart
  // from failures while the JPEG is encoded or written.
  if (auto created = services.files.write_file(staged, {}); !created)
    return make_error(std::string(kStageImagePrefix) + created.error().message);
  auto jpeg = encode_jpeg(rgb, cropped.width, cropped.height, kLockScreenJpegQuality);
  if (!jpeg) return make_error(std::string(kEncodeImagePrefix) + jpeg.error());
  if (auto written = services.files.write_file(staged, jpeg.value()); !written)
    return make_error(std::string(kEncodeImagePrefix) + written.error().message);

  // Helper programs come from the system folder, never from an environment variable.
  auto system_folder = services.shell.known_folder(platform::KnownFolder::system);
  // Without a system folder the policy counts as absent. So when enforced is true, system_folder
  // holds a value, which the later value() calls rely on.
  const bool enforced = system_folder && policy_present(services, system_folder.value());

  const auto first = run_personalisation(services.session, staged);
  // A worker that failed to start or stopped ends the command in both cases. Any other error is
  // final only without a policy; with one, the elevated helper still gets its turn.
  if (first && (*first == kLockThreadStoppedText || first->starts_with(kLockThreadNotStartedPrefix)))
    return make_error(*first);
  if (!enforced) {
    if (first) return make_error(*first);
    return reply;
  }

  const std::u16string helper_path = join(folder, ascii_u16(kHelperFileName));
  // The same string is written here and hashed below, so the digest matches the staged file unless
  // that changes in between.
  const std::string& helper = lock_screen_helper_script();
  if (auto written = services.files.write_file(helper_path, helper); !written)
    return make_error(std::string(kPrepareHelperPrefix) + written.error().message);
  auto windows_folder = services.shell.known_folder(platform::KnownFolder::windows);
  if (!windows_folder)
    return make_error(std::string(kApprovalRequestPrefix) + windows_folder.error().message);

  const std::u16string powershell = join(system_folder.value(), u"WindowsPowerShell\\v1.0\\powershell.exe");
  ElevatedCommandInputs inputs;
  inputs.staged_helper = helper_path;
  inputs.staged_image = staged;
  inputs.admin_folder = join(windows_folder.value(), u"Web\\Screen\\ZORVANE\\Staging");
  inputs.system_folder = system_folder.value();
  inputs.powershell = powershell;
  inputs.helper_sha256 = sha256_hex(helper);
  // Taken from the bytes in memory, not read back from the staged file, so a file altered after
  // the write fails the elevated comparison.
  inputs.image_sha256 = sha256_hex(jpeg.value());

  platform::RunRequest request;
  request.executable = powershell;
  // Two layers of encoding: the bootstrap carries the elevated command already encoded, and is
  // itself encoded for this command line.
  request.arguments = {u"-NoLogo", u"-NoProfile", u"-NonInteractive", u"-EncodedCommand",
                       ascii_u16(encode_powershell_command(lock_screen_bootstrap(elevated_command(inputs))))};
  request.extra_environment = {{u"ZORVANE_LOCK_HELPER", helper_path},
                               {u"ZORVANE_LOCK_SOURCE", staged},
                               {u"ZORVANE_POWERSHELL", powershell}};
  // The user answers the approval prompt in their own time.
  request.time_limit = std::chrono::milliseconds::max();
  request.output_limit = 1024 * 1024;
  auto ran = services.children.run_and_wait(request);
  if (!ran) return make_error(std::string(kApprovalRequestPrefix) + ran.error().message);
  // Must come before the general test, as a cancelled approval is non-zero too. A digest mismatch
  // exits with 1 and gets the policy message.
  if (ran->exit_code == platform::win_code::cancelled) return make_error(std::string(kApprovalCancelledText));
  if (ran->exit_code != 0) return make_error(std::string(kPolicyUpdateFailedText));

  // Windows now holds the installed copy; the second run's answer is the reply.
  if (auto second = run_personalisation(services.session, staged)) return make_error(*second);
  return reply;
}

}  // namespace zorvane::system
