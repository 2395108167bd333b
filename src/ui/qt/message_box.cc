/*
 * Builds a QMessageBox from plain strings. The text goes through WithUnbrokenPaths and is shown as
 * plain text, and the buttons get Korean captions. The caller shows the box.
 */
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

QString WithUnbrokenPaths(const QString& text) {
  constexpr QChar kWordJoiner(0x2060);
  QString out;
  out.reserve(text.size() * 2);
  qsizetype token = 0;  // start of the current run of non-space characters
  // Runs one step past the end so the last word is flushed; each stop at a space or at the end
  // writes the word before it, then the space itself.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QStringView word = QStringView(text).mid(token, i - token);
    const bool path = word.contains(u'\\') || word.contains(u'/');
    for (qsizetype k = 0; k < word.size(); ++k) {
      // No joiner goes before the second half of a surrogate pair, which would split one
      // character. Example: "C:\a b" becomes C, joiner, :, joiner, \, joiner, a, then " b"
      // unchanged.
      if (path && k > 0 && !word[k].isLowSurrogate()) out += kWordJoiner;
      out += word[k];
    }
    if (i < text.size()) out += text[i];
    token = i + 1;
  }
  return out;
}

std::unique_ptr<QMessageBox> MakeMessageBox(const std::string& text, Buttons buttons, Icon icon,
                                            const std::string& title,
                                            const std::string& program_name, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setIcon(ToQtIcon(icon));
  box->setWindowTitle(ToQt(title.empty() ? program_name : title));
  // Plain text, so characters such as < in paths are not read as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(WithUnbrokenPaths(ToQt(text)));
  if (buttons == Buttons::kYesNo) {
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("예(&Y)"));
    box->button(QMessageBox::No)->setText(QStringLiteral("아니요(&N)"));
    // Enter answers Yes and Esc answers No.
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
  } else {
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
  }
  return box;
}

}  // namespace ui
