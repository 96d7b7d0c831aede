// Windows of the forms: a modal dialog frame and a framed panel showing a picture.
#pragma once

#include <windows.h>

#include <string>

#include "common/exceptions.h"
#include "common/event.h"
#include "ui/graphics.h"
#include "ui/window.h"

namespace zut::ui {

// A picture file that cannot be loaded.
ZUT_DECLARE_EXCEPTION(EInvalidGraphic);

// A window shown modally over its owner: the owner takes no input until the run ends.
class TModalWindow : public TWindow {
 public:
  // Creates and shows the window, calls shown once it is up, and returns when EndModal was
  // called (or the application quit); the window is gone by then.
  void ShowModal(const TCreateParams& params, const TEvent<void()>& shown);
  void EndModal();
  // The close box: by default ends the modal run.
  TEvent<void()> OnCloseRequest;
  // The button that Enter presses when the focus is not on a button (0: none).
  int DefaultButtonId = 0;

 protected:
  bool OnClose() override;
  bool OnEraseBackground(HDC dc) override;
  // Keeps the keyboard focus on a control across activation and answers the dialog manager's
  // default-button query. Derived forms that handle other messages end with this one.
  bool OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) override;

 private:
  bool Done = true;
  HWND FocusedControl = nullptr;
};

// What a picture file holds once loaded.
class TPicture {
 public:
  TPicture() = default;
  ~TPicture() { Clear(); }
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  // Loads by the file name's extension (bmp, ico, wmf, emf; any letter case). Throws with the
  // picture loader's messages.
  void LoadFromFile(const std::string& path);
  void Clear();
  bool Empty() const { return !Bitmap && !Icon && !Metafile; }
  int Width() const { return W; }
  int Height() const { return H; }
  void Draw(HDC dc, int left, int top) const;

 private:
  HBITMAP Bitmap = nullptr;
  HICON Icon = nullptr;
  HENHMETAFILE Metafile = nullptr;
  int W = 0, H = 0;
};

// A child panel framed by a raised outer and a raised inner bevel, one pixel each, in the button
// face colour, with a picture inside at (5, 5).
class TPicturePanel : public TWindow {
 public:
  TPicture Picture;

 protected:
  bool OnPaint(HDC dc, const RECT& dirty) override;
  bool OnEraseBackground(HDC) override { return true; }
};

}  // namespace zut::ui
