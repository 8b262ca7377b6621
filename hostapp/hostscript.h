// The host program's script file: listener lines and user input to run
// without a person. One command a line:
//
//   # text                 a comment (blank lines are skipped too)
//   key COMBO              tap a key: "key F", "key ctrl+shift+A", "key F5"
//                          (modifiers go down in order, the key goes down
//                          and up, the modifiers come up in reverse order)
//   tap COMBO N            N taps of the combination in quick succession
//                          (40 ms apart, inside the tap window)
//   hold COMBO MS          the combination goes down, MS milliseconds pass,
//                          then it comes up
//   down COMBO / up COMBO  only the key-downs / only the key-ups
//   wait MS                MS milliseconds pass with the host running (the
//                          plug-ins' timers, threads and posted events)
//   context OBJECT [LEVEL [COUNT [NODES]]]
//                          sets the modify panel: OBJECT is nothing,
//                          no_modifier, editable_poly, edit_poly or
//                          unwrap_uvw; LEVEL a number or name (objects,
//                          vertex, edge, border, polygon, element); COUNT the
//                          selected sub-objects; NODES the selected nodes
//                          (default 1 with an object, else 0)
//   menu TITLE/ITEM[/...]  runs an item of the host's menu bar
//   menubar [TITLE]        prints the titles of the menu bar as shown
//                          ("Menu bar: &File | &Edit | ...") or, with a
//                          title, of that menu's entries ("Menu &File:
//                          New Scene | ..."), to the listener and standard
//                          output
//   windows                prints the shown top-level windows with their
//                          titles and geometry ("Windows: Valdrune host
//                          (0,0 1200x800) | ...")
//   screenshot FILE        saves the whole screen as an image
//   tab CAPTION            clicks the tab of that caption in a shown tab bar
//                          (the caption compared without "&" and outer blanks)
//   choose NAME TEXT       opens the shown combobox of object name NAME and
//                          picks the entry TEXT in its list, as a user does
//   click NAME             a left click at the centre of the one shown widget
//                          of object name NAME (it lands on the child there)
//   cell PATH | COLUMN [| TEXT]
//                          clicks a cell of a shown tree view: PATH names the
//                          row by the texts of column 1 from some level down,
//                          joined by "/" ("Tap/Single Tap"; outer blanks do
//                          not count), COLUMN is the column number; with TEXT
//                          the click must open a combobox editor over the
//                          cell, and TEXT is picked in its list
//   plus PATH | ENTRY      clicks the button in column 1 of that tree row and
//                          picks ENTRY in the menu it opens
//   answer BUTTON          in a run without a person, message boxes from
//                          now on get that button ("yes", "no", "ok", ...;
//                          see DialogAnswerer); without effect otherwise
//   > TEXT                 TEXT as a listener line, whatever it starts with
//   anything else          a listener line: it runs as a script and its
//                          result is printed, as typed into the listener
//
// Key names are those of host::VirtualKeyFromName. A line that cannot be
// done is reported with its number and the script goes on.
#pragma once

#include <QString>
#include <QStringList>

namespace host {

class HostWindow;

class ScriptRunner {
public:
    explicit ScriptRunner(HostWindow* window) : m_Window(window) {}

    // Runs every line of the file. False when the file cannot be read or
    // any line failed (see Errors()).
    bool RunFile(const QString& path);
    // Runs one line; false with an entry in Errors() when it failed.
    bool RunLine(const QString& line, int lineNumber);
    const QStringList& Errors() const { return m_Errors; }

    // Lets that much time pass while the host keeps running.
    static void Wait(int milliseconds);

private:
    bool Fail(int lineNumber, const QString& message);
    bool RunKeys(const QString& command, const QStringList& words, int lineNumber);
    bool RunContext(const QStringList& words, int lineNumber);
    bool RunCell(const QString& arguments, int lineNumber);
    bool RunPlus(const QString& arguments, int lineNumber);

    HostWindow* m_Window;
    QStringList m_Errors;
};

} // namespace host
