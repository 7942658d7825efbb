#include "platform/sdl/Desktop.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's calls (web/page.js); a page without them does nothing here.
EM_JS(void, PageOpenAddress, (const char* address), {
  if (window.escapeOpenAddress) window.escapeOpenAddress(UTF8ToString(address));
});
EM_JS(void, PageSyncStore, (), {
  if (window.escapeSyncStore) window.escapeSyncStore();
});
#endif

#include "platform/core/ParsedFiles.h"
#include "platform/core/SettingsCheck.h"
#include "platform/sdl/AdsOverlay.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/SaveFiles.h"
#include "platform/session/Signals.h"

namespace sdl {

namespace {

// The keys of keyboard play other than Escape (the Back key).
std::optional<engine::KeyName> KeyOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_TAB: return (key.mod & KMOD_SHIFT) ? engine::KeyName::ShiftTab : engine::KeyName::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return engine::KeyName::Enter;
    case SDLK_SPACE: return engine::KeyName::Space;
    case SDLK_h: return engine::KeyName::Reveal;
    default: return std::nullopt;
  }
}

// Thrown through the script runner when the window is closed mid-script.
struct WindowClosed {};

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A window larger than the screen's usable area shrinks to fit, keeping its shape.
void FitToScreen(const std::string& text, int& w, int& h) {
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  if (w <= usable.w && h <= usable.h) return;
  double scale = std::min(static_cast<double>(usable.w) / w, static_cast<double>(usable.h) / h);
  w = std::max(1, static_cast<int>(std::floor(w * scale)));
  h = std::max(1, static_cast<int>(std::floor(h * scale)));
  std::cerr << "escape-room: window " << text << " is larger than the screen (" << usable.w << "x" << usable.h
            << "); using " << w << "x" << h << "\n";
}

// The window: "WxH" as given, "NN%" of the screen's usable height, or 80 %.
void WindowSize(const std::string& text, int& w, int& h) {
  auto size = engine::ParseWindowSize(text);
  if (!size && !text.empty()) std::cerr << "escape-room: window '" << text << "' is not WxH or NN%; using 80%\n";
  if (size && size->width > 0) {
    w = size->width;
    h = size->height;
    FitToScreen(text, w, h);
    return;
  }
  const float part = size ? size->screenPart : 0.8f;
  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) usable = {0, 0, 1280, 1024};
  h = static_cast<int>(std::lround(static_cast<float>(usable.h) * part));
  w = static_cast<int>(std::lround(static_cast<float>(h) * engine::kCanvasWidth / engine::kCanvasHeight));
  if (w > usable.w) {
    w = usable.w;
    h = static_cast<int>(std::lround(static_cast<float>(w) * engine::kCanvasHeight / engine::kCanvasWidth));
  }
}

float VolumeSetting(const std::string& v) { return engine::ParseVolume(v).value_or(0.8f); }

