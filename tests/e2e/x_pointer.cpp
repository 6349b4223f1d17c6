// Presses and drags with the real X pointer (XTest), for tests that need input
// the window system itself delivers rather than events made inside the page.
//
//   x_pointer drag X1 Y1 X2 Y2      press at X1,Y1, move to X2,Y2, release
//   x_pointer click X Y [COUNT]     COUNT quick primary clicks at X,Y
//   x_pointer right-click X Y       one secondary (menu) click at X,Y
//   x_pointer close WINDOW          asks the window to close, as a title bar's
//                                   close button would (WM_DELETE_WINDOW)
//   x_pointer type WINDOW TEXT      gives WINDOW the keyboard focus and types
//                                   TEXT (printable ASCII) with real key presses
//   x_pointer key WINDOW NAME       the same for one key by its X name
//                                   ("Return", "Escape"), with "ctrl+" before
//                                   the name to hold Control

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void pause_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

void move(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
}

void button(Display* display, bool down, unsigned int which = 1) {
  XTestFakeButtonEvent(display, which, down ? True : False, CurrentTime);
  XFlush(display);
}

void press_key(Display* display, KeyCode code, bool down) {
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  XFlush(display);
}

// Presses the key that makes `symbol`, with Shift when the symbol sits on the
// key's second level, and Control when asked. False when no key makes it.
bool stroke(Display* display, KeySym symbol, bool control = false) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return false;
  const bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
  const KeyCode shift_code = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode control_code = XKeysymToKeycode(display, XK_Control_L);
  if (control) press_key(display, control_code, true);
  if (shift) press_key(display, shift_code, true);
  press_key(display, code, true);
  pause_ms(10);
  press_key(display, code, false);
  if (shift) press_key(display, shift_code, false);
  if (control) press_key(display, control_code, false);
  pause_ms(15);
  return true;
}

void focus(Display* display, const char* window) {
  XSetInputFocus(display, static_cast<Window>(std::strtoul(window, nullptr, 0)), RevertToParent, CurrentTime);
  XSync(display, False);
  pause_ms(100);
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_pointer: cannot open the display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "x_pointer: the display has no XTest\n");
    return 1;
  }
  int code = 0;
  if (argc == 6 && std::strcmp(argv[1], "drag") == 0) {
    const int x1 = std::atoi(argv[2]), y1 = std::atoi(argv[3]), x2 = std::atoi(argv[4]),
              y2 = std::atoi(argv[5]);
    move(display, x1, y1);
    pause_ms(100);
    button(display, true);
    pause_ms(150);
    for (int step = 1; step <= 10; ++step) {
      move(display, x1 + (x2 - x1) * step / 10, y1 + (y2 - y1) * step / 10);
      pause_ms(30);
    }
    pause_ms(100);
    button(display, false);
  } else if (argc == 4 && std::strcmp(argv[1], "move") == 0) {
    move(display, std::atoi(argv[2]), std::atoi(argv[3]));
  } else if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "click") == 0) {
    move(display, std::atoi(argv[2]), std::atoi(argv[3]));
    pause_ms(100);
    const int count = argc == 5 ? std::atoi(argv[4]) : 1;
    for (int i = 0; i < count; ++i) {
      button(display, true);
      pause_ms(20);
      button(display, false);
      pause_ms(40);
    }
  } else if (argc == 4 && std::strcmp(argv[1], "right-click") == 0) {
    move(display, std::atoi(argv[2]), std::atoi(argv[3]));
    pause_ms(100);
    button(display, true, 3);
    pause_ms(20);
    button(display, false, 3);
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
  } else if (argc == 4 && std::strcmp(argv[1], "type") == 0) {
    focus(display, argv[2]);
    for (const char* c = argv[3]; *c != '\0' && code == 0; ++c) {
      // Printable ASCII characters are their own key symbols.
      if (*c < 0x20 || *c > 0x7e || !stroke(display, static_cast<KeySym>(*c))) {
        std::fprintf(stderr, "x_pointer: no key types '%c'\n", *c);
        code = 1;
      }
    }
  } else if (argc == 4 && std::strcmp(argv[1], "key") == 0) {
    focus(display, argv[2]);
    const char* name = argv[3];
    const bool control = std::strncmp(name, "ctrl+", 5) == 0;
    if (control) name += 5;
    const KeySym symbol = XStringToKeysym(name);
    if (symbol == NoSymbol || !stroke(display, symbol, control)) {
      std::fprintf(stderr, "x_pointer: no key named %s\n", name);
      code = 1;
    }
  } else {
    std::fprintf(stderr,
                 "usage: x_pointer drag X1 Y1 X2 Y2 | move X Y | click X Y [COUNT] | right-click X Y | "
                 "close WINDOW | type WINDOW TEXT | key WINDOW NAME\n");
    code = 2;
  }
  pause_ms(50);
  XCloseDisplay(display);
  return code;
}
