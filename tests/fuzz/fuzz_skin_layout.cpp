// Skin layouts and the skin's resource index ("res.xml") are files a user
// can replace: whatever bytes they hold must build a control tree (or be
// refused) without a crash, an exception or a hang, and the tree must lay
// itself out.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/private_folder.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace {

// One application for the whole run, on the offscreen platform.
void EnsureApplication() {
  static int argc = 3;
  static char name[] = "fuzz_skin_layout";
  static char platformOption[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, platformOption, platform, nullptr};
  static QApplication* const app = new QApplication(argc, argv);
  (void)app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  ririr::CPaintManagerUI manager;
  std::unique_ptr<ririr::CControlUI> root(ririr::CDialogBuilder::CreateFromText(text, nullptr, &manager));
  if (root) {
    manager.AttachRoot(root.get());
    root->setGeometry(0, 0, 400, 300);
    if (auto* container = qobject_cast<ririr::CContainerUI*>(root.get())) container->DoLayout();
    manager.AttachRoot(nullptr);
  }

  // The same bytes as the resource index of a skin folder.
  const std::string& folder = ririr::fuzz::PrivateFolder("skin");
  if (!folder.empty()) {
    {
      std::ofstream file(folder + "res.xml", std::ios::binary | std::ios::trunc);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ririr::CResourceManager::Instance().SetSkinFolder(folder);
    (void)ririr::CResourceManager::Instance().ResolveLayout("XML_MAIN");
  }
  return 0;
}
