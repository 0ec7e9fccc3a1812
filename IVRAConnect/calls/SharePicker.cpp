#include "calls/SharePicker.h"

#include "calls/CallStore.h"

SharePicker::SharePicker(CallStore *calls, QWidget *parent) : QDialog(parent), m_calls(calls)
{
}
