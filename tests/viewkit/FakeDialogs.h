// FakeDialogs: answers the file dialogs of SuiteFiles from the test while it lives, recording what
// they were asked; the real dialogs come back afterwards.
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "viewkit/SuiteFiles.h"

struct FakeDialogs {
    std::optional<QString> saveAnswer;
    std::optional<QString> openAnswer;
    QStringList openManyAnswer;  // empty: cancelled
    QStringList promptsAsked;
    QStringList proposedNames;
    QList<QStringList> filtersAsked;
    std::function<void()> onAsked;  // called as the save dialog is asked

    FakeDialogs()
    {
        SuiteFiles::Dialogs dialogs;
        dialogs.chooseFileToOpen = [this](QWidget *, const QStringList &filters) {
            filtersAsked.append(filters);
            return openAnswer;
        };
        dialogs.chooseSaveLocation = [this](QWidget *, const QString &name) {
            proposedNames.append(name);
            if (onAsked)
                onAsked();
            return saveAnswer;
        };
        dialogs.chooseFilesToOpen = [this](QWidget *, const QString &prompt) {
            promptsAsked.append(prompt);
            return openManyAnswer;
        };
        SuiteFiles::setDialogs(dialogs);
    }
    ~FakeDialogs() { SuiteFiles::setDialogs(SuiteFiles::systemDialogs()); }
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;
};
