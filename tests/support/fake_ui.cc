/*
 * Records message boxes and answers them from a queue; the wait window and update window are fakes
 * that write what they are told into their FakeUi owner. The update window keeps its state in the
 * owner's shared WindowState, so a test can still read it after the program has destroyed the
 * view. Run() does not wait for clicks: it fires the event callbacks at once, following the
 * owner's flags.
 */
#include "fake_ui.h"

namespace testing_support {
namespace {

class FakeWaitWindow : public ui::WaitWindow {
 public:
  // Opening sets both flags and the destructor clears both, so wait_window_open stays true only
  // while the program still holds the window.
  explicit FakeWaitWindow(FakeUi* owner) : owner_(owner) {
    owner_->wait_window_open = true;
    owner_->busy_pointer = true;
  }
  ~FakeWaitWindow() override {
    owner_->wait_window_open = false;
    owner_->busy_pointer = false;
  }
  void SetText(const std::string& text) override { owner_->wait_texts.push_back(text); }

 private:
  FakeUi* owner_;
};

class FakeUpdateWindow : public ui::UpdateWindowView {
 public:
  FakeUpdateWindow(FakeUi* owner, ui::UpdateWindowEvents& events)
      : owner_(owner), events_(events), s_(owner->window) {
    s_->created = true;
  }
  void SetCaption(const std::string& t) override { s_->caption = t; }
  void SetMessage(const std::string& t) override {
    s_->message = t;
    s_->messages.push_back(t);
  }
  void SetMessage2(const std::string& t) override { s_->message2 = t; }
  void SetProgressLabel(const std::string& t) override {
    s_->progress_label = t;
    s_->labels.push_back(t);
  }
  void SetRemainingTime(const std::string& t) override { s_->remaining_time = t; }
  void SetAnimationVisible(bool v) override { s_->animation_visible = v; }
  void SetStartEnabled(bool e) override { s_->start_enabled = e; }
  void SetCloseEnabled(bool e) override { s_->close_enabled = e; }
  bool close_enabled() const override { return s_->close_enabled; }
  bool full_update_checked() const override { return s_->full_update; }
  void SetFullUpdateChecked(bool c) override { s_->full_update = c; }
  void SetBusyPointer(bool b) override { s_->busy = b; }
  void DrawProgress(int percent, const std::string& caption) override {
    s_->progress.push_back(percent);
    s_->progress_captions.push_back(caption);
  }
  void Repaint() override {}
  void ProcessEvents() override {}
  void ProcessEventsExceptInput() override {}
  // Run() stands in for the user, and each callback finishes before Run returns. With
  // full_update_on_run, the checkbox is ticked and its event is sent first. Start is pressed if
  // press_start_on_run is set, otherwise Close.
  void Run() override {
    s_->ran = true;
    closed_ = false;
    if (owner_->full_update_on_run) {
      s_->full_update = true;
      events_.OnFullUpdateClicked(true);
    }
    if (owner_->press_start_on_run) {
      events_.OnStartClicked();
    } else {
      events_.OnCloseClicked();
    }
  }
  void Close() override {
    closed_ = true;
    ++s_->closes;
  }

 private:
  FakeUi* owner_;
  ui::UpdateWindowEvents& events_;
  std::shared_ptr<FakeUi::WindowState> s_;
  bool closed_ = false;
};

}  // namespace

ui::Answer FakeUi::MessageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                              const std::string& title) {
  messages.push_back({text, buttons, icon, title});
  // An OK-only box takes no scripted answer. Other boxes take the next queued answer, then
  // default_answer once the queue is empty. Example: with answers {kYes}, two Yes/No questions get
  // kYes and then kNo.
  if (buttons == ui::Buttons::kOk) return ui::Answer::kOk;
  if (answers.empty()) return default_answer;
  ui::Answer a = answers.front();
  answers.pop_front();
  return a;
}

std::unique_ptr<ui::WaitWindow> FakeUi::ShowWaitWindow(const std::string& text) {
  auto w = std::make_unique<FakeWaitWindow>(this);
  w->SetText(text);
  return w;
}

std::unique_ptr<ui::UpdateWindowView> FakeUi::CreateUpdateWindow(ui::UpdateWindowEvents& events) {
  return std::make_unique<FakeUpdateWindow>(this, events);
}

std::vector<std::string> FakeUi::MessageTexts() const {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(m.text);
  return out;
}

}  // namespace testing_support