// A dialog needs a display a person looks at; tests and runs with no display
// have only the message on standard error.
bool PersonWatching() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The refusal in a window of the game's own, for where the system's dialog
// cannot be shown (no dialog helper, no fonts for it): the message in the
// game's font over one "OK"; a key, a click, a tap, the window's close or a
// closing signal ends it. With --screenshot its picture is taken instead
// (after --after seconds). Needs the video subsystem. False when no window opens.
bool RefuseInOwnWindow(const std::string& title, const std::string& text, const DesktopOptions& o) {
  int w = 0, h = 0;
  WindowSize(o.window.value_or(o.settings.Get("window", "80%")), w, h);
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return false;
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    SDL_DestroyWindow(window);
    return false;
  }
  const bool ttf = TTF_Init() == 0;
  {
    Fonts fonts;
    std::string error;
    if (ttf && !fonts.Find(&error)) std::cerr << "escape-room: " << error << "\n";
    // Text as a texture, or null with no font.
    auto write = [&](const std::string& what, int size, bool bold, int wrap) -> SDL_Texture* {
      TTF_Font* font = ttf ? fonts.Get(size, bold) : nullptr;
      if (!font) return nullptr;
      SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, what.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
      if (!s) return nullptr;
      SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
      SDL_FreeSurface(s);
      return t;
    };
    auto draw = [&] {
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(r, &ow, &oh);
      const int size = std::max(12, std::min(oh / 26, ow / 14));
      SDL_SetRenderDrawColor(r, 28, 30, 38, 255);
      SDL_RenderClear(r);
      int tw = 0, th = 0;
      SDL_Texture* message = write(text, size, false, std::max(1, ow * 85 / 100));
      if (message) SDL_QueryTexture(message, nullptr, nullptr, &tw, &th);
      const SDL_Rect button{ow * 3 / 10, std::min(oh - size * 3, (oh - th) / 2 + th + size * 2), ow * 4 / 10,
                            size * 2};
      const int top = std::max(size, button.y - size * 2 - th);
      if (message) {
        const SDL_Rect at{(ow - tw) / 2, top, tw, th};
        SDL_RenderCopy(r, message, nullptr, &at);
        SDL_DestroyTexture(message);
      }
      SDL_SetRenderDrawColor(r, 74, 128, 186, 255);
      SDL_RenderFillRect(r, &button);
      if (SDL_Texture* ok = write("OK", size, true, 0)) {
        int kw = 0, kh = 0;
        SDL_QueryTexture(ok, nullptr, nullptr, &kw, &kh);
        const SDL_Rect at{button.x + (button.w - kw) / 2, button.y + (button.h - kh) / 2, kw, kh};
        SDL_RenderCopy(r, ok, nullptr, &at);
        SDL_DestroyTexture(ok);
      }
      return SDL_Rect{0, 0, ow, oh};
    };
    const double shotAt = Now() + o.screenshotAfter;
    for (bool open = true; open;) {
      const SDL_Rect whole = draw();
      if (o.screenshot && Now() >= shotAt) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, whole.w, whole.h, 32, SDL_PIXELFORMAT_ARGB8888);
        std::string failed = "cannot read the window";
        if (s && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0)
          failed = SavePng(s, *o.screenshot, o.force);
        if (!failed.empty()) std::cerr << "escape-room: cannot write the screenshot " << *o.screenshot << ": " << failed << "\n";
        if (s) SDL_FreeSurface(s);
        break;
      }
      SDL_RenderPresent(r);
      SDL_Event ev;
      // Woken at least every 100 ms for a closing signal; redrawn after anything.
      if (!SDL_WaitEventTimeout(&ev, 100)) ev.type = SDL_FIRSTEVENT;
      do {
        if (ev.type == SDL_QUIT || ev.type == SDL_KEYDOWN || ev.type == SDL_MOUSEBUTTONUP || ev.type == SDL_FINGERUP ||
            (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE))
          open = false;
      } while (SDL_PollEvent(&ev));
      if (engine::CloseSignal()) open = false;
    }
  }
  if (ttf) TTF_Quit();
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
  return true;
}

