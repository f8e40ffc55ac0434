// Rows of a skinned list in bulk, on Qt's offscreen platform with the
// program's skin (styles and style sheet): adding N rows built like the
// macro panel's action rows (a container row with two labels and a delay
// edit) to a list inside a shown window, one by one and in one layout batch;
// one scroll step through them; removing them all; destroying the window with
// its rows; and loading, showing again and destroying a 4000-event macro in
// the real macro panel. Each measured step ends with the event loop run once
// (paint and deferred deletes), as the user would wait for it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "macro/macro_event.h"
#include "macro/macro_files.h"
#include "macro/panel/macro_control.h"
#include "macro/panel/macro_panel_register.h"
#include "ui/dialog_builder.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace {

using namespace ririr;

void SettleEvents() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// A row as the macro panel builds it for a key event.
CControlUI* MacroLikeRow(int i) {
  auto* row = new CListContainerElementUI;
  row->SetName("macro_action");
  row->SetFixedHeight(30);
  row->SetChildVAlign(Qt::AlignVCenter);
  row->SetUserData("{\"Type\": 10}");
  auto* name = new CLabelUI;
  name->SetAttribute("style", "macro_label_keyboard_style");
  name->SetTextPadding(Edges{3, 0, 0, 0});
  name->SetText("key_" + std::to_string(i));
  row->Add(name);
  auto* direction = new CLabelUI;
  direction->SetAttribute("style", (i % 2) == 0 ? "macro_label_down_style" : "macro_label_up_style");
  row->Add(direction);
  auto* delay = new CEditUI;
  delay->SetName("macro_delay");
  delay->SetAttribute("style", "macro_label_text_style");
  delay->SetBkColor(0xFF444444);
  delay->SetFixedHeight(25);
  delay->SetMaxChar(6);
  delay->SetNumberOnly(true);
  delay->SetText(std::to_string(i % 500));
  row->Add(delay);
  return row;
}

// A shown window whose root holds a list of the macro panel's size among a
// few other controls.
struct ListWindow {
  CPaintManagerUI manager;
  std::unique_ptr<CControlUI> root;
  CListUI* list = nullptr;

  ListWindow() {
    root.reset(CDialogBuilder::CreateFromText(
        R"(<VerticalLayout><Label name="title" height="30"/>
             <List name="rows" style="list" itemheight="30" itemfont="8" height="200"/>
             <HorizontalLayout height="24"><Button name="a"/><Button name="b"/><Edit name="c"/></HorizontalLayout>
           </VerticalLayout>)",
        nullptr, &manager));
    manager.AttachRoot(root.get());
    root->resize(292, 338);
    root->show();
    list = qobject_cast<CListUI*>(manager.FindControl("rows"));
    SettleEvents();
  }
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) list->Add(MacroLikeRow(i));
  }
};

bool CheckWindow(benchmark::State& state, const ListWindow& window) {
  if (window.list != nullptr) return true;
  state.SkipWithError("the list window could not be built");
  return false;
}

void BM_ListAddRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<ListWindow>();
    if (!CheckWindow(state, *window)) break;
    state.ResumeTiming();
    window->AddRows(count);
    SettleEvents();
    state.PauseTiming();
    if (window->list->GetCount() != count) state.SkipWithError("rows were refused");
    window.reset();
    SettleEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_ListAddRows)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows added inside one layout batch.
void BM_ListAddRowsBatched(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<ListWindow>();
    if (!CheckWindow(state, *window)) break;
    state.ResumeTiming();
    {
      const CContainerUI::BatchUpdate batch(window->list);
      window->AddRows(count);
    }
    SettleEvents();
    state.PauseTiming();
    if (window->list->GetCount() != count) state.SkipWithError("rows were refused");
    window.reset();
    SettleEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_ListAddRowsBatched)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One wheel step down a list of N rows, painted.
void BM_ListScrollStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListWindow window;
  if (!CheckWindow(state, window)) return;
  window.AddRows(count);
  SettleEvents();
  int step = 0;
  for (auto _ : state) {
    window.list->SetScrollPos((step % 100) * 30);
    ++step;
    SettleEvents();
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_ListScrollStep)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListRemoveAllRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<ListWindow>();
    if (!CheckWindow(state, *window)) break;
    window->AddRows(count);
    SettleEvents();
    state.ResumeTiming();
    window->list->RemoveAll();
    SettleEvents();
    state.PauseTiming();
    if (window->list->GetCount() != 0) state.SkipWithError("rows were left");
    window.reset();
    SettleEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_ListRemoveAllRows)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListDestroyWindowWithRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<ListWindow>();
    if (!CheckWindow(state, *window)) break;
    window->AddRows(count);
    SettleEvents();
    state.ResumeTiming();
    window.reset();
    SettleEvents();
  }
  state.counters["rows"] = count;
}
BENCHMARK(BM_ListDestroyWindowWithRows)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real macro panel over a data folder with one macro of `events` rows.
struct PanelRig {
  QTemporaryDir folder;
  CPaintManagerUI manager;
  std::unique_ptr<CControlUI> root;
  CMacroControlUI* panel = nullptr;

  explicit PanelRig(int events) {
    if (!folder.isValid()) return;
    const std::string path = folder.path().toStdString();
    std::vector<macro::MacroEvent> rows;
    for (int i = 0; i < events; ++i) rows.push_back(macro::MacroEvent{10, 0x04 + (i % 26), (i % 2) == 0, 20});
    if (!macro::WriteMacroFile(path, "long", "g0", rows)) return;
    if (!macro::WriteMacroList(path, {{"long", "g0", 0}})) return;
    panel = CMacroControlUI::Build(nullptr, &manager);
    if (panel == nullptr) return;
    root.reset(panel);
    manager.AttachRoot(panel);
    panel->resize(292, 338);
    panel->show();
    panel->SetMacroFolder(path);
    panel->InitMacroList();
    SettleEvents();
  }
};

constexpr int kLongMacro = 4000;

void BM_MacroPanelFirstLoad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<PanelRig>(kLongMacro);
    if (rig->panel == nullptr) {
      state.SkipWithError("the macro panel could not be built");
      break;
    }
    state.ResumeTiming();
    rig->panel->SelectMacro(0);
    SettleEvents();
    state.PauseTiming();
    if (rig->panel->Rows().size() != static_cast<size_t>(kLongMacro)) state.SkipWithError("rows missing");
    rig.reset();
    SettleEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = kLongMacro;
}
BENCHMARK(BM_MacroPanelFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Showing no macro and then the long one again: the panel hides its rows and
// shows them again.
void BM_MacroPanelReload(benchmark::State& state) {
  PanelRig rig(kLongMacro);
  if (rig.panel == nullptr) {
    state.SkipWithError("the macro panel could not be built");
    return;
  }
  rig.panel->SelectMacro(0);
  SettleEvents();
  for (auto _ : state) {
    rig.panel->SelectMacro(-1);
    SettleEvents();
    rig.panel->SelectMacro(0);
    SettleEvents();
  }
  state.counters["rows"] = kLongMacro;
}
BENCHMARK(BM_MacroPanelReload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MacroPanelDestroy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<PanelRig>(kLongMacro);
    if (rig->panel == nullptr) {
      state.SkipWithError("the macro panel could not be built");
      break;
    }
    rig->panel->SelectMacro(0);
    SettleEvents();
    state.ResumeTiming();
    rig->root.reset();
    SettleEvents();
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = kLongMacro;
}
BENCHMARK(BM_MacroPanelDestroy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  CResourceManager::Instance().UseSkin(RIRIR_SKIN_DIR);
  RegisterMacroPanelControls();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
