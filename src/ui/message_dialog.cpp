/*
 * Builds and runs a modal message window whose size follows its text. MessageDialog makes the form
 * on the stack; its constructor gets the font and icon, which Run needs to measure the text and
 * lay out the window before creating the label and buttons. Buttons, Escape and the close box all
 * end in Finish, which stores the answer that Run returns.
 */
#include "ui/message_dialog.h"

#include <algorithm>
#include <memory>

#include "ui/child_controls.h"
#include "ui/controls.h"
#include "ui/graphics.h"
#include "ui/utf16.h"

namespace zut::ui {

namespace {

constexpr int kMargin = 12, kIconSize = 32, kGap = 12;
constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;

// Answer starts as cancelId, so a dialog that ends without Finish counts as cancelled.
class TMessageForm : public TModalWindow {
 public:
  TMessageForm(const std::string& text, UINT icon, const std::vector<TDialogButton>& buttons,
               int defaultId, int cancelId)
      : Text(text),
        Buttons(buttons),
        DefaultId(defaultId),
        CancelId(cancelId),
        Answer(cancelId),
        IconType(icon & MB_ICONMASK) {
    NONCLIENTMETRICSW metrics{};
    // Windows reads cbSize to learn which layout of the structure the caller has, so it must be
    // set before the call.
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      Font.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
    LPCWSTR iconId = nullptr;
    switch (IconType) {
      case MB_ICONERROR:
        iconId = IDI_HAND;
        break;
      case MB_ICONQUESTION:
        iconId = IDI_QUESTION;
        break;
      case MB_ICONWARNING:
        iconId = IDI_EXCLAMATION;
        break;
      case MB_ICONINFORMATION:
        iconId = IDI_ASTERISK;
        break;
    }
    // System icons loaded this way are shared and must not be destroyed, hence the plain handle.
    // Any other icon type leaves Icon null, and the layout then reserves no room for it.
    if (iconId) Icon = LoadIconW(nullptr, iconId);
    OnCloseRequest = [this] { Finish(CancelId); };
  }

  int Run(HWND owner, const std::string& caption) {
    // Measure the text to size the window around it.
    HDC dc = GetDC(nullptr);
    // Text wraps at half the screen's width. DT_CALCRECT then sets the rectangle to the size
    // really used, so short texts get a narrow window.
    RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    {
      TSelect select(dc, Font.Get());
      DrawTextW(dc, Utf16(Text).c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    ReleaseDC(nullptr, dc);
    const int textLeft = kMargin + (Icon ? kIconSize + kGap : 0);
    const int textHeight = std::max<int>(textRect.bottom, Icon ? kIconSize : 0);
    const int buttonsWidth =
        static_cast<int>(Buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // With an icon, text of 200 by 13 and three buttons: the text starts at 56, the buttons take 3
    // * 81 - 6 = 237, the width is max(268, 261) = 268 and the height 12 + 32 + 12 + 23 + 12 = 91.
    const int clientWidth =
        std::max<int>(textLeft + textRect.right + kMargin, buttonsWidth + 2 * kMargin);
    const int clientHeight = kMargin + textHeight + kGap + kButtonHeight + kMargin;
    // Text lower than the icon is centred beside it: 13 pixels against 32 puts the top at 12 + 9 =
    // 21.
    TextBox = RECT{textLeft, kMargin + std::max<int>(0, (textHeight - textRect.bottom) / 2),
                   textLeft + textRect.right, 0};
    TextBox.bottom = TextBox.top + textRect.bottom;

    TCreateParams p;
    p.ClassName = "TMessageForm";
    p.Caption = caption;
    p.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    p.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    CenterOnScreen(p, clientWidth, clientHeight);
    p.Parent = owner;
    DefaultButtonId = DefaultId;
    ShowModal(p, [&] {
      Label.Create(Handle(), Text, TextBox.left, TextBox.top, Font.Get(),
                   TextBox.right - TextBox.left, TextBox.bottom - TextBox.top, SS_NOPREFIX);
      int left = (clientWidth - buttonsWidth) / 2;
      const int top = clientHeight - kMargin - kButtonHeight;
      for (const TDialogButton& b : Buttons) {
        auto button = std::make_unique<TButton>();
        button->Create(Handle(), b.Id, b.Caption, left, top, kButtonWidth, kButtonHeight,
                       Font.Get(), b.Id == DefaultId);
        const int id = b.Id;
        button->OnClick = [this, id] { Finish(id); };
        if (b.Id == DefaultId) button->SetFocus();
        // Held by pointer so that a button keeps its address when the vector grows.
        Controls.push_back(std::move(button));
        left += kButtonWidth + kButtonGap;
      }
      // The icon flags double as sound types; 0 plays the default sound.
      MessageBeep(IconType);
    });
    return Answer;
  }

 protected:
  bool OnPaint(HDC dc, const RECT&) override {
    if (Icon) DrawIconEx(dc, kMargin, kMargin, Icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    return true;
  }
  bool OnCommand(int id, int) override {
    // Escape arrives as IDCANCEL from the dialog manager.
    if (id == IDCANCEL && !HasButton(IDCANCEL)) Finish(CancelId);
    return true;
  }

 private:
  bool HasButton(int id) const {
    return std::any_of(Buttons.begin(), Buttons.end(),
                       [id](const TDialogButton& b) { return b.Id == id; });
  }
  void Finish(int id) {
    Answer = id;
    EndModal();
  }

  std::string Text;
  std::vector<TDialogButton> Buttons;
  int DefaultId, CancelId, Answer;
  UINT IconType;
  // Declared before Label and Controls, so it is destroyed after the controls that use it.
  TGdiObject<HFONT> Font;
  HICON Icon = nullptr;
  RECT TextBox{};
  TLabel Label;
  std::vector<std::unique_ptr<TButton>> Controls;
};

}  // namespace

int MessageDialog(HWND owner, const std::string& text, const std::string& caption, UINT icon,
                  const std::vector<TDialogButton>& buttons, int defaultId, int cancelId) {
  TMessageForm form(text, icon, buttons, defaultId, cancelId);
  return form.Run(owner, caption);
}

}  // namespace zut::ui
