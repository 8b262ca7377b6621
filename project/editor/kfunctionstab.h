// The Shortcut Editor page of the main window: the card with the selected
// shortcut above its input tabs. The input tabs, the variant tree and the
// card's dialogs come with the editor.
#pragma once

#include <QString>
#include <QWidget>

namespace ValdruneQt {

class FunctionsTabCardWidget;
class XmlFunctionQt;

class FunctionsTab : public QWidget {
    Q_OBJECT
public:
    FunctionsTab();

    // Selects the last loaded shortcut when none is selected, shows the
    // selected one in the card and refills the card's shortcut list.
    void ReInitTab();
    FunctionsTabCardWidget* GetCard() const { return m_Card; }

signals:
    void AddNewFunctionSignal();
    void SetModeSignal(const QString& mode);
    void MakeModesListSignal(XmlFunctionQt* function);

private:
    FunctionsTabCardWidget* m_Card = nullptr;
    bool m_InReInit = false;
};

} // namespace ValdruneQt
