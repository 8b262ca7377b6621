// The key handler: turns one recognised key gesture (virtual key, tap count,
// modifier mask, override flag) into the run of one shortcut variant for
// the current host context, with the fixed chain of fallback variants; and
// the keyboard hook's question whether a key has a variant in the current
// context. UI thread only.
#pragma once

#include <QString>

namespace ValdruneQt {

class ValdruneAction;

// Runs the variant of the shortcut assigned to the key for the gesture, or
// the first fallback variant that runs. Missing profile, layout, key id,
// shortcut or context: nothing happens.
void PexilKeyHandler(int vkCode, int count, int modifiers, bool override);

// Runs the variant of a prepared record when it still fits the current
// context; without probe, redraws after a run and tries the record's own
// fallback when nothing ran. True when something was run.
bool PexilVoiceHandler(ValdruneAction* action, bool probe);

// Whether the key has a variant (any tap count) in the current context.
bool ActionPerformed(int vkCode, int modifiers);

class XmlLayoutQt;
class XmlProfileQt;
// The same for a caller that has just read the selected profile and the
// current layout (the keyboard hook, once per event).
bool ActionPerformed(int vkCode, int modifiers, XmlProfileQt* profile, XmlLayoutQt* layout);

// The host context as the key handler sees it, exposed for tests and the
// diagnostics of the listener.
struct KeyContext {
    QString input;         // "Editable Poly", "Edit Poly", "Unwrap UVW", "No modifier", "Override Mode" or ""
    int contextNumber = 0; // 38, 39, 40, 42, 30 or 0 (also the string id naming the input)
    int level = 0;         // sub-object level of the object in the modify panel
    bool panelShowsObject = false;
    int selectedNodes = 0;
};
// False without the host's core interface.
bool DetectKeyContext(bool override, KeyContext& context);

} // namespace ValdruneQt
