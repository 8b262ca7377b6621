// Small operations on the selected shortcut's variant tree: tests for a
// mode, a modifiers level or a press level, and additions of them that keep
// the shortcut's kind in step and tell the views (the editor shows the
// place, the Shortcut Manager redraws the shortcut's row). Every operation
// answers false at once for an empty input, an empty mode (except HasMode)
// and when no shortcut is selected. UI thread only.
#pragma once

#include <QString>

namespace ValdruneQt {

bool HasPress(const QString& input, const QString& mode, int selection, int modifiers, int press);
bool HasModifiers(const QString& input, const QString& mode, int selection, int modifiers);
bool HasMode(const QString& input, const QString& mode);

bool AddPress(const QString& input, const QString& mode, int selection, int modifiers, int press);
bool AddModifiers(const QString& input, const QString& mode, int selection, int modifiers);
bool ChangeInputMode(const QString& input, const QString& mode);
bool AddMode(const QString& input, const QString& mode);

} // namespace ValdruneQt
