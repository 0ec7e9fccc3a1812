// The chat tests' store harness, for the screens here that are built on the chat store.
#include "chat/ChatFixture.cpp"
