/*
 * Keeps one table of control creators, built on the first Instance call with the base control, the
 * layout containers and then RegisterStandardControls. Entries sit in a vector that is searched in
 * order with NameEquals. Registering an existing name replaces its creator in place and keeps the
 * first spelling. Create returns a new control that the factory does not keep.
 */
#include "ui/control_factory.h"

#include "ui/container.h"
#include "ui/ui_types.h"

namespace ririr {

CControlFactory& CControlFactory::Instance() {
  static CControlFactory factory;
  return factory;
}

CControlFactory::CControlFactory() {
  Register("Control", [] { return new CControlUI(); });
  Register("Container", [] { return new CContainerUI(); });
  Register("VerticalLayout", [] { return new CVerticalLayoutUI(); });
  Register("HorizontalLayout", [] { return new CHorizontalLayoutUI(); });
  Register("TabLayout", [] { return new CTabLayoutUI(); });
  RegisterStandardControls(*this);
}

void CControlFactory::Register(std::string_view className, ControlCreator creator) {
  for (Entry& entry : entries_) {
    if (NameEquals(entry.name, className)) {
      entry.creator = std::move(creator);
      return;
    }
  }
  entries_.push_back(Entry{std::string(className), std::move(creator)});
}

bool CControlFactory::IsRegistered(std::string_view className) const {
  for (const Entry& entry : entries_) {
    if (NameEquals(entry.name, className)) return true;
  }
  return false;
}

CControlUI* CControlFactory::Create(std::string_view className) const {
  for (const Entry& entry : entries_) {
    // An entry whose creator is empty answers nullptr, as an unknown name does.
    if (NameEquals(entry.name, className)) return entry.creator ? entry.creator() : nullptr;
  }
  return nullptr;
}

std::vector<std::string> CControlFactory::RegisteredNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

}  // namespace ririr
