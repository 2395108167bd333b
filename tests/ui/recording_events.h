#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/update_window_view.h"

// Records the update window's events as short texts; an optional hook runs on each.
class RecordingEvents : public ui::UpdateWindowEvents {
 public:
  void OnStartClicked() override { Record("start"); }
  void OnCloseClicked() override { Record("close"); }
  void OnFullUpdateClicked(bool checked) override { Record(checked ? "full:1" : "full:0"); }
  void OnKeyDown(int key_code) override { Record("key:" + std::to_string(key_code)); }

  std::vector<std::string> log;
  std::function<void(const std::string&)> on_event;

 private:
  void Record(const std::string& event) {
    log.push_back(event);
    if (on_event) on_event(event);
  }
};
