// One action of the Kestrabox table: a pack macro, known by its pack id.
// Running it runs the host macro script of the same name (category
// "Valdrune") when the host has one, else the enciphered macro's own script
// body; either way inside an undo hold named after the macro.
#pragma once

#include "pmax.h"

namespace ValdruneQt {

class KestraboxActionItem : public ActionItem {
public:
    // Button text and menu text both take text.
    KestraboxActionItem(int id, const WStr& text, const WStr& category);
    ~KestraboxActionItem() override;

    int GetId() override;
    // True when the pack macro ran and reported success.
    bool ExecuteAction() override;
    void GetButtonText(WStr& text) override;
    void GetMenuText(WStr& text) override;
    // The button text.
    void GetDescriptionText(WStr& text) override;
    void GetCategoryText(WStr& text) override;
    bool IsChecked() override;
    bool IsIndeterminate() override;
    bool IsItemVisible() override;
    bool IsEnabled() override;
    // The table keeps its items: nothing happens.
    void DeleteThis() override;

    // Sets button text and menu text.
    void SetText(const WStr& text);
    void SetCategory(const WStr& category);

private:
    int m_Id;
    WStr m_ButtonText;
    WStr m_MenuText;
    WStr m_CategoryText;
};

} // namespace ValdruneQt
