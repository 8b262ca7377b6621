// Read-only view of the host's own hotkey file (.kbdx): which virtual keys
// the host binds with which accelerator flags.
#pragma once

#include <QPair>
#include <QSet>
#include <QString>

#include "kxmldocumentqt.h"

namespace ValdruneQt {

class XmlMaxKbdx : public XmlDocumentQt {
    Q_OBJECT
public:
    // An empty file name draws a new unique one; the document starts empty.
    explicit XmlMaxKbdx(const QString& fileName = QString());
    ~XmlMaxKbdx() override;

    // Reads the host's hotkey file; true when it could be opened.
    bool Load();
    // Reads the given hotkey file; true when it could be opened. Otherwise
    // the document and the binding set are left empty.
    bool LoadFile(const QString& path);
    // Whether the host binds the key with exactly these accelerator flags
    // (3 plus 4 Shift, 8 Ctrl, 16 Alt). A set lookup: the keyboard hook asks
    // on every key event while "override" is off.
    bool HasShortcut(int key, int fVirt) const;

private:
    void CollectBindings();

    QSet<QPair<int, int>> m_Bindings;
};

} // namespace ValdruneQt
