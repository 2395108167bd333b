#pragma once

#include <string>

namespace ui {

// What the update window frm보험약품갱신 reports to the program's logic.
class UpdateWindowEvents {
 public:
  virtual ~UpdateWindowEvents() = default;
  virtual void OnStartClicked() = 0;                   // cmdStart
  virtual void OnCloseClicked() = 0;                   // cmdClose
  virtual void OnFullUpdateClicked(bool checked) = 0;  // chk전체, after its value changed
  virtual void OnKeyDown(int key_code) = 0;            // Windows key codes: 27 is Esc
};

// The controls of the update window, as the logic drives them. Setting a text does not repaint;
// Repaint() does, and ProcessEvents() lets pending input and painting happen.
class UpdateWindowView {
 public:
  virtual ~UpdateWindowView() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetMessage(const std::string& text) = 0;        // lab메세지
  virtual void SetMessage2(const std::string& text) = 0;       // lab메세지2
  virtual void SetProgressLabel(const std::string& text) = 0;  // Label2
  // The estimate of the time left, shown beside Label2's count; empty hides it.
  virtual void SetRemainingTime(const std::string& text) = 0;
  virtual void SetAnimationVisible(bool visible) = 0;  // gifAni
  virtual void SetStartEnabled(bool enabled) = 0;      // cmdStart
  virtual void SetCloseEnabled(bool enabled) = 0;      // cmdClose
  virtual bool close_enabled() const = 0;
  virtual bool full_update_checked() const = 0;         // chk전체
  virtual void SetFullUpdateChecked(bool checked) = 0;  // without a click event
  virtual void SetBusyPointer(bool busy) = 0;           // Screen.MousePointer 11 / 0
  // Draws picSubPercentage: `percent` (already cut to four digits) and the text placed and
  // inverted under the bar as ui/progress_display.h computes it.
  virtual void DrawProgress(int percent, const std::string& caption) = 0;
  virtual void Repaint() = 0;
  virtual void ProcessEvents() = 0;
  // Lets pending painting and window-system events happen, holding user input back for later.
  virtual void ProcessEventsExceptInput() = 0;
  // Shows the window and serves its events until Close() (or the window is otherwise closed).
  // A ProgramEnd thrown by an event handler closes the window and is rethrown from here.
  virtual void Run() = 0;
  virtual void Close() = 0;
};

}  // namespace ui
