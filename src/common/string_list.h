// A list of strings, each with an optional owned object: what the archive components hand their
// callers (names with entry descriptions, scan-list lines, written paths).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "common/text.h"

namespace zut {

// Base of every object a list can own.
class TObject {
 public:
  virtual ~TObject() = default;
};

class TStringList {
 public:
  int Count() const { return static_cast<int>(Items.size()); }
  const std::string& operator[](int i) const { return Items.at(CheckIndex(i)).Text; }
  std::string& operator[](int i) { return Items.at(CheckIndex(i)).Text; }
  TObject* Objects(int i) const { return Items.at(CheckIndex(i)).Object.get(); }
  void Add(std::string s) { Items.push_back({std::move(s), nullptr}); }
  void AddObject(std::string s, std::unique_ptr<TObject> o) {
    Items.push_back({std::move(s), std::move(o)});
  }
  void Delete(int i) { Items.erase(Items.begin() + CheckIndex(i)); }
  void Clear() { Items.clear(); }
  // Copies the texts only (objects are not shared).
  void AssignTexts(const TStringList& other) {
    Items.clear();
    for (const auto& it : other.Items) Items.push_back({it.Text, nullptr});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> r;
    for (const auto& it : Items) r.push_back(it.Text);
    return r;
  }

 private:
  struct Item {
    std::string Text;
    std::unique_ptr<TObject> Object;
  };
  int CheckIndex(int i) const {
    if (i < 0 || i >= Count())
      throw EStringListError("List index out of bounds (" + DecimalText(i) + ")");
    return i;
  }
  std::vector<Item> Items;
};

}  // namespace zut
