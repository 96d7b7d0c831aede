// Native child controls of the wizard and the directory dialog beyond the basic ones: edit boxes,
// memos, check boxes, radio buttons, group boxes, separator lines, icons, and the flat speed
// buttons whose glyphs we draw. Each is a real child window whose window text is its caption.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/child_controls.h"
#include "ui/controls.h"
#include "common/event.h"

namespace zut::ui {

// A control its parent draws for it (owner-drawn buttons and list boxes).
class TOwnerDrawn {
 public:
  virtual void DrawItem(const DRAWITEMSTRUCT& item) = 0;

 protected:
  ~TOwnerDrawn() = default;
};

// Hands WM_DRAWITEM to the owner-drawn control it is for; true when it was one of ours. Forms
// holding owner-drawn controls call it first from their message handler.
bool ReflectOwnerDraw(UINT msg, WPARAM w, LPARAM l, LRESULT& result);

// Keyboard moves asked for by a control (a multi-line edit passes Tab on with WM_NEXTDLGCTL): a
// window that is no dialog class moves the focus itself. True when msg was that request.
bool HandleNextDialogControl(HWND form, UINT msg, WPARAM w, LPARAM l);

// A modal form holding input controls: it hands WM_DRAWITEM to the owner-drawn ones and carries
// out the keyboard moves they ask for, before the modal window's own handling.
class TInputForm : public TModalWindow {
 protected:
  bool OnMessage(UINT msg, WPARAM w, LPARAM l, LRESULT& result) override;
};

class TEdit : public TControl {
 public:
  // flat: a thin line border instead of the sunken edge.
  void Create(HWND parent, int id, const std::string& text, int left, int top, int width,
              int height, HFONT font, bool flat = false);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text);
  TEvent<void()> OnChange;
  void Notify(int code) override;
};

struct TMemoStyle {
  bool Border = true;
  bool ReadOnly = false;
  bool WordWrap = true;
  bool VerticalScrollBar = false;
  bool TabStop = true;
};

class TMemo : public TControl {
 public:
  void Create(HWND parent, int id, int left, int top, int width, int height, HFONT font,
              const TMemoStyle& style);
  // The memo's text is every line followed by a line break.
  void SetLines(const std::vector<std::string>& lines);
  // The lines the control shows with its word wrap; a last empty line does not count.
  int LineCount() const;
};

class TCheckBox : public TControl {
 public:
  void Create(HWND parent, int id, const std::string& caption, int left, int top, int width,
              int height, HFONT font);
  bool Checked() const;
  void SetChecked(bool checked);
  TEvent<void()> OnClick;
  void Notify(int code) override;
};

// A radio button whose check the form sets: the logic decides the group's state.
class TRadioButton : public TControl {
 public:
  void Create(HWND parent, int id, const std::string& caption, int left, int top, int width,
              int height, HFONT font, bool firstOfGroup);
  bool Checked() const;
  void SetChecked(bool checked);
  TEvent<void()> OnClick;
  void Notify(int code) override;
};

class TGroupBox : public TControl {
 public:
  void Create(HWND parent, const std::string& caption, int left, int top, int width, int height,
              HFONT font);
};

// An etched line, such as the separator along the top of a button bar.
class TSeparator : public TControl {
 public:
  void Create(HWND parent, int left, int top, int width);
};

// A picture of an icon (the icon stays the caller's).
class TIconImage : public TControl {
 public:
  void Create(HWND parent, HICON icon, int left, int top);
};

// The glyphs of the speed buttons, drawn by us.
enum class TGlyph { glNone, glCancel, glBack, glNext, glInstall };

// A flat button with a glyph left of its caption; its edge shows when it is pressed or has the
// focus. It takes the focus, and its accelerator works as on any button.
class TSpeedButton : public TControl, public TOwnerDrawn {
 public:
  void Create(HWND parent, int id, const std::string& caption, TGlyph glyph, int left, int top,
              int width, int height, HFONT font);
  TEvent<void()> OnClick;
  void Notify(int code) override;
  TOwnerDrawn* OwnerDrawn() override { return this; }
  void DrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  TGlyph Glyph = TGlyph::glNone;
  HFONT Font = nullptr;
};

}  // namespace zut::ui
