// Layout names of the standard controls.
#include "ui/control_factory.h"
#include "ui/std_controls.h"

namespace ririr {

// Maps each layout element name to a function that builds a new control of the matching class, so
// a layout element such as Button yields a CButtonUI; each call of a registered function makes a
// fresh object.
void RegisterStandardControls(CControlFactory& factory) {
  factory.Register("Label", [] { return new CLabelUI; });
  factory.Register("Text", [] { return new CTextUI; });
  factory.Register("Button", [] { return new CButtonUI; });
  factory.Register("Option", [] { return new COptionUI; });
  factory.Register("CheckBox", [] { return new CCheckBoxUI; });
  factory.Register("Edit", [] { return new CEditUI; });
  factory.Register("RichEdit", [] { return new CRichEditUI; });
  factory.Register("Combo", [] { return new CComboUI; });
  factory.Register("List", [] { return new CListUI; });
  // List rows can be written as elements in a layout too, through these two names, alongside the
  // List itself.
  factory.Register("ListLabelElement", [] { return new CListLabelElementUI; });
  factory.Register("ListContainerElement", [] { return new CListContainerElementUI; });
  factory.Register("Progress", [] { return new CProgressUI; });
  factory.Register("Slider", [] { return new CSliderUI; });
  factory.Register("ColorPalette", [] { return new CColorPaletteUI; });
}

}  // namespace ririr
