#include "ui/qt/update_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/qt/key_codes.h"
#include "ui/qt/percentage_box.h"
#include "ui/qt/program_icon.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/spinner.h"

namespace ui {

// The top-level widget: refuses to close unless the program closed it, and hands every key press
// aimed at it or its controls to the window first.
class QtUpdateWindow::Form : public QWidget {
 public:
  explicit Form(QtUpdateWindow* owner)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowMinimizeButtonHint),
        owner_(owner) {
    qApp->installEventFilter(this);
  }

 protected:
  // A close request of the window system (the title bar's close box, Alt+F4) is a click of
  // cmdClose, and refused as that button is while a run is going.
  void closeEvent(QCloseEvent* event) override {
    if (!owner_->closed_ && owner_->close_->isEnabled()) {
      owner_->Dispatch([this] { owner_->events_.OnCloseClicked(); });
    }
    if (owner_->closed_) {
      event->accept();
    } else {
      event->ignore();
    }
  }

  // Enter that no control took presses the default button, cmdStart.
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && owner_->start_->isEnabled()) {
      owner_->start_->click();
    } else {
      QWidget::keyPressEvent(event);
    }
  }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && IsFirstReceiver(target)) {
      owner_->OnKey(static_cast<QKeyEvent*>(event)->key());
    }
    return false;
  }

 private:
  // A key press the focused control ignores travels on to its parents, passing the application's
  // filter again each time; only its first delivery counts.
  bool IsFirstReceiver(QObject* target) const {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == this) return target == focus;
    return target == this;
  }

  QtUpdateWindow* owner_;
};

namespace {

// The size the suite's window has always had, where the screen has room for it.
const QSize kDesignedSize(560, 430);

QLabel* AddLabel(QWidget* parent, QLayout* layout, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  return label;
}

QFrame* AddFrame(QWidget* parent, QBoxLayout* layout, const char* name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromUtf8(name));
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  layout->addWidget(frame);
  return frame;
}

}  // namespace

QtUpdateWindow::QtUpdateWindow(UpdateWindowEvents& events, bool press_start)
    : events_(events), press_start_(press_start), form_(std::make_unique<Form>(this)) {
  BuildControls();
}

QtUpdateWindow::~QtUpdateWindow() {
  SetBusyPointer(false);
  closed_ = true;
  form_.reset();
}

void QtUpdateWindow::BuildControls() {
  QWidget* form = form_.get();
  form->setObjectName(QStringLiteral("frm보험약품갱신"));
  form->setWindowTitle(QStringLiteral("약가갱신"));
  form->setWindowIcon(ProgramIcon());
  form->setFont(KoreanFont(10));
  // The panels scroll inside the window and the buttons stay below them, so that 시작 and 닫기 are
  // on the screen whatever its size and scale (FitToScreen).
  auto* form_layout = new QVBoxLayout(form);
  auto* scroll = new QScrollArea(form);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  form_layout->addWidget(scroll, 1);
  auto* panels = new QWidget(scroll);
  scroll->setWidget(panels);
  auto* layout = new QVBoxLayout(panels);
  layout->setContentsMargins(0, 0, 0, 0);
  form = panels;

  QFrame* banner = AddFrame(form, layout, "Picture1");
  auto* banner_layout = new QVBoxLayout(banner);
  QLabel* title =
      AddLabel(banner, banner_layout, "Label4", QStringLiteral("타르넥사 약가갱신 프로그램"));
  QFont title_font = KoreanFont(16);
  title_font.setBold(true);
  title->setFont(title_font);
  QLabel* maker = AddLabel(banner, banner_layout, "Label5",
                           QStringLiteral("(주)타르네시스템  http://www.tarnesystem.co.kr"));
  maker->setAlignment(Qt::AlignRight);
  maker->setWordWrap(true);

  QFrame* options = AddFrame(form, layout, "Picture2");
  auto* options_layout = new QVBoxLayout(options);
  options_layout->setSpacing(1);
  for (const char* line : {"상품마스터 및 약가자료를 갱신합니다. 현재약가 파일이 최근",
                           "에 고시된 약가파일인지 확인 후 작업하시기 바랍니다.",
                           " 초기설치나 약가데이터가 손상되었을 경우엔 전체약가갱신을 체크하세요.",
                           "존재하지 않는 표준코드는 신규상품으로 자동등록됩니다."}) {
    AddLabel(options, options_layout, "Label1", QString::fromUtf8(line))->setWordWrap(true);
  }
  options_layout->addSpacing(6);
  full_update_ = new QCheckBox(QStringLiteral("전체약가갱신"), options);
  full_update_->setObjectName(QStringLiteral("chk전체"));
  options_layout->addWidget(full_update_);

  QFrame* progress = AddFrame(form, layout, "Picture4");
  auto* progress_layout = new QVBoxLayout(progress);
  QLabel* heading =
      AddLabel(progress, progress_layout, "Label6", QStringLiteral("▶ 약가갱신 진행상황"));
  QFont heading_font = heading->font();
  heading_font.setBold(true);
  heading->setFont(heading_font);
  auto* status_row = new QHBoxLayout;
  progress_layout->addLayout(status_row);
  message_ = new QLabel(progress);
  message_->setObjectName(QStringLiteral("lab메세지"));
  message_->setTextFormat(Qt::PlainText);
  message_->setMinimumWidth(10);
  status_row->addWidget(message_, 1);
  animation_ = new Spinner(progress);
  animation_->setObjectName(QStringLiteral("gifAni"));
  animation_->setFixedSize(24, 24);
  status_row->addWidget(animation_);
  message2_ = AddLabel(progress, progress_layout, "lab메세지2", QString());
  auto* count_row = new QHBoxLayout;
  progress_layout->addLayout(count_row);
  progress_label_ = AddLabel(progress, count_row, "Label2", QString());
  progress_label_->setMinimumWidth(10);
  count_row->setStretchFactor(progress_label_, 1);
  remaining_ = AddLabel(progress, count_row, "labRemaining", QString());
  remaining_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  percentage_ = new PercentageBox(progress);
  percentage_->setObjectName(QStringLiteral("picSubPercentage"));
  percentage_->setFixedHeight(24);
  progress_layout->addWidget(percentage_);

  layout->addStretch(1);
  form = form_.get();
  form->resize(kDesignedSize);
  auto* buttons = new QHBoxLayout;
  form_layout->addLayout(buttons);
  buttons->addStretch(1);
  start_ = new QPushButton(QStringLiteral("시작"), form);
  start_->setObjectName(QStringLiteral("cmdStart"));
  close_ = new QPushButton(QStringLiteral("닫기"), form);
  close_->setObjectName(QStringLiteral("cmdClose"));
  buttons->addWidget(start_);
  buttons->addWidget(close_);
  // Enter on a focused button presses that button; elsewhere it presses start (keyPressEvent).
  start_->setDefault(true);
  start_->setAutoDefault(true);
  close_->setAutoDefault(true);

  QObject::connect(start_, &QPushButton::clicked, form,
                   [this] { Dispatch([this] { events_.OnStartClicked(); }); });
  QObject::connect(close_, &QPushButton::clicked, form,
                   [this] { Dispatch([this] { events_.OnCloseClicked(); }); });
  QObject::connect(full_update_, &QCheckBox::clicked, form, [this](bool checked) {
    Dispatch([this, checked] { events_.OnFullUpdateClicked(checked); });
  });
}

