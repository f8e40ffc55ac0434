// Creates controls from class names as layouts write them ("Button",
// "VerticalLayout", and the custom classes the program registers under their
// long and short names). Names are matched without regard to case.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ririr {

class CControlUI;

using ControlCreator = std::function<CControlUI*()>;

class CControlFactory {
 public:
  static CControlFactory& Instance();

  // Registers (or replaces) a creator for a class name.
  void Register(std::string_view className, ControlCreator creator);
  bool IsRegistered(std::string_view className) const;
  // A new control of that class, or nullptr for an unknown class.
  CControlUI* Create(std::string_view className) const;
  std::vector<std::string> RegisteredNames() const;

 private:
  CControlFactory();
  struct Entry {
    std::string name;
    ControlCreator creator;
  };
  std::vector<Entry> entries_;
};

// Registers the standard controls of the skin layer; called by the factory itself.
void RegisterStandardControls(CControlFactory& factory);

}  // namespace ririr
