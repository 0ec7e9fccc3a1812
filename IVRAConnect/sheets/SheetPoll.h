// SheetPoll: keeps an open workbook in step with other people's changes (every poll interval,
// while the workbook is visible: save what is pending, else pull) and frames the sheet
// operations: save first, run in the operation chain, keep the failure, pull afterwards.
#pragma once

#include <QCoroTask>
#include <optional>

#include "service/Timers.h"
#include "sheets/SheetWorkbook.h"

class SheetPoll {
public:
    explicit SheetPoll(SheetWorkbook &book) : m_book(book) { }
    ~SheetPoll();
    SheetPoll(const SheetPoll &) = delete;
    SheetPoll &operator=(const SheetPoll &) = delete;

    // Replaces a running poll; the first cycle comes one interval later.
    void start();
    // Ends the poll and saves what is pending; see SheetWorkbook::stop.
    QCoro::Task<bool> stop();
    QCoro::Task<> sync();
    QCoro::Task<std::optional<WorkbookMeta>> runSheet(SheetWorkbook::SheetOperation operation);

private:
    void arm();
    // One cycle: a reload still owed, else a save of what is pending, else a pull.
    QCoro::Task<> cycle(quint64 generation);
    // Inside the chain: the pull itself.
    QCoro::Task<bool> pull();
    // Inside the chain: the owed reload, when it is still owed.
    QCoro::Task<bool> retryReload();
    // Inside the chain: the operation with its failure kept in `sheetError`.
    QCoro::Task<std::optional<WorkbookMeta>> runOperation(SheetWorkbook::SheetOperation operation);

    SheetWorkbook &m_book;
    Timers::Id m_timer = 0;
    quint64 m_generation = 0;
    bool m_running = false;
};
