// The state of the forms' controls as their logic sees them. The logic reads and writes these
// plain values; the Win32 views show them and write the user's changes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zut {

struct TControlState {
  bool Enabled = true;
  bool Visible = true;
};

// A list box whose items each carry a check box.
struct TCheckListState {
  struct TItem {
    std::string Text;
    bool Checked = false;
  };
  std::vector<TItem> Items;
  void Clear() { Items.clear(); }
  void Add(const std::string& text) { Items.push_back({text, false}); }
  std::vector<std::string> CheckedItems() const {
    std::vector<std::string> r;
    for (const TItem& item : Items)
      if (item.Checked) r.push_back(item.Text);
    return r;
  }
};

struct TListBoxState {
  std::vector<std::string> Items;
  int ItemIndex = -1;  // the selected item, -1 for none
};

struct TProgressBarState {
  int32_t Min = 0;
  int32_t Max = 100;
  int32_t Position = 0;
};

struct TTimer {
  bool Enabled = false;
  uint32_t Interval = 1000;
};

struct TRadioButtonState {
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

// The wizard's end-of-install choice: three radio buttons in one group, so checking one
// unchecks the other two.
struct TEndChoices {
  TRadioButtonState RadioButton1;  // "Launch Program after installed"
  TRadioButtonState RadioButton2;  // "Return to Windows after installed"
  TRadioButtonState reboot;        // "Re Boot Windows After installed"
  void Check(TRadioButtonState& which) {
    RadioButton1.Checked = RadioButton2.Checked = reboot.Checked = false;
    which.Checked = true;
  }
};

// Splits a text into lines as a memo takes it: at CR LF, LF or CR; a last line without a line
// break counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace zut
