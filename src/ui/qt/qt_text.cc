/*
 * Converts the program's UTF-8 text to QString with line breaks made uniform, and builds a font
 * with a list of Korean fallback families.
 */
#include "ui/qt/qt_text.h"

#include <QStringList>

namespace ui {

QString ToQt(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // CR LF is replaced first; otherwise the lone-CR step would turn it into two breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

QFont KoreanFont(int point_size, bool fixed_pitch) {
  QFont font;
  QStringList families;
  if (fixed_pitch) {
    families << QStringLiteral("굴림체") << QStringLiteral("GulimChe")
             << QStringLiteral("NanumGothicCoding");
  } else {
    families << QStringLiteral("굴림") << QStringLiteral("Gulim");
  }
  // These families come after the preferred ones, and Qt uses the first one installed.
  families << QStringLiteral("NanumGothic") << QStringLiteral("Noto Sans CJK KR");
  font.setFamilies(families);
  font.setPointSize(point_size);
  return font;
}

}  // namespace ui