// Closing signals are caught from the start: the handler writes to a pipe,
// and WatchCloseSignals' thread turns that into an event.
void CatchCloseSignals() {
#ifdef __EMSCRIPTEN__
  // A page has no signals, and no thread to wait for one.
  return;
#endif
  engine::CatchCloseSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Started once the window is open: until then the process has one thread,
// and X11 reads its input method's tables a character at a time through
// stdio, which takes a lock for each once a second thread exists.
void WatchCloseSignals() {
#ifdef __EMSCRIPTEN__
  return;
#endif
  const int fd = engine::CloseSignalFd();
  if (fd < 0) return;
  std::thread([fd] {
    char c;
    while (::read(fd, &c, 1) < 0 && errno == EINTR) {
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }).detach();
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions options) : options_(std::move(options)) {}

DesktopApp::~DesktopApp() {
  Finish(0);
  runner_.reset();
  session_.reset();
  audio_.reset();
  renderer_.reset();
  fonts_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) {
    TTF_Quit();
    SDL_Quit();
  }
}

int DesktopApp::Init() {
  if (options_.script && options_.record) {
    std::cerr << "escape-room: --record records a person's input; it cannot go with --script\n";
    return 2;
  }
  // The store first: a store another game plays, or one that cannot be
  // read, ends the game before any window, touching nothing.
  transcript_ = std::make_unique<engine::Transcript>(std::cout, this, true);
  // A script keeps the runner's flush points; a person's game saves a second after a change.
  session_ = std::make_unique<engine::Session>(options_.settings, options_.prefsPath, *transcript_,
                                               options_.script ? 0 : 1);
  if (session_->refused()) {
    // Standard error has the message already.
    // A screenshot is of the game's own window: the system's dialog is not in it.
    if (PersonWatching() || options_.screenshot) {
      std::string text = session_->opened();
      if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
      const std::string title = options_.settings.Get("name", "Escape Room");
      // Through the display's own driver: without it SDL tries helper programs first.
      if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      const bool shown = !options_.screenshot &&
                         SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
      const std::string why = SDL_GetError();
      if (!shown && !(video && RefuseInOwnWindow(title, text, options_)))
        std::cerr << "escape-room: cannot show a dialog: " << (video ? SDL_GetError() : why.c_str()) << "\n";
      if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return 2;
  }
  if (options_.freshPrefs)
    if (std::string error = session_->EraseAll(); !error.empty()) {
      std::cerr << "escape-room: --fresh-prefs: " << error << "\n";
      return 2;
    }
  if (int status = OpenWindow()) return status;
  if (TTF_Init() != 0) std::cerr << "escape-room: no text: " << TTF_GetError() << "\n";
  fonts_ = std::make_unique<Fonts>();
  if (std::string error; !fonts_->Find(&error)) std::cerr << "escape-room: " << error << "\n";
  renderer_ = std::make_unique<Renderer>(sdlRenderer_, *fonts_, options_.settings.Get("content", "content"));
  OpenSound();
  textScale_ = engine()->textScale();
  renderer_->SetTextScale(textScale_);
  // An advertising event posted from another thread wakes the idle loop.
  session_->SetWake([] {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
#ifdef __EMSCRIPTEN__
  // The store's folder is in memory; the page copies it to IndexedDB.
  session_->SetOnSaved([] { PageSyncStore(); });
#endif
  notices_.Attach(*session_, Now());
  return 0;
}

int DesktopApp::OpenWindow() {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const char* noDisplay =
      "escape-room: cannot open a window (no display); to play without one, run: escape-room --headless --script FILE\n";
#ifndef __EMSCRIPTEN__
  // In the browser the canvas is the display.
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY")) {
    // Without a Wayland session, asking Wayland only fills stderr.
    if (!std::getenv("DISPLAY")) {
      std::cerr << noDisplay;
      return 2;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "escape-room: cannot open a window (no display: " << SDL_GetError()
              << "); to play without one, run: escape-room --headless --script FILE\n";
    return 2;
  }
  sdlStarted_ = true;
  // SDL falls back on a driver that shows nothing; only tests ask for it by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    std::cerr << noDisplay;
    return 2;
  }
  int w = 0, h = 0;
  WindowSize(options_.window.value_or(options_.settings.Get("window", "80%")), w, h);
  std::string title = options_.settings.Get("name", "Escape Room");
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::cerr << "escape-room: cannot open a window (" << SDL_GetError()
              << "); to play without one, run: escape-room --headless --script FILE\n";
    return 2;
  }
  SDL_SetWindowMinimumSize(window_, 90, 160);
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer_) {
    std::cerr << "escape-room: cannot draw in the window (" << SDL_GetError() << ")\n";
    return 2;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    refreshPeriod_ = 1.0 / mode.refresh_rate;
  UpdateView();
  return 0;
}

void DesktopApp::OpenSound() {
  audio_ = std::make_unique<Audio>(options_.settings.Get("content", "content"));
  if (options_.soundAfterFirstFrame)
    audio_->OpenLater();
  else
    OpenSoundDevice();
  float volume = VolumeSetting(options_.settings.Get("volume", "80"));
  bool muted = options_.settings.GetBool("muted", false);
  desktopPrefsPath_ = DesktopPrefs::PathBeside(options_.prefsPath);
  if (!desktopPrefsPath_.empty()) {
    DesktopPrefs remembered = DesktopPrefs::Load(desktopPrefsPath_);
    if (!remembered.problem.empty()) std::cerr << "escape-room: cannot remember the sound settings: " << remembered.problem << "\n";
    auto given = [&](const char* key) {
      return std::find(options_.commandLineKeys.begin(), options_.commandLineKeys.end(), key) != options_.commandLineKeys.end();
    };
    if (remembered.loaded && !given("volume")) volume = remembered.volume;
    if (remembered.loaded && !given("muted")) muted = remembered.muted;
    if (remembered.textScale && !given("text_scale")) engine()->SetTextScale(*remembered.textScale);
  }
  audio_->SetVolume(volume);
  audio_->SetMuted(muted);
}

void DesktopApp::OpenSoundDevice() {
  if (std::string error; !audio_->Open(&error)) std::cerr << "escape-room: sound off: " << error << "\n";
  if (!audio_->isOpen()) notices_.Tell("No sound device: playing silently", Now());
}

int DesktopApp::Start() {
  // The other scenes are read once the title is on screen.
  engine::ParsedFiles::Instance().HoldPreload();
  // A script starts its own scenes.
  if (options_.script) return 0;
  auto errors = engine()->LoadScene(options_.startScene);
  for (auto& e : errors) std::cerr << e << "\n";
  if (!errors.empty()) return 2;
  // Where the recording goes was checked as the options were read; its
  // save refuses a file that came there since.
  if (options_.record) {
    recorder_ = std::make_unique<Recorder>();
    recorder_->Begin(options_.startScene, options_.settings.Get("platform", "desktop"));
  }
  settle_ = 2;
  return 0;
}

int DesktopApp::StartText(const std::string& yaml) {
  auto errors = engine()->LoadSceneText(yaml, "test.yaml");
  for (auto& e : errors) std::cerr << e << "\n";
  settle_ = 2;
  return errors.empty() ? 0 : 2;
}

void DesktopApp::UpdateView() {
  int ow = 0, oh = 0, ww = 0, wh = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
  SDL_GetWindowSize(window_, &ww, &wh);
  view_ = View::Fit(ow, oh, ww, wh);
}

void DesktopApp::HandleEvent(const SDL_Event& ev) {
  const bool takesInput = !scriptRunning_;
  switch (ev.type) {
    case SDL_QUIT:
      ended_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) ended_ = true;
#ifdef __EMSCRIPTEN__
      // A hidden tab may be closed without a word: save now (SDL sends this
      // on visibilitychange; no background event comes in a browser).
      if (ev.window.event == SDL_WINDOWEVENT_HIDDEN) session_->ShutDown();
#endif
      UpdateView();
      dirty_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      session_->ShutDown();
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which != SDL_TOUCH_MOUSEID)
        pointer_ = view_.ToScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive as finger events; their mouse copies are ignored.
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      {
        float x = static_cast<float>(ev.button.x), y = static_cast<float>(ev.button.y);
        pointer_ = view_.ToScreen(x, y);
        if (auto at = view_.TapToScreen(x, y); at && takesInput) queue_.push_back({false, *at, {}});
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION: {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      float x = ev.tfinger.x * static_cast<float>(ww), y = ev.tfinger.y * static_cast<float>(wh);
      pointer_ = view_.ToScreen(x, y);
      if (ev.type == SDL_FINGERDOWN)
        if (auto at = view_.TapToScreen(x, y); at && takesInput) queue_.push_back({false, *at, {}});
      break;
    }
    case SDL_KEYDOWN: {
      if (ev.key.repeat) break;
      SDL_Keycode k = ev.key.keysym.sym;
      if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
        if (takesInput) queue_.push_back({true, pointer_, {}});
      } else if (auto key = KeyOf(ev.key.keysym)) {
        if (takesInput) queue_.push_back({false, pointer_, key});
      } else if (k == SDLK_m) {
        audio_->SetMuted(!audio_->muted());
        RememberSound();
      } else if (k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS) {
        audio_->SetVolume(audio_->volume() + 0.1f);
        RememberSound();
      } else if (k == SDLK_MINUS || k == SDLK_KP_MINUS) {
        audio_->SetVolume(audio_->volume() - 0.1f);
        RememberSound();
      }
      break;
    }
    default:
      break;
  }
}

