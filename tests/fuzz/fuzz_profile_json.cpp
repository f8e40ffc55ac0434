// Profile files, lighting configurations and effect files come from the
// user's folder and from imported files: whatever bytes they hold must load
// without a crash, an exception or a read out of bounds, and the data
// objects must keep working on what was loaded and save it again.
//
// The input is used at once as the profile file, the default profile, the
// lighting configuration and the effect file "g.light" beside it, so one
// document can reach every reader.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "platform/atomic_file.h"
#include "profile/json_file.h"
#include "profile/profile_data.h"

namespace {

const std::string& Folder() { return ririr::fuzz::PrivateFolder("profile"); }
void ClearFolder() { ririr::fuzz::ClearPrivateFolder(Folder()); }

template <typename Data>
void Load(Data& data, const std::string& profile) {
  data.SetDefaultPath(Folder() + "default.Json");
  data.SetProfilePath(profile);
  data.LoadProfile(profile);
  data.LoadLightConfig(Folder() + "brimo_light.config");
  data.GetLightInfo();
  data.GetAudioLightInfo();
  data.GetLightList();
  data.GetKeyList();
  for (int item = 0; item < 3; ++item) {
    data.SetLightInfo(static_cast<uint32_t>(item), 0, 0, 0);
    data.GetCustomEffect();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Folder().empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  Json::Value parsed;
  if (ririr::ParseJsonText(text, parsed)) (void)ririr::StyledJsonText(parsed);

  const std::string profile = Folder() + "p.Json";
  for (const char* name : {"p.Json", "default.Json", "brimo_light.config", "g.light"}) {
    ririr::WriteFileAtomically(Folder() + name, text);
  }

  ririr::CMouseProfiledata mouse;
  Load(mouse, profile);
  mouse.GetDpiStages();
  mouse.GetActiveStage();
  mouse.GetMouseSystem();
  mouse.GetCorrectInfo();
  mouse.SetDpiStages({{1, 0, 2, 2, 255, 0, 0}});
  mouse.SetKeyList({{0, 0x100100, 0}});
  mouse.Save();

  ririr::CKeyboardProfiledata keyboard;
  Load(keyboard, profile);
  keyboard.GetKeyboardSystem();
  keyboard.GetCustomLight(keyboard.GetCustomLightGroup(), 170);
  keyboard.Save();

  ririr::CHs6533Profiledata headset;
  Load(headset, profile);
  const ririr::HeadsetSystemValues system = headset.GetHeadsetSystem();
  headset.GetEqValues(system[2]);
  headset.GetCustomEqValues(system[3]);
  headset.GetCustomEqNames();
  headset.Save();

  ClearFolder();
  return 0;
}
