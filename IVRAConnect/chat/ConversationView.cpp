#include "chat/ConversationView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "chat/ChatNavigation.h"

ConversationView::ConversationView(ChatNavigation *navigation, QString conversationId, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_conversationId(std::move(conversationId))
{
    setObjectName(QStringLiteral("conversationView"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_conversationId, this), 0, Qt::AlignCenter);
}