void DesktopApp::RememberSound() {
  notices_.SoundChanged(audio_->muted(), audio_->volume(), Now());
  dirty_ = true;
  Remember();
}

void DesktopApp::Remember() {
  if (desktopPrefsPath_.empty()) return;
  DesktopPrefs p;
  p.volume = std::round(audio_->volume() * 100) / 100;
  p.muted = audio_->muted();
  p.textScale = textScale_;
  if (std::string error = p.Save(desktopPrefsPath_); !error.empty())
    std::cerr << "escape-room: cannot remember the sound settings: " << error << "\n";
}

bool DesktopApp::Animating() const {
  if (!queue_.empty() || settle_ > 0) return true;
  engine::Engine* e = engine();
  if (!e || e->quitRequested() || !e->scene() || !e->scene()->root) return false;
  if (!e->scene()->Playing().empty()) return true;
  // Busy for something other than a delayed call (those are slept through until due).
  return e->Busy() && !e->NextDue();
}

void DesktopApp::RunFrame() {
  engine::Engine* e = engine();
  if (!e) return;
  engine::FrameInput in;
  if (!queue_.empty()) {
    Queued q = queue_.front();
    queue_.pop_front();
    if (q.back) {
      in.back = true;
      in.pointer = pointer_;
    } else if (q.key) {
      in.keys.push_back(*q.key);
      in.pointer = pointer_;
    } else {
      in.taps.push_back(q.at);
      in.pointer = q.at;
    }
    // Handlers poll flags raised by a tap in the next frame; let them run.
    settle_ = 2;
  } else {
    in.pointer = pointer_;
    if (settle_ > 0) --settle_;
  }
  session_->Frame(in, kStep);
  // Enter taps where the focus is: the pointer is there now.
  if (!in.keys.empty()) pointer_ = e->PointerScreen();
  if (recorder_) recorder_->Frame(in);
  if (!e->fatalErrors().empty()) {
    status_ = 2;
    ended_ = true;
  }
  if (e->quitRequested()) ended_ = true;
}

