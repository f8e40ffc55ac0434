// Building control trees from layouts, finding controls, notifications and
// control timers.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "support/notification_recorder.h"
#include "support/spin_until.h"
#include "ui/container.h"
#include "ui/control.h"
#include "ui/control_factory.h"
#include "ui/dialog_builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ririr {
namespace {

using testing::NotificationRecorder;
using testing::RecordedNotification;
using testing::SpinUntil;

// A control that differs from the base control only in its class name.
class Special : public CControlUI {
 public:
  std::string GetClass() const override { return "Special"; }
};

class Callback : public IDialogBuilderCallback {
 public:
  // Records every class it is asked for. It answers "Control" too, so plain Control elements
  // become Special; null lets the builder try its own classes.
  CControlUI* CreateControl(std::string_view className) override {
    asked.emplace_back(className);
    if (NameEquals(className, "Special") || NameEquals(className, "Control")) return new Special();
    return nullptr;
  }
  std::vector<std::string> asked;
};

TEST(DialogBuilder, BuildsTreesFindsByNameAndSkipsUnknownClasses) {
  CPaintManagerUI manager;
  Callback callback;
  std::unique_ptr<CControlUI> root(CDialogBuilder::CreateFromText(R"(
      <VerticalLayout name="Root">
        <Special name="First_Item"/>
        <Gizmo name="unknown"><Control name="inside_unknown"/></Gizmo>
        <HorizontalLayout name="row"><Control name="deep"/></HorizontalLayout>
      </VerticalLayout>)", &callback, &manager));
  ASSERT_NE(root, nullptr);
  manager.AttachRoot(root.get());
  auto* container = qobject_cast<CContainerUI*>(root.get());
  ASSERT_NE(container, nullptr);
  // The container holds only First_Item and row, because Gizmo is known neither to the callback
  // nor to the builder.
  EXPECT_EQ(container->GetCount(), 2);  // the unknown element and its children are skipped
  // Names are compared without regard to case.
  EXPECT_EQ(manager.FindControl("first_item"), manager.FindControl("FIRST_ITEM"));
  EXPECT_EQ(manager.FindControl("first_item")->GetClass(), "Special");
  EXPECT_EQ(manager.FindControl("inside_unknown"), nullptr);
  // The window's callback is asked before the factory, for every class.
  EXPECT_EQ(manager.FindControl("deep")->GetClass(), "Special");
  // The root element is the first class asked for.
  EXPECT_EQ(callback.asked.front(), "VerticalLayout");
  EXPECT_EQ(manager.FindControl("deep")->GetManager(), &manager);
  // Searches only below row, and again without regard to case.
  EXPECT_EQ(CPaintManagerUI::FindSubControlByName(manager.FindControl("row"), "DEEP"),
            manager.FindControl("deep"));
  EXPECT_EQ(container->FindChildOfClass("HorizontalLayout"), manager.FindControl("row"));
}

TEST(DialogBuilder, MalformedLayoutBuildsNothing) {
  CPaintManagerUI manager;
  // The inner Control is never closed, so nothing is built and LastError says why.
  CControlUI* root = CDialogBuilder::CreateFromText("<VerticalLayout><Control></VerticalLayout>", nullptr, &manager);
  EXPECT_EQ(root, nullptr);
  EXPECT_FALSE(CDialogBuilder::LastError().empty());
  EXPECT_EQ(CDialogBuilder::Create("no_such_file.xml", nullptr, &manager), nullptr);
}

TEST(DialogBuilder, ResourcesIncludesStylesAndWindowAttributes) {
  CResourceManager::Instance().SetSkinFolder(std::string(RIRIR_FIXTURES_DIR) + "/skin_core");
  CPaintManagerUI manager;
  // The name is looked up through the skin folder's resources, in lower case here and in upper
  // case in the skin folder test.
  std::unique_ptr<CControlUI> root(CDialogBuilder::Create("xml_panel", nullptr, &manager));
  ASSERT_NE(root, nullptr) << CDialogBuilder::LastError();
  manager.AttachRoot(root.get());
  EXPECT_EQ(root->GetName(), "panel_root");
  CControlUI* styled = manager.FindControl("styled");
  EXPECT_EQ(styled->GetFixedHeight(), 33);
  EXPECT_EQ(styled->GetBkColor(), 0xFF102030U);
  auto* container = qobject_cast<CContainerUI*>(root.get());
  ASSERT_EQ(container->GetCount(), 3);
  // The included file's root sits where the include stood, between the other two children.
  EXPECT_EQ(container->GetItemAt(1)->GetName(), "part");  // the included file, in place
  EXPECT_NE(manager.FindControl("part_child"), nullptr);
  // The window element's attributes are kept as raw text; at() throws if a key is missing.
  const auto window = CDialogBuilder::WindowAttributes();
  EXPECT_EQ(window.at("size"), "300,200");
  EXPECT_EQ(window.at("caption"), "0,0,0,30");
}

TEST(Attributes, ColoursRectsAndImageStrings) {
  struct ColourCase {
    const char* text;
    std::optional<uint32_t> colour;
  };
  // Both "#" and "0x" prefixes are read; six digits get an opaque alpha of FF, while empty text,
  // colour names and non-hex digits give no colour.
  const ColourCase colours[] = {
      {"#FF0099FF", 0xFF0099FFU}, {"0xFF666666", 0xFF666666U}, {"#102030", 0xFF102030U},
      {"0x00000000", 0x00000000U}, {"0x7F112233", 0x7F112233U}, {"", std::nullopt},
      {"red", std::nullopt},       {"#GG0000", std::nullopt},
  };
  for (const auto& c : colours) EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
  // The output uses eight upper-case hex digits after "0x", whatever the input's case.
  EXPECT_EQ(FormatColour(0xFF0a0B0c), "0xFF0A0B0C");

  const ImageSpec bare = ParseImageSpec("common/base1.png");
  EXPECT_EQ(bare.file, "common/base1.png");
  EXPECT_FALSE(bare.source.has_value());
  const ImageSpec full = ParseImageSpec("file='power/p1.png' source='0,0,20,10' corner='2,3,4,5'");
  EXPECT_EQ(full.file, "power/p1.png");
  ASSERT_TRUE(full.source.has_value());
  EXPECT_EQ(*full.source, QRect(0, 0, 20, 10));
  EXPECT_EQ(full.corner, (Edges{2, 3, 4, 5}));

  CControlUI control;
  // Values may be quoted with single or double quotes and may hold spaces.
  control.ApplyAttributeList(R"(name="x" width="12" bkcolor="#FF010203" userdata='u d' visible="false")");
  EXPECT_EQ(control.GetName(), "x");
  EXPECT_EQ(control.GetFixedWidth(), 12);
  EXPECT_EQ(control.GetBkColor(), 0xFF010203U);
  EXPECT_EQ(control.GetUserData(), "u d");
  EXPECT_FALSE(control.IsVisible());
}

TEST(ControlState, EnabledCascadesAndResourceTextsFollowTheLanguage) {
  CPaintManagerUI manager;
  std::unique_ptr<CControlUI> root(CDialogBuilder::CreateFromText(
      R"(<VerticalLayout name="root"><HorizontalLayout name="box"><Control name="leaf"/></HorizontalLayout>
         <Control name="title" text="hello_key" resourcetext="true"/></VerticalLayout>)",
      nullptr, &manager));
  manager.AttachRoot(root.get());
  manager.FindControl("box")->SetEnabled(false);
  // A leaf reports the enabled state of its ancestors, and re-enabling the box restores it.
  EXPECT_FALSE(manager.FindControl("leaf")->IsEnabled());
  manager.FindControl("box")->SetEnabled(true);
  EXPECT_TRUE(manager.FindControl("leaf")->IsEnabled());

  std::string language = "en";
  // The provider captures `language` by reference, so changing it and calling ReloadText changes
  // the shown text.
  CResourceManager::Instance().SetTextProvider([&](std::string_view key) -> std::optional<std::string> {
    if (key == "hello_key") return language == "en" ? "Hello" : "你好";
    return std::nullopt;
  });
  CControlUI* title = manager.FindControl("title");
  EXPECT_EQ(title->GetText(), "Hello");
  // The raw text keeps the key as written in the layout.
  EXPECT_EQ(title->GetRawText(), "hello_key");
  language = "cn";
  root->ReloadText();
  EXPECT_EQ(title->GetText(), "你好");
  CResourceManager::Instance().SetTextProvider(nullptr);
  EXPECT_EQ(title->GetText(), "hello_key");  // unknown keys show the key
}

TEST(Notifications, EveryNotifierInOrderAndChangesDuringDelivery) {
  CPaintManagerUI manager;
  CControlUI sender;
  sender.SetName("sender");
  sender.SetManager(&manager);
  NotificationRecorder first, second, third;
  manager.AddNotifier(&first);
  manager.AddNotifier(&second);
  manager.AddNotifier(&third);
  // The second add is ignored: the first notifier's log holds one entry.
  manager.AddNotifier(&first);  // once only
  // The first removes the second while the message is delivered.
  first.onNotify = [&](TNotifyUI&) { manager.RemoveNotifier(&second); };
  sender.SendNotify("click", 7, -3);
  EXPECT_EQ(first.log, (std::vector<RecordedNotification>{{"click", "sender", 7, -3}}));
  // The second notifier is removed before its turn comes, yet the third one after it still
  // receives the message.
  EXPECT_TRUE(second.log.empty());
  EXPECT_EQ(third.log.size(), 1u);
}

TEST(Notifications, DeliveryStopsWhenAHandlerDestroysTheSender) {
  CPaintManagerUI manager;
  auto* sender = new CControlUI();
  sender->SetManager(&manager);
  NotificationRecorder first, second;
  // The handler deletes the sender; the pointer is not used again after the notification.
  first.onNotify = [&](TNotifyUI&) { delete sender; };
  manager.AddNotifier(&first);
  manager.AddNotifier(&second);
  sender->SendNotify("click");
  EXPECT_EQ(first.log.size(), 1u);
  EXPECT_TRUE(second.log.empty());
}

TEST(ControlTimers, FireReplaceAndDieWithTheirControl) {
  CPaintManagerUI manager;
  NotificationRecorder notifier;
  manager.AddNotifier(&notifier);
  // A QPointer turns null when the control is deleted, without the test tracking it.
  QPointer<CControlUI> control = new CControlUI();
  control->SetName("timed");
  control->SetManager(&manager);

  control->SetTimer(1, 5);
  control->SetTimer(2, 30);
  // Waits for three timer messages; the one sent first carries the timer id as its wParam.
  ASSERT_TRUE(SpinUntil([&] { return notifier.OfType("timer").size() >= 3; }));
  // The 5 ms timer fires before the 30 ms one does.
  EXPECT_EQ(notifier.OfType("timer").front(), (RecordedNotification{"timer", "timed", 1, 0}));

  // Arming id 1 again replaces it: one timer, the new period.
  control->SetTimer(1, 100000);
  control->KillTimer(2);
  notifier.log.clear();
  // A predicate that never holds just runs the event loop for 60 ms.
  SpinUntil([] { return false; }, 60);
  EXPECT_TRUE(notifier.log.empty());
  EXPECT_TRUE(control->HasTimer(1));
  EXPECT_FALSE(control->HasTimer(2));

  control->SetTimer(3, 1);
  // The 1 ms timer is still pending when its control dies, and nothing arrives afterwards.
  delete control.data();
  SpinUntil([] { return false; }, 30);
  EXPECT_TRUE(notifier.log.empty());
}

TEST(ControlTimers, RemovingAControlFromItsOwnTimerIsSafe) {
  CPaintManagerUI manager;
  CVerticalLayoutUI root;
  manager.AttachRoot(&root);
  auto* child = new CControlUI();
  child->SetName("child");
  root.Add(child);
  NotificationRecorder notifier;
  notifier.onNotify = [&](TNotifyUI& msg) {
    // The child is removed from inside its own timer notification.
    if (msg.sType == "timer") root.Remove(msg.pSender);
  };
  manager.AddNotifier(&notifier);
  child->SetTimer(9, 1);
  ASSERT_TRUE(SpinUntil([&] { return root.GetCount() == 0; }));
  SpinUntil([] { return false; }, 20);
  // Exactly one timer message arrives, so removing the child stopped its timer.
  EXPECT_EQ(notifier.OfType("timer").size(), 1u);
  EXPECT_EQ(manager.FindControl("child"), nullptr);
}

TEST(ControlFactory, KnowsTheCoreClassesWithoutRegardToCase) {
  auto& factory = CControlFactory::Instance();
  // The mixed cases check that lookups ignore case, and the class each control reports matches the
  // asked name ignoring case.
  for (const char* name : {"Control", "container", "VERTICALLAYOUT", "HorizontalLayout", "TabLayout"}) {
    std::unique_ptr<CControlUI> control(factory.Create(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_TRUE(NameEquals(control->GetClass(), name)) << name;
  }
  EXPECT_EQ(factory.Create("NoSuchClass"), nullptr);
  // The factory is a single instance, so this registration stays for the rest of the process; it
  // is then found under a lower-case name.
  factory.Register("Special", [] { return new Special(); });
  std::unique_ptr<CControlUI> special(factory.Create("special"));
  EXPECT_EQ(special->GetClass(), "Special");
}

}  // namespace
}  // namespace ririr
