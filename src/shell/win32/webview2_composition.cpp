/*
 * Gives a window a DirectComposition visual for WebView2 to draw into, and passes the window's
 * mouse messages on to the view. The create step builds device, target and root visual; attach
 * then hands the visual to the controller and commits, and nothing of the tree shows before that
 * commit. Mouse forwarding keeps no state here and needs just the controller and the window.
 */
#include "shell/win32/webview2_composition.hpp"

#include <dcomp.h>
#include <windowsx.h>

#include <string>

namespace zorvane::shell::win32::webview2 {

namespace {

using CreateDevice = HRESULT(WINAPI*)(IUnknown* rendering_device, REFIID iid, void** device);

// dcomp.dll is loaded only when composition is tried, so the program starts
// where it is missing.
CreateDevice device_factory() {
  // Looked up once, and a failure is kept too. The module is never freed, since the kept pointer
  // leads into it.
  static CreateDevice factory = [] {
    // Searches the system folder alone, so a file of the same name beside the program is not
    // loaded.
    HMODULE module = ::LoadLibraryExW(L"dcomp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return CreateDevice{nullptr};
    return reinterpret_cast<CreateDevice>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DCompositionCreateDevice2")));
  }();
  return factory;
}

}  // namespace

// Each step is held by a local reference and the object is made last, so an early return releases
// whatever was built.
Result<std::unique_ptr<CompositionTarget>> CompositionTarget::create(HWND window) {
  CreateDevice factory = device_factory();
  if (factory == nullptr)
    return make_error("DirectComposition is not available (no DCompositionCreateDevice2)");
  ComPtr<IDCompositionDesktopDevice> device;
  HRESULT made =
      factory(nullptr, __uuidof(IDCompositionDesktopDevice), reinterpret_cast<void**>(device.GetAddressOf()));
  if (FAILED(made) || !device) return make_error("DirectComposition's device: " + hresult_text(made));
  ComPtr<IDCompositionTarget> target;
  // TRUE places the visuals above the window's child windows.
  made = device->CreateTargetForHwnd(window, TRUE, target.GetAddressOf());
  if (FAILED(made)) return make_error("DirectComposition's target: " + hresult_text(made));
  ComPtr<IDCompositionVisual2> visual;
  made = device->CreateVisual(visual.GetAddressOf());
  if (FAILED(made)) return make_error("DirectComposition's visual: " + hresult_text(made));
  made = target->SetRoot(visual.Get());
  if (FAILED(made)) return make_error("DirectComposition's root: " + hresult_text(made));
  std::unique_ptr<CompositionTarget> out(new CompositionTarget);
  out->device_ = device;
  out->target_ = target;
  out->visual_ = visual;
  return out;
}

CompositionTarget::~CompositionTarget() = default;

HRESULT CompositionTarget::attach(ICoreWebView2CompositionController* controller) {
  HRESULT put = controller->put_RootVisualTarget(visual_.Get());
  if (FAILED(put)) return put;
  ComPtr<IDCompositionDevice> device;
  // Commit is called through the IDCompositionDevice interface, so the desktop device is asked for
  // it. The commit also puts the root set in create into effect.
  put = device_.As(&device);
  return SUCCEEDED(put) ? device->Commit() : put;
}

// False means the message is not a mouse message handled here, so the caller can deal with it;
// true does not tell whether the controller accepted it.
bool forward_mouse(ICoreWebView2CompositionController* controller, HWND window, UINT message, WPARAM wparam,
                   LPARAM lparam) {
  // The event kinds are the window messages' own numbers.
  const auto kind = static_cast<COREWEBVIEW2_MOUSE_EVENT_KIND>(message);
  UINT32 data = 0;
  POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // The delta is signed and keeps its bits in the cast: one notch back, -120, becomes
      // 0xFFFFFF88.
      data = static_cast<UINT32>(GET_WHEEL_DELTA_WPARAM(wparam));
      ::ScreenToClient(window, &point);  // wheel messages carry screen coordinates
      break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
      data = GET_XBUTTON_WPARAM(wparam);
      break;
    case WM_MOUSELEAVE:
      // WM_MOUSELEAVE carries no position, so lparam is not used as one; its keys are replaced by
      // none below.
      point = {};
      break;
    case WM_MOUSEMOVE: {
      // Asks for WM_MOUSELEAVE, which the page needs to end its hover.
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
      ::TrackMouseEvent(&track);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ::SetCapture(window);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Ends the capture taken on the press, which kept a drag reporting outside the window; a
      // capture held by another window is left alone.
      if (::GetCapture() == window) ::ReleaseCapture();
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      break;
    default:
      return false;
  }
  const auto keys = static_cast<COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS>(GET_KEYSTATE_WPARAM(wparam));
  controller->SendMouseInput(
      kind, message == WM_MOUSELEAVE ? COREWEBVIEW2_MOUSE_EVENT_VIRTUAL_KEYS_NONE : keys, data, point);
  return true;
}

}  // namespace zorvane::shell::win32::webview2
