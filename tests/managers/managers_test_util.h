// Helpers of the manager pages' tests: the main window's fixture store
// (layouts, four profiles with two protected, three shortcuts), the store's
// answers to real message boxes, a record of the messages posted to the
// recipient, drags answered without a drag loop, and file dialogs answered.
#pragma once

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "../mainwindow/mainwindow_test_util.h"
#include "../store/store_test_util.h"
#include "kdragseam.h"
#include "kfunctionstab.h"
#include "krecipienteventqt.h"
#include "krenamedlgqt.h"

namespace managers_test {

using namespace ValdruneQt;
using mainwindow_test::FlushDeletes;
using mainwindow_test::kAlphaTime;
using mainwindow_test::kBetaTime;
using mainwindow_test::kEtaId;
using mainwindow_test::kThetaId;
using mainwindow_test::kZetaId;

// The numbered messages posted to the recipient, in order; they are still
// handled unless swallow is set.
class PostedMessages : public QObject {
public:
    explicit PostedMessages(bool swallow = false) : m_Swallow(swallow)
    {
        EnsureRecipient();
        Recipient()->installEventFilter(this);
    }
    ~PostedMessages() override
    {
        if (Recipient())
            Recipient()->removeEventFilter(this);
    }
    struct Message {
        int code;
        QVariant v1, v2, v3, v4;
    };
    QList<Message> messages;
    QList<int> Codes() const
    {
        QList<int> codes;
        for (const Message& m : messages)
            codes.append(m.code);
        return codes;
    }
    // Delivers what is posted and returns the codes seen.
    QList<int> Deliver()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, 0);
        return Codes();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == EventWMWithParameters::EventType) {
            auto* e = static_cast<EventWMWithParameters*>(event);
            messages.append({e->code, e->value1, e->value2, e->value3, e->value4});
            if (m_Swallow)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_Swallow;
};

// Drags answered at once: the payload's formats and bytes are kept.
struct DragRecord {
    int count = 0;
    QStringList formats;
    QMap<QString, QByteArray> data;
    QString text;
    QSize pixmapSize;
};

inline std::shared_ptr<DragRecord> RecordDrags()
{
    auto record = std::make_shared<DragRecord>();
    DragSeam::SetDragHandler([record](QDrag* drag) {
        ++record->count;
        const QMimeData* mime = drag->mimeData();
        record->formats = mime->formats();
        for (const QString& format : mime->formats())
            record->data.insert(format, mime->data(format));
        record->text = mime->text();
        record->pixmapSize = drag->pixmap().size();
        return Qt::CopyAction;
    });
    return record;
}

class ManagersTest : public mainwindow_test::MainWindowTest {
protected:
    void TearDown() override
    {
        DragSeam::SetDragHandler({});
        MainWindowTest::TearDown();
    }

    // The next file dialogs answer these paths in turn (then cancel).
    static void AnswerFileDialogs(QStringList paths, QStringList* captions = nullptr)
    {
        auto queue = std::make_shared<QStringList>(std::move(paths));
        DialogSeam::SetFileDialogHandler([queue, captions](int, const QString& caption, const QString&, const QString&) {
            if (captions)
                captions->append(caption);
            return queue->isEmpty() ? QString() : queue->takeFirst();
        });
    }

    static QString Folder(const QString& kind)
    {
        return kind == "profiles" ? Valdrune::GetProfilesDir() : Valdrune::GetFunctionsDir();
    }
};

} // namespace managers_test
