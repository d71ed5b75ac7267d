// Platform services a test sets answer by answer: each one left unset keeps
// the engine's default. Installed while the object lives, then whatever was
// installed before comes back.
//
//   TTestPlatformServices services;
//   services.openUrl = [&](const CV52::str& url) { opened.push_back(url); return true; };
#pragma once

#include <functional>

#include "core/platformservices.h"

class TTestPlatformServices : public CV52::TPlatformServices {
 public:
  std::function<bool(const CV52::str& url)> openUrl;
  std::function<CV52::TDisplay*()> createDisplay;
  std::function<bool(uint32_t* width, uint32_t* height)> screenSize;
  std::function<CV52::TDisplayFacts()> displayFacts;
  std::function<void*(const char* name)> glProc;
  std::function<uint32_t()> viewFramebuffer;
  // Sees every keyboard request.
  std::function<void(int request, const CV52::str& text, int value)> keyboardRequest;
  // The clipboard's text.
  std::function<CV52::str()> clipboardText;
  // Sees each begin (true) and end (false) of ignoring interaction.
  std::function<void(bool ignoring)> ignoreInteraction;
  // The machine's physical memory.
  std::function<bool(uint64_t* bytes)> physicalMemory;

  bool OpenUrl(const CV52::str& url) override { return openUrl ? openUrl(url) : TPlatformServices::OpenUrl(url); }
  CV52::TDisplay* CreateDisplay() override {
    return createDisplay ? createDisplay() : TPlatformServices::CreateDisplay();
  }
  bool GetScreenSize(uint32_t* width, uint32_t* height) override {
    return screenSize ? screenSize(width, height) : TPlatformServices::GetScreenSize(width, height);
  }
  CV52::TDisplayFacts GetDisplayFacts() override {
    return displayFacts ? displayFacts() : TPlatformServices::GetDisplayFacts();
  }
  void* GetGlProcAddress(const char* name) override {
    return glProc ? glProc(name) : TPlatformServices::GetGlProcAddress(name);
  }
  void KeyboardRequest(int request, const CV52::str& text, int value) override {
    if (keyboardRequest) keyboardRequest(request, text, value);
    else TPlatformServices::KeyboardRequest(request, text, value);
  }
  CV52::str StringFromClipboard() override {
    return clipboardText ? clipboardText() : TPlatformServices::StringFromClipboard();
  }
  void BeginIgnoringInteraction() override {
    if (ignoreInteraction) ignoreInteraction(true);
    else TPlatformServices::BeginIgnoringInteraction();
  }
  void EndIgnoringInteraction() override {
    if (ignoreInteraction) ignoreInteraction(false);
    else TPlatformServices::EndIgnoringInteraction();
  }
  bool GetPhysicalMemoryBytes(uint64_t* bytes) override {
    return physicalMemory ? physicalMemory(bytes) : TPlatformServices::GetPhysicalMemoryBytes(bytes);
  }
  uint32_t GetViewFramebuffer() override {
    return viewFramebuffer ? viewFramebuffer() : TPlatformServices::GetViewFramebuffer();
  }

 private:
  CV52::TPlatformServicesScope mScope{*this};
};
