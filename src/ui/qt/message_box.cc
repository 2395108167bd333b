#include "ui/qt/message_box.h"

#include <QPushButton>

#include "ui/qt/qt_text.h"

namespace ui {
namespace {

QMessageBox::Icon ToQtIcon(Icon icon) {
  switch (icon) {
    case Icon::kInformation:
      return QMessageBox::Information;
    case Icon::kCritical:
      return QMessageBox::Critical;
    case Icon::kQuestion:
      return QMessageBox::Question;
    case Icon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, Buttons buttons, Icon icon,
                                            const std::string& title,
                                            const std::string& program_name, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(ToQtIcon(icon));
  box->setWindowTitle(ToQt(title.empty() ? program_name : title));
  box->setTextFormat(Qt::PlainText);
  box->setText(ToQt(text));
  if (buttons == Buttons::kYesNo) {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("예(&Y)"));
    box->button(QMessageBox::No)->setText(QStringLiteral("아니요(&N)"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
  } else {
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
  }
  return box;
}

}  // namespace ui
