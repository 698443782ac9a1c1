#pragma once

#include <windows.h>

namespace stowfold::win32 {

// Owns a font made with CreateFont and deletes it when it goes.
class ScopedFont final {
  public:
    explicit ScopedFont(HFONT font) : font_(font) {}
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
    ~ScopedFont() {
        if (font_ != nullptr) DeleteObject(font_);
    }
    HFONT get() const { return font_; }

  private:
    HFONT font_;
};

// Owns an icon loaded with LoadImage (not shared) and destroys it when it goes.
class ScopedIcon final {
  public:
    explicit ScopedIcon(HICON icon) : icon_(icon) {}
    ScopedIcon(const ScopedIcon&) = delete;
    ScopedIcon& operator=(const ScopedIcon&) = delete;
    ~ScopedIcon() {
        if (icon_ != nullptr) DestroyIcon(icon_);
    }
    HICON get() const { return icon_; }

  private:
    HICON icon_;
};

// Selects an object into a device context and puts the old one back.
class ScopedSelection final {
  public:
    ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    ~ScopedSelection() { SelectObject(dc_, previous_); }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace stowfold::win32
