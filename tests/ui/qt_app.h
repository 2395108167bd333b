#pragma once

#include <QApplication>
#include <QFont>

namespace ui {

// The one QApplication of the ui tests, made on first use with the font the screenshots expect.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    a->setFont(QFont(QStringLiteral("NanumGothic"), 10));
    return a;
  }();
  return *app;
}

}  // namespace ui
