// RowRig: message rows on screen over a test chat store holding conversation "c1" with Ada (the
// signed-in user) and Grace, and the lookups the row tests share.
#pragma once

#include <QTextEdit>
#include <QWidget>

#include "ChatFixture.h"
#include "chat/MessageRow.h"
#include "viewkit/ImageCache.h"

// The row's height at 600 points wide, measured as the list measures it.
inline int heightAt600(const QWidget *row)
{
    return row->hasHeightForWidth() ? row->heightForWidth(600) : row->sizeHint().height();
}

// A connected store holding one conversation's messages, and rows made over it.
struct RowRig {
    explicit RowRig(bool connected = true)
    {
        h.startWith({chatConversation("c1")}, connected);
        host.resize(600, 300);
        host.show();
    }

    MessageRow *make(const Message &message, std::optional<Message> parent = std::nullopt,
                     std::shared_ptr<const MessageRowParts> parts = nullptr)
    {
        h.store->add("c1", {message});
        MessageRow::Inputs inputs;
        inputs.message = message;
        inputs.mine = message.sender.id == ada;
        inputs.parent = std::move(parent);
        inputs.names = {{ada, "Ada"}, {grace, "Grace"}};
        inputs.onJump = [this](const QString &id) { jumps << id; };
        inputs.chat = h.store.get();
        auto *row = new MessageRow(inputs, {1.0, &images, std::move(parts)}, &host);
        row->setGeometry(0, 0, 600, heightAt600(row));
        row->show();
        return row;
    }

    // Hands the row the store's copy of its message, as the list does after a change.
    void follow(MessageRow *row)
    {
        for (const Message &message : h.store->messages("c1"))
            if (message.id == row->message().id || (message.clientMessageId && message.clientMessageId == row->message().clientMessageId)) {
                MessageRow::Inputs inputs = row->inputs();
                inputs.message = message;
                row->setInputs(inputs);
            }
    }

    ChatHarness h;
    ImageCache images;
    QWidget host;
    QStringList jumps;
};

// The row's piece of that name while it shows; a missing piece fails the test.
template <typename T = QWidget>
T *shown(const MessageRow *row, const QString &name)
{
    for (T *child : row->findChildren<T *>(name))
        if (child->isVisibleTo(const_cast<MessageRow *>(row)))
            return child;
    return nullptr;
}

inline QTextEdit *field(const MessageRow *row)
{
    return shown<QTextEdit>(row, "editField");
}

