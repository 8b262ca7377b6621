// The core store: the one object that owns every loaded settings document
// (profiles, shortcuts, wheel-event sets, the main settings, the options, the
// custom scripts, the host's hotkeys and the keyboard layouts), loads them at
// start-up, keeps the selections in the main settings, creates, duplicates,
// registers and removes documents, migrates old shortcuts, repairs stale
// macro references and saves what is unsaved when the host shuts down.
// Everything runs on the host's UI thread unless a member says otherwise.
// The settings folders come from SettingsFolders, which the store's folder
// members forward to.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

#include "ksettingsfolders.h"

class IMenu;
struct NotifyInfo;

namespace ValdruneQt {

class XmlCustomScripts;
class XmlFunctionQt;
class XmlLayoutQt;
class XmlMaxKbdx;
class XmlOptionsQt;
class XmlProfileQt;
class XmlValdruneQt;
class XmlWheelEventsQt;
class ValdrunePushButtonQt;

// ---- values the key engine's threads read ---------------------------------
// The tap window in milliseconds (300 until the options are read).
extern std::atomic<int> tapWindowMs;
// Copies of the options "noverbosity" and "allcategories".
extern std::atomic<bool> noVerbosityCached;
extern std::atomic<bool> allCategoriesCached;

// ---- shared constants and tables -------------------------------------------
// The time id of the profile that stands for the host's own key bindings.
extern const QString HostDefaultProfileId;
// Profiles that are never written by the shutdown save or the save commands.
extern const QStringList ProtectedProfileIds;
// Key ids of the Shift, Ctrl and Alt keys of the keyboard grids.
extern const QList<int> ModifierKeyIds;
// Virtual keys whose key-down an "Original key behavior" variant re-sent.
extern QVector<int> resentKeys;
// The separator the wheel-event texts are split at.
extern const QString PointSeparator;

// One enciphered macro of the Kestrabox pack.
struct KestraboxMacroRecord {
    QString filePath;
    QString name;
    QString category;
    QString buttonText;
    QString toolTip;
    QString internalCategory;
    QString body;
};

// The Kestrabox pack: its categories (a set), its macros by pack id (name,
// category), the enciphered ones by the same id, display texts by macro name,
// its menus by creation index and host macro ids by macro name.
extern QMap<QString, bool> KestraboxCategoryMap;
extern QMap<int, QPair<QString, QString>> KestraboxMacroMap;
extern QMap<int, KestraboxMacroRecord> KestraboxRecordMap;
extern QMap<QString, QString> KestraboxNameMap;
extern QMap<int, IMenu*> KestraboxMenuMap;
extern QMap<QString, int> KestraboxMacroIdCache;

// Codes of the macro repair, one per variant.
enum FixMacroCode {
    eFixMacroRepaired = -1,
    eFixMacroIndefinite = 0,
    eFixMacroNotFound = 1,
    eFixMacroDuplicated = 2,
};

class Valdrune {
public:
    // ---- folders ----------------------------------------------------------
    // The settings folders (SettingsFolders has the rules); the store's
    // members forward to it.
    static void GetSettingsDir(QString& out) { SettingsFolders::GetSettingsDir(out); }
    static void GetProfilesDir(QString& out) { SettingsFolders::GetProfilesDir(out); }
    static void GetFunctionsDir(QString& out) { SettingsFolders::GetFunctionsDir(out); }
    static void GetWheelEventsDir(QString& out) { SettingsFolders::GetWheelEventsDir(out); }
    static void GetLayoutsDir(QString& out) { SettingsFolders::GetLayoutsDir(out); }
    static void GetHostHotkeyFile(QString& out) { SettingsFolders::GetHostHotkeyFile(out); }
    static void GetWheelEventsExportFile(QString& out) { SettingsFolders::GetWheelEventsExportFile(out); }

    static QString GetSettingsDir() { return SettingsFolders::GetSettingsDir(); }
    static QString GetProfilesDir() { return SettingsFolders::GetProfilesDir(); }
    static QString GetFunctionsDir() { return SettingsFolders::GetFunctionsDir(); }
    static QString GetWheelEventsDir() { return SettingsFolders::GetWheelEventsDir(); }
    static QString GetLayoutsDir() { return SettingsFolders::GetLayoutsDir(); }

    // Makes sure the settings folder and its "profiles", "functions" and
    // "WheelEvents" folders exist. Reports nothing.
    static void CreateFolders() { SettingsFolders::CreateFolders(); }