void DesktopApp::Draw() {
  UpdateView();
  engine::Engine* e = engine();
  // A picture that did not change is neither drawn nor presented again.
  const bool scene = renderer_->Stale(e ? e->scene() : nullptr, e ? session_->testAds() : nullptr, view_);
  const bool notices = notices_.Update(Now());
  if (presented_ && !dirty_ && !scene && !notices) {
    lastPresent_ = SDL_GetPerformanceCounter();  // paced as a shown frame is
    return;
  }
  Render();
  Present();
}

void DesktopApp::Render() {
  UpdateView();
  engine::Engine* e = engine();
  if (e) FollowTextScale(*e);
  renderer_->Draw(e ? e->scene() : nullptr, view_);
  renderer_->DrawAds(view_, e ? session_->testAds() : nullptr);
  notices_.Draw(sdlRenderer_, *fonts_, view_, Now());
  SDL_RenderFlush(sdlRenderer_);
}

void DesktopApp::FollowTextScale(const engine::Engine& e) {
  // A script's frames come here too, when they are drawn.
  if (e.textScale() == textScale_) return;
  textScale_ = e.textScale();
  renderer_->SetTextScale(textScale_);
  Remember();
}

void DesktopApp::Present() {
  SDL_RenderPresent(sdlRenderer_);
  lastPresent_ = SDL_GetPerformanceCounter();
  dirty_ = false;
  if (!presented_) {
    presented_ = true;
    if (options_.onFirstPresent) options_.onFirstPresent();
    engine::ParsedFiles::Instance().ReleasePreload();
    // For start-up benchmarks: one line on this descriptor, and the run ends.
    if (const char* fd = std::getenv("ESCAPE_FIRST_FRAME_FD")) {
      const char line[] = "first frame\n";
      if (::write(std::atoi(fd), line, sizeof line - 1) < 0) _exit(1);
      _exit(0);
    }
    if (audio_->waiting()) OpenSoundDevice();
  }
}

