#pragma once
// Texts between the logic (UTF-8 std::string, line breaks CR LF) and Qt.
#include <QtCore/QString>

#include <string>

namespace qm::ui {

inline QString toQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string fromQt(const QString& text) {
    return text.toStdString();
}

// A caption or message as shown: CR LF becomes one line break.
inline QString shownText(const std::string& text) {
    QString out = toQt(text);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

}  // namespace qm::ui