    // ---- contents ---------------------------------------------------------
    static QVector<XmlProfileQt*>* GetProfilesList();
    static QVector<XmlFunctionQt*>* GetFunctionsList();
    static QVector<XmlWheelEventsQt*>* GetWheelEventsList();
    // Null before Init (the current layout also when none could be chosen).
    static XmlValdruneQt* GetMainSettings();
    static XmlOptionsQt* GetOptions();
    // Puts options (owned from now on, may be null) in place of the current
    // options document, which is deleted.
    static void SetOptions(XmlOptionsQt* options);
    static XmlCustomScripts* GetCustomScripts();
    static XmlMaxKbdx* GetMaxKbdx();
    static XmlLayoutQt* GetCurrentLayout();
    static void SetCurrentLayout(XmlLayoutQt* layout);
    // Copies: file name -> layout, and layout name -> file name.
    static QMap<QString, XmlLayoutQt*> GetLayouts();
    static QMap<QString, QString> GetLayoutNames();
    // The on-screen key button of the visual-interface key (kept for the
    // keyboard views; the store never looks into it).
    static ValdrunePushButtonQt* GetVisualKeyButton();
    static void SetVisualKeyButton(ValdrunePushButtonQt* button);

    // ---- start-up load ----------------------------------------------------
    static void LoadProfiles(const QString& folder);
    static void LoadFunctions(const QString& folder, QMap<QString, XmlFunctionQt*>& map,
                              QVector<XmlFunctionQt*>& list);
    static void LoadWheelEvents(const QString& folder, QMap<QString, XmlWheelEventsQt*>& map,
                                QVector<XmlWheelEventsQt*>& list);
    static void LoadLayouts();
    // Reads every settings folder and file into the store, settles the
    // selections and the current layout, registers the shutdown question
    // and migrates old shortcuts. Never fails. A folder's file that cannot
    // be read or is of another kind is reported and skipped. "Pexil.xml",
    // "PexilOptions.xml" or "PexilCustomScripts.xml" without a root element
    // starts from its template, one read only in part keeps what was read;
    // both are reported, and their bytes are kept in "<name>.damaged" (or
    // ".damaged.N") beside them before anything can write over them.
    static void Init();

    // ---- selection --------------------------------------------------------
    static XmlProfileQt* GetSelectedProfile();
    // The same, and the selected profile's "time" in `time` (the text the
    // profile was found by; empty when there is none).
    static XmlProfileQt* GetSelectedProfile(QString& time);
    static void SetSelectedProfile(XmlProfileQt* profile);
    static XmlFunctionQt* GetSelectedFunction();
    static void SetSelectedFunction(XmlFunctionQt* function);
    static XmlWheelEventsQt* GetSelectedWheelEvents();
    // Selects the set, keeps the option "wheelevents" its inverse, exports
    // the set and runs "valdruneUserSet.updateWheelEvents()" (also when the
    // export failed). Returns the export's file error code: 0 when the
    // export file was written or nothing was to be exported. Shows nothing:
    // the caller reports a failure.
    static int SetSelectedWheelEvents(XmlWheelEventsQt* wheelEvents);
    static int IndexOfSelectedWheelEvents();
    static XmlProfileQt* GetQuickProfile(int slot);

    // ---- lookups ----------------------------------------------------------
    static XmlProfileQt* GetProfile(int index);
    static XmlFunctionQt* GetFunction(int index);
    static int IndexOfProfile(const XmlProfileQt* profile);
    static int IndexOfFunction(const XmlFunctionQt* function);
    static XmlProfileQt* GetProfileByTime(const QString& time);
    static XmlFunctionQt* GetFunctionById(const QString& id);
    // GetSelectedProfile and GetFunctionById answer from indexes that the
    // store keeps in step with its own changes and the documents with theirs
    // (an "id" or "time" set through SetProperty or SetNodeAttribute, a
    // content replaced through SetContent or CopyContent calls this); an
    // answer is also checked against its document before it is given. Code
    // that changes a registered shortcut's id or a registered profile's time
    // in the DOM directly calls this.
    static void InvalidateLookups();
    // A number that moves on with every change of what the store's lookups
    // answer from: the lists of documents, the current main settings,
    // options and layout, and the shortcut ids and profile times (whose
    // edits call InvalidateLookups). Callers that keep answers of their own
    // compare it together with the documents' revisions.
    static quint64 LookupGeneration();

