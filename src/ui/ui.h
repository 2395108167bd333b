#pragma once

#include <memory>
#include <string>

namespace report {
struct PriceChanges;
}  // namespace report

namespace ui {

enum class Icon { kNone, kInformation, kCritical, kQuestion };
enum class Buttons { kOk, kYesNo };
enum class Answer { kOk, kYes, kNo };

// The wait-message window frmMsg. Creating it loads and shows it with the busy pointer; destroying
// it unloads it and restores the normal pointer.
class WaitWindow {
 public:
  virtual ~WaitWindow() = default;
  // Sets the panel's text (panMsg) and repaints at once.
  virtual void SetText(const std::string& text) = 0;
};

class UpdateWindowEvents;
class UpdateWindowView;

// The front end the program's logic talks to: Qt windows, the terminal, or a recording fake.
class Ui {
 public:
  virtual ~Ui() = default;
  // A modal message box. An empty title means "no title of its own" (the program's name shows).
  // Texts use CR LF line breaks as the program writes them; views render them as line breaks.
  virtual Answer MessageBox(const std::string& text, Buttons buttons, Icon icon,
                            const std::string& title) = 0;
  virtual std::unique_ptr<WaitWindow> ShowWaitWindow(const std::string& text) = 0;
  // Creates (does not yet show) the update window frm보험약품갱신, wired to `events`.
  virtual std::unique_ptr<UpdateWindowView> CreateUpdateWindow(UpdateWindowEvents& events) = 0;
  // After a run's success message: what the run changed (the counts, the sum of the differences
  // on price cuts, the table of changes). Views without a window of their own show nothing: the
  // program prints the counts when it ends.
  virtual void ShowPriceChanges(const report::PriceChanges& /*changes*/) {}
};

}  // namespace ui
