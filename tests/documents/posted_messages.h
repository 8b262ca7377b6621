// Collects the numbered messages posted to the event recipient.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QVector>

#include "krecipienteventqt.h"

namespace documents_test {

struct PostedMessage {
    int code;
    QVariant value1, value2, value3, value4;
};

class PostedMessages : public QObject {
public:
    PostedMessages()
    {
        ValdruneQt::EnsureRecipient();
        if (ValdruneQt::Recipient())
            ValdruneQt::Recipient()->installEventFilter(this);
        Take(); // drop what earlier code left queued
    }
    ~PostedMessages() override
    {
        if (ValdruneQt::Recipient())
            ValdruneQt::Recipient()->removeEventFilter(this);
    }

    // Delivers what is queued and returns it, oldest first.
    QVector<PostedMessage> Take()
    {
        if (ValdruneQt::Recipient())
            QCoreApplication::sendPostedEvents(ValdruneQt::Recipient(), ValdruneQt::EventWMWithParameters::EventType);
        QVector<PostedMessage> taken;
        taken.swap(m_Messages);
        return taken;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != ValdruneQt::EventWMWithParameters::EventType)
            return false;
        auto* message = static_cast<ValdruneQt::EventWMWithParameters*>(event);
        m_Messages.append({message->code, message->value1, message->value2, message->value3, message->value4});
        return true; // the tests only look; nothing else handles it
    }

private:
    QVector<PostedMessage> m_Messages;
};

} // namespace documents_test
