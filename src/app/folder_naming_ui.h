#pragma once

#include <memory>
#include <string>

#include "platform/drive_map.h"
#include "report/price_changes.h"
#include "ui/ui.h"
#include "ui/update_window_view.h"

namespace app {

// The front end with every message box naming the folder on this computer beside each drive path
// of its text (platform::DriveMap::NameFolders), whichever part of the program wrote the message.
class FolderNamingUi : public ui::Ui {
 public:
  FolderNamingUi(ui::Ui& inner, const platform::DriveMap& drives)
      : inner_(inner), drives_(drives) {}

  ui::Answer MessageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                        const std::string& title) override {
    return inner_.MessageBox(drives_.NameFolders(text), buttons, icon, title);
  }
  std::unique_ptr<ui::WaitWindow> ShowWaitWindow(const std::string& text) override {
    return inner_.ShowWaitWindow(text);
  }
  std::unique_ptr<ui::UpdateWindowView> CreateUpdateWindow(
      ui::UpdateWindowEvents& events) override {
    return inner_.CreateUpdateWindow(events);
  }
  void ShowPriceChanges(const report::PriceChanges& changes) override {
    inner_.ShowPriceChanges(changes);
  }

 private:
  ui::Ui& inner_;
  const platform::DriveMap& drives_;
};

}  // namespace app
