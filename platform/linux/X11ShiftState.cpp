#include "platform/linux/X11ShiftState.h"

#include <dlfcn.h>

#include "platform/Uart8250.h"

namespace platform::linux_host {

// The few Xlib entry points used, declared by their C signatures (Display is
// opaque to us).
struct X11ShiftState::Library {
  using IoErrorHandler = int (*)(void* display);
  using IoErrorExitHandler = void (*)(void* display, void* userData);

  void* (*openDisplay)(const char* name) = nullptr;
  int (*closeDisplay)(void* display) = nullptr;
  int (*queryKeymap)(void* display, char keys[32]) = nullptr;
  unsigned char (*keysymToKeycode)(void* display, unsigned long keysym) = nullptr;
  IoErrorHandler (*setIoErrorHandler)(IoErrorHandler handler) = nullptr;
  void (*setIoErrorExitHandler)(void* display, IoErrorExitHandler handler, void* userData) = nullptr;

  // Loaded once and never unloaded: Xlib keeps process-wide handlers.
  static const Library* Load();
};

namespace {

constexpr std::array<unsigned long, 4> Keysyms = {0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4};  // Shift_L/R, Control_L/R

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Xlib's own handler prints to the terminal we draw on and ends the program.
int QuietIoError(void*) { return 0; }

}  // namespace

const X11ShiftState::Library* X11ShiftState::Library::Load() {
  static const Library* loaded = []() -> const Library* {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Library x;
    // Without the exit handler (libX11 before 1.7) a lost display would end
    // the program behind our back, so such a library is not used.
    bool complete = Bind(library, "XOpenDisplay", x.openDisplay) && Bind(library, "XCloseDisplay", x.closeDisplay) &&
                    Bind(library, "XQueryKeymap", x.queryKeymap) &&
                    Bind(library, "XKeysymToKeycode", x.keysymToKeycode) &&
                    Bind(library, "XSetIOErrorHandler", x.setIoErrorHandler) &&
                    Bind(library, "XSetIOErrorExitHandler", x.setIoErrorExitHandler);
    return complete ? &x : nullptr;
  }();
  return loaded;
}

std::unique_ptr<X11ShiftState> X11ShiftState::Open(const char* displayName) {
  const Library* x = Library::Load();
  if (x == nullptr) return nullptr;
  void* display = x->openDisplay(displayName);
  if (display == nullptr) return nullptr;
  return std::unique_ptr<X11ShiftState>(new X11ShiftState(*x, display));
}

X11ShiftState::X11ShiftState(const Library& x, void* display) : x_(x), display_(display) {
  x_.setIoErrorHandler(QuietIoError);
  x_.setIoErrorExitHandler(
      display_, [](void*, void* self) { static_cast<X11ShiftState*>(self)->Lost(); }, this);
  for (std::size_t i = 0; i < Keysyms.size(); ++i) keycodes_[i] = x_.keysymToKeycode(display_, Keysyms[i]);
}

// Closing a lost display only frees it: Xlib sends nothing on a connection it knows is dead.
X11ShiftState::~X11ShiftState() { x_.closeDisplay(display_); }

std::uint8_t X11ShiftState::Read() {
  using namespace platform::uart8250;
  if (lost_) return 0;
  char keys[32] = {};
  x_.queryKeymap(display_, keys);
  if (lost_) return 0;
  auto held = [&keys](unsigned char code) { return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0; };
  std::uint8_t bits = 0;
  if (held(keycodes_[0])) bits |= ShiftLeft;
  if (held(keycodes_[1])) bits |= ShiftRight;
  if (held(keycodes_[2]) || held(keycodes_[3])) bits |= ShiftCtrl;
  return bits;
}

}  // namespace platform::linux_host
