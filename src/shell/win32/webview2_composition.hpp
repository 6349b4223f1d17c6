#pragma once

// Composition hosting: the page drawn into a DirectComposition visual of the
// window, so its transparent pixels show the desktop (a windowed view shows
// the window's own content there). The window's mouse input reaches the page
// through the composition controller.

#include <windows.h>

#include <memory>

#include "common/result.hpp"
#include "shell/win32/webview2_com.hpp"

namespace zorvane::shell::win32::webview2 {

class CompositionTarget {
 public:
  // A visual at the root of the window's composition tree; fails where
  // DirectComposition is missing (Windows 7, Wine).
  static Result<std::unique_ptr<CompositionTarget>> create(HWND window);
  ~CompositionTarget();

  // Hands the visual to the controller and shows it.
  HRESULT attach(ICoreWebView2CompositionController* controller);

 private:
  CompositionTarget() = default;
  ComPtr<IUnknown> device_;
  ComPtr<IUnknown> target_;
  ComPtr<IUnknown> visual_;
};

// Passes a mouse message of the window to the page; false for any other.
bool forward_mouse(ICoreWebView2CompositionController* controller, HWND window, UINT message, WPARAM wparam,
                   LPARAM lparam);

}  // namespace zorvane::shell::win32::webview2