void DesktopApp::Pace(double period) {
  if (lastPresent_ == 0) return;
  double since = static_cast<double>(SDL_GetPerformanceCounter() - lastPresent_) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
  // With vsync the present itself waits; without it (software, Xvfb) this
  // keeps an animation from spinning a core.
  double wait = period * 0.95 - since;
  if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
}

SDL_Surface* DesktopApp::Capture() {
  Render();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, view_.outW, view_.outH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s && SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    s = nullptr;
  }
  return s;
}

bool DesktopApp::SaveScreenshot(const std::string& path) {
  SDL_Surface* s = Capture();
  Present();
  std::string error = s ? SavePng(s, path, options_.force) : std::string(SDL_GetError());
  bool ok = error.empty();
  if (!ok) std::cerr << "escape-room: cannot write the screenshot " << path << ": " << error << "\n";
  if (s) SDL_FreeSurface(s);
  return ok;
}

int DesktopApp::RunLoop(std::optional<double> screenshotAt) {
  loop_ = {screenshotAt, Now(), 0};
  dirty_ = true;
  for (;;) {
    if (Animating()) Pace(refreshPeriod_);
    int idle = 0;
    if (!Step(idle)) break;
    if (idle == kBusy) continue;
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, idle)) HandleEvent(ev);
    // Time spent idle is not the game's time: nothing was due in it.
    if (!(engine() && engine()->NextDue())) loop_.last = Now();
  }
  return status_;
}

bool DesktopApp::Step(int& idle) {
  idle = kBusy;
  if (ended_) return false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) HandleEvent(ev);
  if (engine::CloseSignal()) ended_ = true;
  if (ended_) return false;
  engine::Engine* e = engine();
  const bool animating = Animating();
  const bool delayed = e && e->NextDue().has_value();
  const double t = Now();
  double& acc = loop_.acc;
  if (animating || delayed) acc += t - loop_.last;
  loop_.last = t;
  int steps = static_cast<int>(acc / kStep);
  if (animating && steps > 6) {
    // After a stall (a scene load, a dragged window) the game slows down rather than jumps.
    steps = 6;
    acc = static_cast<double>(steps) * kStep;
  }
  if (!queue_.empty() && steps == 0) {
    steps = 1;
    acc = kStep;
  }
  for (int i = 0; i < steps && !ended_; ++i) {
    RunFrame();
    acc -= kStep;
  }
  acc = std::max(acc, 0.0);
  if (ended_) return false;
  const std::optional<double> shotAt = loop_.shotAt;
  if (shotAt && t >= *shotAt) {
    status_ = SaveScreenshot(*options_.screenshot) ? 0 : 1;
    return false;
  }
  session_->Tick(Now());
  if (notices_.Update(Now())) dirty_ = true;
  Draw();
  if (Animating()) return true;
  // Nothing moves: sleep until input, the next delayed call or the screenshot.
  idle = -1;
  if (auto due = engine() ? engine()->NextDue() : std::nullopt)
    idle = static_cast<int>(std::ceil(std::max(0.0, *due - acc) * 1000));
  if (shotAt) {
    int shot = static_cast<int>(std::ceil(std::max(0.0, *shotAt - Now()) * 1000));
    idle = idle < 0 ? shot : std::min(idle, shot);
  }
  for (auto wake : {notices_.NextWake(Now()), session_->NextWake()}) {
    if (!wake) continue;
    // A wake already due (autosave held by a change) comes back a moment later.
    double at = std::max(*wake, Now() + 1e-3);
    int in = static_cast<int>(std::ceil(std::max(0.0, at - Now()) * 1000));
    idle = idle < 0 ? in : std::min(idle, in);
  }
  return true;
}

#ifdef __EMSCRIPTEN__
void DesktopApp::RunInBrowser() {
  // The browser calls one step a frame; nothing may block it.
  loop_ = {std::nullopt, Now(), 0};
  dirty_ = true;
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto* app = static_cast<DesktopApp*>(self);
        int idle = 0;
        if (app->Step(idle)) return;
        emscripten_cancel_main_loop();
        app->Finish(app->status_);
      },
      this, 0, true);
}
#endif