    // ---- options ----------------------------------------------------------
    // Whether the option is active; a missing option is added inactive.
    static bool GetNoVerbosityOption();
    static bool GetAllCategoriesOption();

    // ---- creation, registration, removal ----------------------------------
    // The store takes ownership of what it registers. A document whose file
    // name is held already gets a fresh unique name first.
    static XmlProfileQt* AddNewProfile();
    static bool AddProfile(XmlProfileQt* profile);
    static bool DuplicateProfile(XmlProfileQt* profile);
    static XmlFunctionQt* AddNewFunction(int kind);
    static bool AddFunction(XmlFunctionQt* function);
    static bool DuplicateFunction(XmlFunctionQt* function);
    static XmlWheelEventsQt* AddNewWheelEvents();
    static bool AddWheelEvents(XmlWheelEventsQt* wheelEvents);
    // Delete the document's file and the document. A document the store
    // does not hold is left alone.
    static void RemoveProfile(XmlProfileQt* profile);
    static void RemoveFunction(XmlFunctionQt* function);
    // Then selects the first set left (SetSelectedWheelEvents) and returns
    // that selection's export result (0 when none was selected).
    static int RemoveWheelEvents(XmlWheelEventsQt* wheelEvents);
    // Sorts the shortcut and profile lists again by "name", ties by "time",
    // after names changed in place (an import that overrode documents).
    static void SortLists();

    // ---- migration, macro repair, shutdown --------------------------------
    static bool MigrateFunction(XmlFunctionQt* function);
    static void MigrateFunctions();
    static bool FixMacro(const QString& keyText, int kind, XmlFunctionQt* function, const QString& input,
                         const QString& mode, int selection, int press, int modifiers, QString& message, int& code,
                         bool batch);
    static void FixProfileMacros();
    static void OnSystemShutdown(void* param, NotifyInfo* info);
    static void SaveOnShutdown();
    // The main window registers how it is closed before the shutdown save.
    static void SetCloseMainWindowHandler(std::function<void()> handler);

    // Deletes every document, empties every container and forgets the
    // shutdown registration: the module's shutdown calls it, after the
    // shutdown save and once the hooks are gone. Init may run again later.
    static void FreeDocuments();
    // Tests only: FreeDocuments, and the cached options back to their
    // starting values.
    static void ResetForTests();

private:
    Valdrune();
    ~Valdrune();
    static Valdrune& Store();
    static Valdrune s_Instance;

    QMap<QString, XmlProfileQt*> m_ProfileMap;
    QMap<QString, XmlFunctionQt*> m_FunctionMap;
    QMap<QString, XmlWheelEventsQt*> m_WheelEventsMap;
    QVector<XmlProfileQt*> m_ProfileList;
    QVector<XmlFunctionQt*> m_FunctionList;
    QVector<XmlWheelEventsQt*> m_WheelEventsList;
    ValdrunePushButtonQt* m_VisualKeyButton = nullptr;
    XmlCustomScripts* m_CustomScripts = nullptr;
    XmlLayoutQt* m_CurrentLayout = nullptr;
    XmlMaxKbdx* m_MaxKbdx = nullptr;
    XmlOptionsQt* m_Options = nullptr;
    XmlValdruneQt* m_MainSettings = nullptr;
    QMap<QString, XmlLayoutQt*> m_LayoutMap;
    QMap<QString, QString> m_LayoutNames;
    bool m_ShutdownRegistered = false;
    std::function<void()> m_CloseMainWindow;

    // Shortcuts by id (the first in file-name order wins), each with the
    // document and "properties" element its id was read from.
    struct FunctionIndexEntry {
        XmlFunctionQt* function = nullptr;
        QDomDocument document;
        QDomElement properties;
    };
    bool FunctionIndexEntryHolds(const FunctionIndexEntry& entry, const QString& id) const;
    void BuildFunctionIndex();
    bool m_FunctionIndexValid = false;
    QHash<QString, FunctionIndexEntry> m_FunctionIndex;

    // The main settings' element that holds the selected profile, and the
    // profile last found for that selection.
    QString SelectedProfileTime();
    XmlValdruneQt* m_SelectionSettings = nullptr;
    QDomDocument m_SelectionDocument;
    QDomElement m_SelectionElement;
    bool m_SelectionElementValid = false;
    XmlProfileQt* m_SelectedProfile = nullptr;
    QString m_SelectedProfileTime;
};

} // namespace ValdruneQt
