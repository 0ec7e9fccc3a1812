#include "calls/InviteGuests.h"

#include "calls/CallStore.h"

InviteGuests::InviteGuests(CallStore *calls, QWidget *parent) : QDialog(parent), m_calls(calls)
{
}