void QtUpdateWindow::SetCaption(const std::string& text) { form_->setWindowTitle(ToQt(text)); }
void QtUpdateWindow::SetMessage(const std::string& text) { message_->setText(ToQt(text)); }
void QtUpdateWindow::SetMessage2(const std::string& text) { message2_->setText(ToQt(text)); }
void QtUpdateWindow::SetProgressLabel(const std::string& text) {
  progress_label_->setText(ToQt(text));
}
void QtUpdateWindow::SetAnimationVisible(bool visible) { animation_->setVisible(visible); }
void QtUpdateWindow::SetRemainingTime(const std::string& text) { remaining_->setText(ToQt(text)); }

// chk전체 only means something before the start: it is locked with the start button, so that a
// click during the run cannot pop up its warning in the middle of it.
void QtUpdateWindow::SetStartEnabled(bool enabled) {
  start_->setEnabled(enabled);
  full_update_->setEnabled(enabled);
}
void QtUpdateWindow::SetCloseEnabled(bool enabled) { close_->setEnabled(enabled); }
bool QtUpdateWindow::close_enabled() const { return close_->isEnabled(); }
bool QtUpdateWindow::full_update_checked() const { return full_update_->isChecked(); }

void QtUpdateWindow::SetFullUpdateChecked(bool checked) {
  full_update_->setChecked(checked);  // emits toggled, not clicked: the logic hears nothing
}

void QtUpdateWindow::SetBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void QtUpdateWindow::DrawProgress(int percent, const std::string& caption) {
  percentage_->Draw(percent, caption);
}

void QtUpdateWindow::Repaint() { form_->repaint(); }

void QtUpdateWindow::ProcessEvents() {
  QCoreApplication::processEvents();
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void QtUpdateWindow::ProcessEventsExceptInput() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

// The window at the size its panels ask for (at least the size the suite's window always had),
// but never larger than the screen's free area less the window manager's frame, and placed inside
// that area. Once shown, the frame is known and the fit is made again with it.
void QtUpdateWindow::FitToScreen() {
  QScreen* screen = form_->screen() != nullptr ? form_->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QSize frame = form_->frameGeometry().size() - form_->geometry().size();
  if (!form_->isVisible() || frame.isEmpty()) frame = QSize(16, 48);  // a usual title bar
  const QSize wanted = form_->sizeHint().expandedTo(kDesignedSize);
  const QSize size = wanted.boundedTo(area.size() - frame);
  form_->resize(size);
  QRect placed(QPoint(), size + frame);
  placed.moveCenter(area.center());
  placed.moveTopLeft(
      QPoint(std::max(area.left(), placed.left()), std::max(area.top(), placed.top())));
  form_->move(placed.topLeft());
}

void QtUpdateWindow::Run() {
  if (!closed_) {
    FitToScreen();
    form_->show();
    QTimer::singleShot(100, form_.get(), [this] { FitToScreen(); });
    if (press_start_) {
      QTimer::singleShot(0, form_.get(),
                         [this] { Dispatch([this] { events_.OnStartClicked(); }); });
    }
    loop_.exec();
  }
  if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

void QtUpdateWindow::Close() {
  closed_ = true;
  form_->close();
  loop_.quit();
}

QWidget& QtUpdateWindow::widget() { return *form_; }

void QtUpdateWindow::Dispatch(const std::function<void()>& handler) {
  if (pending_ || closed_) return;  // the program is ending: no further events
  try {
    handler();
  } catch (...) {
    pending_ = std::current_exception();
    Close();
  }
}

void QtUpdateWindow::OnKey(int qt_key) {
  const int code = WindowsKeyCode(qt_key);
  if (code != 0) Dispatch([this, code] { events_.OnKeyDown(code); });
}

}  // namespace ui