int DesktopApp::RunScript() {
  std::ifstream file(*options_.script);
  if (!file) {
    std::cerr << "escape-room: cannot read script '" << *options_.script << "'\n";
    return 2;
  }
  runner_ = std::make_unique<engine::ScriptRunner>(*session_, *transcript_);
  scriptRunning_ = true;
  double drawn = 0;
  // The browser has no way to wait between frames but to return.
#ifdef __EMSCRIPTEN__
  const bool unpaced = true;
#else
  const bool unpaced = options_.unpaced;
#endif
  runner_->SetFrameDriver([this, &drawn, unpaced](engine::Engine& e, const engine::FrameInput& in) {
    if (!unpaced) Pace(kStep);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) HandleEvent(ev);
    if (engine::CloseSignal()) ended_ = true;
    if (ended_) throw WindowClosed{};
    e.Frame(in, kStep);
    // Unpaced, the frames run as fast as they go and only some are shown.
    if (!unpaced) return Draw();
    if (Now() - drawn < refreshPeriod_) return;
    Draw();
    drawn = Now();
  });
  int status = 0;
  try {
    status = runner_->Run(file);
  } catch (const WindowClosed&) {
    return 0;
  }
  scriptRunning_ = false;
  std::cout.flush();
  Draw();
  if (options_.screenshot) {
    int shot = RunLoop(Now() + options_.screenshotAfter);
    if (status == 0) status = shot;
  }
  return status;
}

int DesktopApp::Run() {
  int status = 0;
  if (options_.script) {
    status = RunScript();
  } else {
    std::optional<double> shotAt;
    if (options_.screenshot) shotAt = Now() + options_.screenshotAfter;
    status = RunLoop(shotAt);
  }
  return Finish(status);
}

int DesktopApp::Finish(int status) {
  if (finished_) return status;
  finished_ = true;
  if (recorder_) {
    recorder_->Finish();
    if (std::string error = recorder_->Save(*options_.record, options_.force); !error.empty()) {
      std::cerr << "escape-room: the recording was not written: " << error << "\n";
      if (status == 0) status = 1;
    }
  }
  // Closing the window, a closing signal and the game's own end all keep pending
  // writes, once a change under way has played to its end.
  if (session_) session_->ShutDown();
  std::cout.flush();
  // Everything that must last is written: the window goes now, before the
  // slower teardown of the sound device and the rest.
  if (window_) SDL_HideWindow(window_);
  return status;
}

void DesktopApp::OnSound(const std::string&, int, const std::string& clipName) { audio_->Play(clipName); }

void DesktopApp::OnSceneStart(const std::string&) { settle_ = 2; }

void DesktopApp::OnUrl(const std::string& address) {
  // Only web pages; SDL hands them to the desktop's opener without a shell.
  if (address.rfind("https://", 0) != 0) return;
  if (std::getenv("ESCAPE_NO_BROWSER")) return;
#ifdef __EMSCRIPTEN__
  // The page opens a tab, or offers a link where a pop-up is blocked.
  PageOpenAddress(address.c_str());
#else
  if (SDL_OpenURL(address.c_str()) != 0) std::cerr << "escape-room: cannot open " << address << ": " << SDL_GetError() << "\n";
#endif
}

void DesktopApp::OnAds(const std::string&) { dirty_ = true; }

}  // namespace sdl

int RunDesktop(const DesktopOptions& options) {
#ifdef __EMSCRIPTEN__
  // A person's game outlives main: the browser runs it a frame at a time.
  if (!options.script) {
    auto* app = new sdl::DesktopApp(options);
    if (int status = app->Init()) return status;
    if (int status = app->Start()) return app->Finish(status);
    app->RunInBrowser();
    return 0;
  }
#endif
  sdl::CatchCloseSignals();
  sdl::DesktopApp app(options);
  if (int status = app.Init()) return status;
  sdl::WatchCloseSignals();
  if (int status = app.Start()) return app.Finish(status);
  return app.Run();
}
