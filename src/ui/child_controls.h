// Native child controls of the forms. Each is a real child window whose window text is its
// caption, so screen readers and test drivers find it by its text; the keyboard works through
// the dialog manager (Tab, Enter, Escape, accelerators) of the modal loop.
#pragma once

#include <windows.h>

#include <string>

#include "common/event.h"

namespace zut::ui {

class TOwnerDrawn;

class TControl {
 public:
  TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return Hwnd; }
  int Id() const { return ControlId; }
  std::string Caption() const;
  void SetCaption(const std::string& text);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  void SetFocus();
  // A notification (BN_CLICKED, EN_CHANGE, ...) sent by this control to its parent.
  virtual void Notify(int /*code*/) {}
  // The control as one that its parent draws for it, or nullptr (the release programs are built
  // without run-time type information, so no cross-cast finds it).
  virtual TOwnerDrawn* OwnerDrawn() { return nullptr; }

  // The control that sent a WM_COMMAND, or nullptr when it is not one of ours.
  static TControl* FromHandle(HWND h);

 protected:
  // Controls are members of their forms (or held by their own type), never deleted through this
  // class: no virtual destructor, so no deleting destructor for every kind of control.
  ~TControl();
  // Creates the native window of a system class; font nullptr keeps the system font.
  void CreateNative(HWND parent, int id, const wchar_t* className, const std::string& caption,
                    DWORD style, DWORD exStyle, int left, int top, int width, int height,
                    HFONT font);

 private:
  HWND Hwnd = nullptr;
  int ControlId = 0;
};

// A static text that sizes itself to its caption (one line) unless given a fixed size; an
// ampersand marks an accelerator character as in any dialog label.
class TLabel : public TControl {
 public:
  // width <= 0: the label follows its text.
  void Create(HWND parent, const std::string& caption, int left, int top, HFONT font, int width = 0,
              int height = 0, DWORD extraStyle = 0);
  void SetCaption(const std::string& text);

 private:
  void AutoSize();
  bool AutoSizing = true;
  HFONT Font = nullptr;
};

class TButton : public TControl {
 public:
  void Create(HWND parent, int id, const std::string& caption, int left, int top, int width,
              int height, HFONT font, bool isDefault = false);
  TEvent<void()> OnClick;
  void Notify(int code) override;
};

// A progress bar of the common controls, with a range and a position.
class TProgressBar : public TControl {
 public:
  void Create(HWND parent, int left, int top, int width, int height);
  void SetRange(int minimum, int maximum);
  void SetPosition(int position);
};

}  // namespace zut::ui
